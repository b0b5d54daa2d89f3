// formconv TEXTFORM OUTPUT: turns the text form of a form description into the binary form
// stream that a program embeds as its form resource. Run at build time; see UsageText() for what
// it says and its exit statuses.
//
// Exit code 0 only when OUTPUT holds the stream and that stream reads back as the form that was
// parsed; 1 with a message on standard error when the input cannot be read or converted (the
// message names the file, the line and the column) or the output cannot be written (with the
// system's reason); 2 on wrong usage.
//
// The build takes OUTPUT as current when it is newer than TEXTFORM, so a failed run must not
// leave one behind: an earlier OUTPUT is removed. The stream is written to OUTPUT.tmp first and
// renamed once complete, so OUTPUT is never a partly written file.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "command_line.h"
#include "file_bytes/file_bytes.h"
#include "result/result.h"
#include "vcl/exception.h"
#include "vcl/form_stream_reader.h"
#include "vcl/form_stream_writer.h"
#include "vcl/form_text_parser.h"
#include "win32/utf8.h"

namespace {

// Removes a file if there is one; false only when one is there and stays.
bool RemoveIfPresent(const std::string& path) {
    std::error_code error;
    std::filesystem::remove(win32::Wide(path), error);
    return !error;
}

// Puts `from` in place of `to`, replacing a file that is there; why not, when it cannot.
result::Result<void> Rename(const std::string& from, const std::string& to) {
    std::error_code error;
    std::filesystem::rename(win32::Wide(from), win32::Wide(to), error);
    if (error) return result::Failure(error.message());
    return {};
}

// The form stream of the text form `text` read from `input`, checked to read back as the form it
// was made from; what the class library's reader and writer refuse comes with `input`'s name.
result::Result<std::vector<std::uint8_t>> StreamOf(const std::string& input,
                                                   const std::string& text) {
    std::vector<std::uint8_t> stream;
    vcl::FormObject form;
    try {
        form = vcl::ParseTextForm(text);
        stream = vcl::WriteFormStream(form);
    } catch (const vcl::Exception& error) {
        return result::Failure(input + ": " + error.Message());
    }
    // What was written must read back as what was parsed, or the program that embeds it would
    // refuse its own form at run time.
    try {
        if (vcl::ReadFormStream(stream) != form)
            return result::Failure(
                input + ": internal error: the stream written reads back as another form");
    } catch (const vcl::Exception& error) {
        return result::Failure(
            input + ": internal error: the stream written does not read back: " + error.Message());
    }
    return stream;
}

// Converts `input` into `output`, or says in one line why not.
result::Result<void> Convert(const std::string& input, const std::string& output) {
    const auto bytes = file_bytes::Load(input);
    if (!bytes) return result::Failure("formconv: " + bytes.error());
    const auto stream = StreamOf(input, std::string(bytes->begin(), bytes->end()));
    if (!stream) return result::Failure(stream.error());
    const std::string temporary = output + ".tmp";
    // Each refusal names the file it could not write, OUTPUT.tmp or OUTPUT, with the system's
    // reason.
    auto written = file_bytes::Save(temporary, *stream);
    if (written) {
        if (const auto renamed = Rename(temporary, output); !renamed)
            written = result::Failure("cannot write " + output + ": " + renamed.error());
    }
    if (!written) {
        RemoveIfPresent(temporary);
        return result::Failure("formconv: " + written.error());
    }
    return {};
}

}  // namespace

int main() {
    SetConsoleOutputCP(CP_UTF8);
    const std::vector<std::string> utf8Arguments = win32::Utf8Arguments();
    const std::vector<std::string_view> arguments(utf8Arguments.begin(), utf8Arguments.end());
    const auto parsed = formconv::ParseArguments(arguments);
    if (!parsed) {
        std::fprintf(stderr, "formconv: %s (usage: formconv TEXTFORM OUTPUT; formconv --help)\n",
                     parsed.error().c_str());
        return 2;
    }
    if (parsed->help) {
        std::fputs(formconv::UsageText().c_str(), stdout);
        return 0;
    }
    const std::string& output = parsed->output;
    if (const auto converted = Convert(parsed->input, output); !converted) {
        std::fprintf(stderr, "%s\n", converted.error().c_str());
        // Takes away what an earlier run left in OUTPUT.
        if (!RemoveIfPresent(output))
            std::fprintf(stderr, "formconv: cannot remove the earlier %s\n", output.c_str());
        return 1;
    }
    return 0;
}
