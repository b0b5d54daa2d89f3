#include "control_font.h"

#include "font_probe/font_probe.h"
#include "child_process.h"

namespace viewer_driver {

std::optional<ControlFont> ReadControlFont(const Viewer& viewer, HWND control) {
    static LONG lastRequest = 0;
    const LONG request = ++lastRequest;

    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                        sizeof(font_probe::Answer), font_probe::AnswerBlockName);
    if (mapping == nullptr) return std::nullopt;
    auto* answer = static_cast<font_probe::Answer*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    HMODULE probe = LoadLibraryA(PathBeside("font_probe.dll").c_str());
    const FARPROC hook = probe ? GetProcAddress(probe, font_probe::HookProcName) : nullptr;
    HHOOK installed = nullptr;
    if (answer != nullptr && hook != nullptr) {
        installed = SetWindowsHookExA(WH_GETMESSAGE, reinterpret_cast<HOOKPROC>(reinterpret_cast<void (*)()>(hook)),
                                      probe, viewer.UiThreadId());
    }

    std::optional<ControlFont> result;
    if (installed != nullptr) {
        PostMessageA(viewer.Form(), RegisterWindowMessageA(font_probe::RequestMessageName),
                     reinterpret_cast<WPARAM>(control), request);
        const ULONGLONG deadline = GetTickCount64() + 10000;
        while (GetTickCount64() < deadline) {
            if (InterlockedCompareExchange(&answer->answered, 0, 0) == request) {
                result = ControlFont{answer->hasFont != 0, answer->font};
                break;
            }
            Sleep(2);
        }
        UnhookWindowsHookEx(installed);
    }
    if (probe != nullptr) FreeLibrary(probe);
    if (answer != nullptr) UnmapViewOfFile(answer);
    CloseHandle(mapping);
    return result;
}

}  // namespace viewer_driver
