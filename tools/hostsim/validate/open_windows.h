// The windows a process has open on the screen, as another process sees them: what a plug-in
// that hangs may be waiting on (a message box for the user to close), told by its title and
// text. The validator's own windows are left out.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace hostsim {

// The visible top-level windows of process `processId` but the validator's own painting windows,
// each in a few words: "a message box \"Title\" that says \"Text\" (OK)", "a dialog \"Title\"",
// "a window \"Title\" of the class \"Name\"". In the order the system lists them, at most a few.
std::vector<std::string> OpenWindowsOf(DWORD processId);

}  // namespace hostsim
