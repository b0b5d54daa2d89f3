#include "control_font.h"

#include "testing/viewer/font_probe/font_probe.h"
#include "win32/child_process.h"
#include "win32/program_folder.h"
#include "win32/unique_handle.h"
#include "win32/wait_until.h"

namespace viewer_testing {

std::optional<ControlFont> ReadControlFont(const viewer_driver::Viewer& viewer, HWND control) {
    // Numbers start at 1, so a new block, which Windows fills with zeros, never looks answered.
    static LONG lastRequest = 0;
    const LONG request = ++lastRequest;

    // Declared in this order, they go in the reverse one: hook, probe, view, mapping.
    const win32::UniqueHandle mapping(
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                           sizeof(font_probe::Answer), font_probe::AnswerBlockName));
    if (!mapping) return std::nullopt;
    const win32::UniqueView view(MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
    const win32::UniqueModule probe(LoadLibraryA(win32::PathBeside("font_probe.dll").c_str()));
    const FARPROC hook = probe ? GetProcAddress(probe.get(), font_probe::HookProcName) : nullptr;
    if (!view || hook == nullptr) return std::nullopt;
    // Hooking another process's thread makes Windows load the DLL there, so the procedure runs in
    // the viewer.
    const win32::UniqueHook installed(SetWindowsHookExA(
        WH_GETMESSAGE, reinterpret_cast<HOOKPROC>(reinterpret_cast<void (*)()>(hook)), probe.get(),
        viewer.UiThreadId()));
    if (!installed) return std::nullopt;

    auto* answer = static_cast<font_probe::Answer*>(view.get());
    PostMessageA(viewer.Form(), RegisterWindowMessageA(font_probe::RequestMessageName),
                 reinterpret_cast<WPARAM>(control), request);
    // Exchanging 0 for 0 changes nothing; it is an atomic read with a barrier, so the font written
    // before the number is visible once the number matches.
    if (!win32::WaitUntil(
            [&] { return InterlockedCompareExchange(&answer->answered, 0, 0) == request; }, 10000,
            2))
        return std::nullopt;
    return ControlFont{answer->hasFont != 0, answer->font};
}

}  // namespace viewer_testing
