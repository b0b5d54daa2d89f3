// viewershot: starts blockpeek.exe (beside this program), presses its Button1, prints the lines
// that the press appended to its memo, saves a picture of its window as PNG and closes it.
// Used by the demonstration; a publisher of the block must be running for the lines to come.
//   viewershot OUT.png [--presses N]
// Exit status: 0 saved; 1 the viewer did not start or a press was answered with a message box
// (the picture is saved all the same); 2 bad arguments or the picture could not be written.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "imagefiles/png_file.h"
#include "screen_capture.h"
#include "viewer/driver/viewer.h"

namespace viewershot {

namespace {

int Usage(const char* why) {
    std::fprintf(stderr, "viewershot: %s (usage: viewershot OUT.png [--presses N])\n", why);
    return 2;
}

}  // namespace

int Main(int argc, char** argv) {
    std::string outPath;
    long presses = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--presses" && i + 1 < argc) {
            char* end = nullptr;
            presses = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || presses < 0 || presses > 100)
                return Usage("--presses needs a number from 0 to 100");
        } else if (!argument.empty() && argument[0] != '-' && outPath.empty()) {
            outPath = argument;
        } else {
            return Usage(("unexpected argument " + argument).c_str());
        }
    }
    if (outPath.empty()) return Usage("no picture file given");

    auto started = viewer_driver::Viewer::Start();
    if (!started) {
        std::fprintf(stderr, "viewershot: %s\n", started.error().c_str());
        return 1;
    }
    viewer_driver::Viewer& viewer = *started;
    int status = 0;
    for (long press = 1; press <= presses; ++press) {
        const viewer_driver::PressOutcome outcome = viewer.Press();
        if (outcome.box) {
            std::printf("press %ld: a message box: \"%s\"\n", press, outcome.box->text.c_str());
            status = 1;
        }
        for (const std::string& line : outcome.newLines)
            std::printf("press %ld: %s\n", press, line.c_str());
        if (!outcome.settled) {
            std::fprintf(stderr, "viewershot: press %ld did not settle in time\n", press);
            status = 1;
        }
    }
    // Let the viewer paint what the presses changed before the screen is read.
    viewer.Sync();
    Sleep(300);
    viewer.Sync();
    if (const auto saved = SavePng(outPath, CaptureWindowFromScreen(viewer.Form())); !saved) {
        std::fprintf(stderr, "viewershot: %s\n", saved.error().c_str());
        return 2;
    }
    std::printf("saved a picture of the viewer as %s\n", outPath.c_str());
    std::fflush(stdout);
    viewer.Close();
    return status;
}

}  // namespace viewershot

int main(int argc, char** argv) { return viewershot::Main(argc, argv); }
