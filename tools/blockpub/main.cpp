// blockpub: publishes the shared block VELDRIXJUKORA for the viewer to read. See UsageText().
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <windows.h>

#include "options.h"
#include "publisher.h"
#include "shared_block.h"
#include "stop_signal.h"

namespace blockpub {

namespace {

// These values are promised to callers in the usage text's "Exit status" line, so the two must
// change together.
constexpr int ExitDone = 0;
constexpr int ExitFailed = 1;
constexpr int ExitBadArguments = 2;

// The block could not be published, or there is no publisher to stop: one line on stderr.
int Fail(const std::string& why) {
    std::fprintf(stderr, "blockpub: %s\n", why.c_str());
    return ExitFailed;
}

}  // namespace

int Main(int argc, char** argv) {
    // Skips the program's name, and copes with an argc of 0, where there is no name to skip.
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const auto parsed = ParseArguments(arguments);
    if (!parsed) {
        std::fprintf(stderr, "blockpub: %s (see blockpub --help)\n", parsed.error().c_str());
        return ExitBadArguments;
    }
    const Options& options = *parsed;

    switch (options.command) {
        case Command::Help:
            // Passing data() to fputs needs a terminating NUL, which holds because the view covers
            // a whole std::string.
            std::fputs(UsageText().data(), stdout);
            return ExitDone;
        case Command::Stop:
            if (const auto stopped = RequestStop(); !stopped) return Fail(stopped.error());
            return ExitDone;
        case Command::Publish:
            break;
    }

    auto block = info_block::SharedBlock::Create();
    if (!block) return Fail(block.error().message);
    // The publisher takes over the block and fills it here, before the line below announces it. If
    // the stop signal then cannot be created, leaving this function releases the block again.
    Publisher publisher(options, std::move(*block));
    const auto stop = StopSignal::Create();
    if (!stop) return Fail(stop.error());
    std::printf("blockpub: publishing %s; stop with Ctrl+C or blockpub --stop\n", InfoBlockName);
    // Output to a pipe or file is buffered, so without the flush a program waiting for this line
    // might not see it while Run blocks.
    std::fflush(stdout);
    publisher.Run(stop->Event());
    return ExitDone;
}

}  // namespace blockpub

int main(int argc, char** argv) { return blockpub::Main(argc, argv); }
