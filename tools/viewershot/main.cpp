// viewershot: starts blockpeek.exe (beside this program), presses its Button1, prints the lines
// that the press appended to its memo, saves a picture of its window as PNG and closes it.
// Used by the demonstration; see UsageText() for its options and exit statuses.
#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "imagefiles/png_file.h"
#include "options.h"
#include "screen_capture.h"
#include "viewer/driver/viewer.h"
#include "win32/code_page.h"
#include "win32/utf8.h"

namespace viewershot {

namespace {

constexpr int ExitSaved = 0;
constexpr int ExitViewer = 1;
constexpr int ExitBadInput = 2;

}  // namespace

// `utf8Arguments` in UTF-8; what viewershot prints is UTF-8 as well, the viewer's text converted
// from the code page in which its windows give it.
int Main(const std::vector<std::string>& utf8Arguments) {
    const std::vector<std::string_view> arguments(utf8Arguments.begin(), utf8Arguments.end());
    const auto parsed = ParseArguments(arguments);
    if (!parsed) {
        std::fprintf(stderr, "viewershot: %s (see viewershot --help)\n", parsed.error().c_str());
        return ExitBadInput;
    }
    if (parsed->help) {
        std::fputs(UsageText().c_str(), stdout);
        return ExitSaved;
    }
    const std::string& outPath = parsed->picturePath;
    const long presses = parsed->presses;

    auto started = viewer_driver::Viewer::Start();
    if (!started) {
        std::fprintf(stderr, "viewershot: %s\n", started.error().c_str());
        return ExitViewer;
    }
    viewer_driver::Viewer& viewer = *started;
    int status = ExitSaved;
    for (long press = 1; press <= presses; ++press) {
        const viewer_driver::PressOutcome outcome = viewer.Press();
        if (outcome.box) {
            std::printf("press %ld: a message box: \"%s\"\n", press,
                        win32::FromCodePage(outcome.box->text).c_str());
            status = ExitViewer;
        }
        for (const std::string& line : outcome.newLines)
            std::printf("press %ld: %s\n", press, win32::FromCodePage(line).c_str());
        if (!outcome.settled) {
            std::fprintf(stderr, "viewershot: press %ld did not settle in time\n", press);
            status = ExitViewer;
        }
    }
    // Let the viewer paint what the presses changed before the screen is read.
    viewer.Sync();
    Sleep(300);
    viewer.Sync();
    if (const auto saved = imagefiles::SavePng(outPath, CaptureWindowFromScreen(viewer.Form()));
        !saved) {
        std::fprintf(stderr, "viewershot: %s\n", saved.error().c_str());
        return ExitBadInput;
    }
    std::printf("saved a picture of the viewer as %s\n", outPath.c_str());
    std::fflush(stdout);
    viewer.Close();
    return status;
}

}  // namespace viewershot

int main() {
    SetConsoleOutputCP(CP_UTF8);
    return viewershot::Main(win32::Utf8Arguments());
}
