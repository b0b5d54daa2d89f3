// formconv TEXTFORM OUTPUT: turns the text form of a form description into the binary form
// stream that a program embeds as its form resource. Run at build time.
// Exit code 0 on success; 1 with a message on standard error when the input cannot be read or
// converted (the message names the file, the line and the column); 2 on wrong usage.
#include <cstdio>
#include <string>
#include <vector>

#include "vcl/exception.h"
#include "vcl/form_stream_writer.h"
#include "vcl/form_text_parser.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: formconv TEXTFORM OUTPUT\n");
        return 2;
    }
    const std::string input = argv[1];
    const std::string output = argv[2];

    std::FILE* in = std::fopen(input.c_str(), "rb");
    if (in == nullptr) {
        std::fprintf(stderr, "formconv: cannot open %s\n", input.c_str());
        return 1;
    }
    std::string text;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, got);
    const bool readFailed = std::ferror(in) != 0;
    std::fclose(in);
    if (readFailed) {
        std::fprintf(stderr, "formconv: cannot read %s\n", input.c_str());
        return 1;
    }

    std::vector<std::uint8_t> stream;
    try {
        stream = vcl::WriteFormStream(vcl::ParseTextForm(text));
    } catch (const vcl::Exception& error) {
        std::fprintf(stderr, "%s: %s\n", input.c_str(), error.Message().c_str());
        return 1;
    }

    std::FILE* out = std::fopen(output.c_str(), "wb");
    const bool written = out != nullptr &&
                         std::fwrite(stream.data(), 1, stream.size(), out) == stream.size();
    const bool closed = out != nullptr && std::fclose(out) == 0;
    if (!written || !closed) {
        std::fprintf(stderr, "formconv: cannot write %s\n", output.c_str());
        std::remove(output.c_str());
        return 1;
    }
    return 0;
}
