// blockpub: publishes the shared block VELDRIXJUKORA for the viewer to read. See UsageText().
#include <cstdio>
#include <string_view>
#include <variant>
#include <vector>

#include <windows.h>

#include "options.h"
#include "publisher.h"
#include "shared_block.h"
#include "stop_signal.h"

namespace blockpub {

namespace {

constexpr int ExitDone = 0;
constexpr int ExitFailed = 1;
constexpr int ExitBadArguments = 2;

}  // namespace

int Main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const auto parsed = ParseArguments(arguments);
    if (const auto* error = std::get_if<ArgumentError>(&parsed)) {
        std::fprintf(stderr, "blockpub: %s (see blockpub --help)\n", error->message.c_str());
        return ExitBadArguments;
    }
    const auto& options = std::get<Options>(parsed);

    switch (options.command) {
    case Command::Help:
        std::fputs(UsageText().data(), stdout);
        return ExitDone;
    case Command::Stop:
        if (RequestStop()) return ExitDone;
        std::fputs("blockpub: no publisher is running\n", stderr);
        return ExitFailed;
    case Command::Publish:
        break;
    }

    try {
        Publisher publisher(options);
        StopSignal stop;
        std::printf("blockpub: publishing %s; stop with Ctrl+C or blockpub --stop\n",
                    info_block::BlockName);
        std::fflush(stdout);
        publisher.Run(stop.Event());
        return ExitDone;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "blockpub: %s\n", error.what());
        return ExitFailed;
    }
}

}  // namespace blockpub

int main(int argc, char** argv) { return blockpub::Main(argc, argv); }
