// The shipped hostsim.exe started and left running, for the tests that work its window from
// outside while it plays: the process, and its window once it is there.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "win32/child_process.h"
#include "win32/program_folder.h"

constexpr DWORD Patience = 60000;  // for anything the program is to do

inline win32::ChildProcess StartHostsim(const std::vector<std::string>& arguments,
                                        const std::vector<std::string>& environment = {}) {
    return win32::ChildProcess::Start(win32::PathBeside("hostsim.exe"), arguments,
                                      {.captureOutput = true}, environment)
        .value();
}

struct WindowSearch {
    DWORD processId;
    HWND found;
};

inline BOOL CALLBACK TakeHostsimWindow(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<WindowSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    if (owner != search->processId || std::string(name) != "HostsimWindow") return TRUE;
    search->found = window;
    return FALSE;
}

// The player's window of process `processId`, or none yet.
inline HWND WindowOf(DWORD processId) {
    WindowSearch search{processId, nullptr};
    EnumWindows(&TakeHostsimWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

inline std::string TitleOf(HWND window) {
    char title[256] = {};
    GetWindowTextA(window, title, sizeof title);
    return title;
}
