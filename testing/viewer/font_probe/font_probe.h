// font_probe.dll reads a window's font from inside the process that owns it: another process
// cannot (Wine refuses WM_GETFONT across processes, and a font handle means nothing outside its
// process). The driver hooks the viewer's UI thread with the DLL's GetMessage hook and posts it
// a request; the hook answers through a small named shared record.
#pragma once

#include <windows.h>

namespace font_probe {

inline constexpr char RequestMessageName[] = "viewer_testing.font_probe.request";
inline constexpr char AnswerBlockName[] = "viewer_testing.font_probe.answer";
inline constexpr char HookProcName[] = "FontProbeHook";

// Posted to the viewer's form: wParam the control whose font is wanted, lParam a request number.
struct Answer {
    volatile LONG answered;  // the request number, written last
    LONG hasFont;            // 0: the control has no font of its own set (WM_GETFONT gave null)
    LOGFONTA font;
};

}  // namespace font_probe
