// What of the host's process and of its thread a plug-in is to leave as it found it: the current
// folder, the environment, the priorities of the thread and of the process, the thread's COM
// apartment, the error modes, the unhandled-exception filter (through which the host learns of a
// crash), and the messages waiting for the thread itself in its queue (WM_QUIT among them).
// Read in one go on the host's thread; two readings told apart as what was done ("changed the
// current folder from ... to ..."); and put back. Beside them, what was written to standard output
// and standard error, which a host may not show anywhere but which harms nothing.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace hostsim {

struct ProcessState {
    std::wstring folder;
    // NAME and value, sorted by name; the per-drive folders ("=C:") are the current folder's.
    std::vector<std::pair<std::wstring, std::wstring>> environment;
    int threadPriority = 0;
    DWORD priorityClass = 0;
    int apartment = -1;  // APTTYPE of the thread; -1 when it has none (or COM is not loaded)
    int apartmentQualifier = 0;
    UINT errorMode = 0;
    DWORD threadErrorMode = 0;
    uintptr_t exceptionFilter = 0;
    bool quitWaiting = false;     // WM_QUIT waits in the thread's queue
    bool messageWaiting = false;  // a message posted to the thread itself waits
    UINT message = 0;             // the first of those
};

ProcessState ReadProcessState();

// The unhandled-exception filter now, read by putting `filter` in its place.
uintptr_t SwapExceptionFilter(uintptr_t filter);

struct ProcessChange {
    enum Kind {
        Folder,
        Environment,
        ThreadPriority,
        PriorityClass,
        Apartment,
        ErrorMode,
        ThreadErrorMode,
        ExceptionFilter,
        Quit,
        ThreadMessage,
    };
    Kind kind;
    std::string what;  // "changed the current folder from \"C:\\a\" to \"C:\\b\""
};

// What differs in `after` from `before`; `locate` names an address ("faulty.dll+0x1230", or the
// bare address outside the plug-in).
std::vector<ProcessChange> ProcessChanges(const ProcessState& before, const ProcessState& after,
                                          const std::function<std::string(uintptr_t)>& locate);

// Puts back what differs in `now` from `before`: the apartment left as often as it takes, the
// messages taken out of the queue.
void PutBack(const ProcessState& before, const ProcessState& now);

// "the multi-threaded COM apartment", "none", for an APTTYPE or -1.
std::string ApartmentName(int apartment);
// The apartment at APTTYPE_MAINSTA, the first single-threaded one of the process.
constexpr int MainSingleThreadedApartment = 3;
// Leaves the thread's apartment `times` times (CoUninitialize), when COM is loaded.
void LeaveApartment(long times);

// How much has been written to standard output and standard error so far, our C runtime's
// buffers flushed first; -1 for a stream that is no file.
struct OutputMarks {
    int64_t output = -1;
    int64_t errors = -1;
};
OutputMarks MarkOutputs();

// What was written between two marks, "27 bytes to standard output (\"hello\\n\")"; empty when
// nothing was. Lines that Wine writes of its own ("0024:fixme:...") do not count.
std::string OutputWritten(const OutputMarks& before, const OutputMarks& after);

}  // namespace hostsim
