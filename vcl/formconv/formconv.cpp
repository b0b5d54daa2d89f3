// formconv TEXTFORM OUTPUT: turns the text form of a form description into the binary form
// stream that a program embeds as its form resource. Run at build time.
//
// Exit code 0 only when OUTPUT holds the stream and that stream reads back as the form that was
// parsed; 1 with a message on standard error when the input cannot be read or converted (the
// message names the file, the line and the column); 2 on wrong usage.
//
// The build takes OUTPUT as current when it is newer than TEXTFORM, so a failed run must not
// leave one behind: an earlier OUTPUT is removed. The stream is written to OUTPUT.tmp first and
// renamed once complete, so OUTPUT is never a partly written file.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "vcl/exception.h"
#include "vcl/form_stream_reader.h"
#include "vcl/form_stream_writer.h"
#include "vcl/form_text_parser.h"
#include "unique_file.h"

namespace {

bool ReadWholeFile(const std::string& path, std::string& text) {
    const owner::UniqueFile in(std::fopen(path.c_str(), "rb"));
    if (!in) return false;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in.get())) > 0;)
        text.append(buffer, got);
    return std::ferror(in.get()) == 0;
}

bool WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    owner::UniqueFile out(std::fopen(path.c_str(), "wb"));
    if (!out) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out.get()) == bytes.size();
    const bool closed = owner::CloseWritten(out);
    return written && closed;
}

// Removes a file if there is one; false only when one is there and stays.
bool RemoveIfPresent(const std::string& path) {
    std::error_code error;
    std::filesystem::remove(path, error);
    return !error;
}

// Puts `from` in place of `to`, replacing a file that is there.
bool Rename(const std::string& from, const std::string& to) {
    std::error_code error;
    std::filesystem::rename(from, to, error);
    return !error;
}

// Takes away what an earlier run left in OUTPUT, then reports the failure.
int Failed(const std::string& output) {
    if (!RemoveIfPresent(output)) {
        std::fprintf(stderr, "formconv: cannot remove the earlier %s\n", output.c_str());
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: formconv TEXTFORM OUTPUT\n");
        return 2;
    }
    const std::string input = argv[1];
    const std::string output = argv[2];
    const std::string temporary = output + ".tmp";

    std::string text;
    if (!ReadWholeFile(input, text)) {
        std::fprintf(stderr, "formconv: cannot read %s\n", input.c_str());
        return Failed(output);
    }

    std::vector<std::uint8_t> stream;
    vcl::FormObject form;
    try {
        form = vcl::ParseTextForm(text);
        stream = vcl::WriteFormStream(form);
    } catch (const vcl::Exception& error) {
        std::fprintf(stderr, "%s: %s\n", input.c_str(), error.Message().c_str());
        return Failed(output);
    }

    // What was written must read back as what was parsed, or the program that embeds it would
    // refuse its own form at run time.
    try {
        if (vcl::ReadFormStream(stream) != form) {
            std::fprintf(stderr,
                         "%s: internal error: the stream written reads back as another form\n",
                         input.c_str());
            return Failed(output);
        }
    } catch (const vcl::Exception& error) {
        std::fprintf(stderr, "%s: internal error: the stream written does not read back: %s\n",
                     input.c_str(), error.Message().c_str());
        return Failed(output);
    }

    if (!WriteWholeFile(temporary, stream) || !Rename(temporary, output)) {
        std::fprintf(stderr, "formconv: cannot write %s\n", output.c_str());
        RemoveIfPresent(temporary);
        return Failed(output);
    }
    return 0;
}
