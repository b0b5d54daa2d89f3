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
#include "win32/utf8.h"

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

// `arguments` in UTF-8; what blockpub prints is UTF-8 as well.
int Main(const std::vector<std::string>& utf8Arguments) {
    const std::vector<std::string_view> arguments(utf8Arguments.begin(), utf8Arguments.end());
    const auto parsed = ParseArguments(arguments);
    if (!parsed) {
        std::fprintf(stderr, "blockpub: %s (see blockpub --help)\n", parsed.error().c_str());
        return ExitBadArguments;
    }
    const Options& options = *parsed;

    switch (options.command) {
        case Command::Help:
            std::fputs(UsageText().data(), stdout);
            return ExitDone;
        case Command::Stop:
            if (const auto stopped = RequestStop(); !stopped) return Fail(stopped.error());
            return ExitDone;
        case Command::Publish:
            break;
    }

    for (const std::string& warning : TextWarnings(options))
        std::fprintf(stderr, "blockpub: %s\n", warning.c_str());
    auto block = SharedBlock::Create();
    if (!block) return Fail(block.error().message);
    Publisher publisher(options, std::move(*block));
    const auto stop = StopSignal::Create();
    if (!stop) return Fail(stop.error());
    std::printf("blockpub: publishing %s; stop with Ctrl+C or blockpub --stop\n", InfoBlockName);
    std::fflush(stdout);
    publisher.Run(stop->Event());
    return ExitDone;
}

}  // namespace blockpub

int main() {
    SetConsoleOutputCP(CP_UTF8);
    return blockpub::Main(win32::Utf8Arguments());
}
