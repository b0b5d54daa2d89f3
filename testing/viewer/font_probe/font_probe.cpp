#include "font_probe.h"

namespace {

void Answer(HWND control, LPARAM request) {
    HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, font_probe::AnswerBlockName);
    if (mapping == nullptr) return;
    if (auto* answer = static_cast<font_probe::Answer*>(
            MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(font_probe::Answer)))) {
        auto* font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
        answer->hasFont = font != nullptr && GetObjectA(font, sizeof answer->font, &answer->font) != 0;
        InterlockedExchange(&answer->answered, static_cast<LONG>(request));
        UnmapViewOfFile(answer);
    }
    CloseHandle(mapping);
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK FontProbeHook(int code, WPARAM removal, LPARAM message) {
    static const UINT request = RegisterWindowMessageA(font_probe::RequestMessageName);
    const auto* msg = reinterpret_cast<const MSG*>(message);
    if (code == HC_ACTION && removal == PM_REMOVE && msg->message == request)
        Answer(reinterpret_cast<HWND>(msg->wParam), msg->lParam);
    return CallNextHookEx(nullptr, code, removal, message);
}
