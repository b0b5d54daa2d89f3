/*
 * Runs in the hooked thread: it picks the request out of the messages passing by, reads the font
 * there and writes it to the shared record.
 */
#include "font_probe.h"

#include "win32/unique_handle.h"

namespace {

void Answer(HWND control, LPARAM request) {
    const win32::UniqueHandle mapping(
        OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, font_probe::AnswerBlockName));
    // Giving up leaves the record unanswered, and the asker then waits out its time limit.
    if (!mapping) return;
    const win32::UniqueView view(
        MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, sizeof(font_probe::Answer)));
    if (!view) return;
    auto* answer = static_cast<font_probe::Answer*>(view.get());
    auto* font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
    answer->hasFont = font != nullptr && GetObjectA(font, sizeof answer->font, &answer->font) != 0;
    // Must stay last, as the number tells the reader that the fields above are complete.
    InterlockedExchange(&answer->answered, static_cast<LONG>(request));
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK
    FontProbeHook(int code, WPARAM removal, LPARAM message) {
    static const UINT request = RegisterWindowMessageA(font_probe::RequestMessageName);
    const auto* msg = reinterpret_cast<const MSG*>(message);
    // A message can be peeked at several times but is removed once, so each request gets one
    // answer.
    if (code == HC_ACTION && removal == PM_REMOVE && msg->message == request)
        Answer(reinterpret_cast<HWND>(msg->wParam), msg->lParam);
    return CallNextHookEx(nullptr, code, removal, message);
}
