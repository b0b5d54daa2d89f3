// What the validator's child process tells its parent while it runs, through a small block of
// shared memory: the check it is on and the message it last sent to the plug-in, and what ended
// it when the plug-in crashed. The block outlives the child, so the parent can still read it
// once the child has gone, whichever way it went.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "result/result.h"
#include "win32/shared_memory.h"

namespace hostsim {

// Where the message last sent went.
enum class MessageTarget : uint32_t {
    None = 0,       // none sent yet in this check
    Loading = 1,    // the DLL was being loaded (its entry point runs then)
    Entry = 2,      // JukoraPluginMain
    Handler = 3,    // the registered visual handler
    Unloading = 4,  // the DLL was being unloaded (its entry point runs then)
};

// How the child ended while the plug-in had a call, when no exception says it: set by the child
// as it goes.
enum class EndKind : uint32_t {
    None = 0,
    Abort = 1,        // abort() of our C runtime (a failed assert, the C++ runtime's terminate)
    ExitProcess = 2,  // ExitProcess or exit(), with exitCode
    ThreadEnded = 3,  // the thread that calls the plug-in ended (ExitThread), with exitCode
};

// A message that hung in an earlier child: checks that would send it again skip it.
struct HungMessage {
    MessageTarget target = MessageTarget::None;  // Entry or Handler
    uint32_t code = 0;
    size_t check = 0;  // position in AllChecks() of the check it hung in
};

// Where an exception that nobody handled came, as the child finds it at that moment
// (crash_site.h): the module, its nearest export, and for one in the system's code the call of
// the plug-in's it came under.
struct CrashSite {
    uint32_t moduleBase;     // of the module the address lies in; 0 when it lies in none
    uint32_t exportAddress;  // of the module's nearest named export at or below it; 0: none
    uint32_t callerAddress;  // the plug-in's call instruction it came under; 0: none found
    uint32_t heapAddress;    // a return address into the system's heap functions on the way; 0
    char module[32];         // the module's file name, as its export table has it
    char exportName[64];
    char callerImport[64];  // what the plug-in called there, from its import table; empty: unknown
    char heapFunction[32];  // the heap function of heapAddress
};

struct ProgressBlock {
    volatile LONG check;            // position in AllChecks() of the check running; -1 none
    volatile uint32_t target;       // MessageTarget of the message last sent
    volatile uint32_t code;         // its four-character code
    volatile uint32_t number;       // its number within the check, from 1
    volatile uint32_t inside;       // 1 while the plug-in has the call, 0 once it has answered
    volatile int64_t checkStarted;  // QueryPerformanceCounter when the check began
    // Set by the child when an exception nobody handles ends it.
    volatile uint32_t exceptionCode;
    volatile uint32_t exceptionAddress;
    volatile uint32_t accessKind;     // access violations: 0 read, 1 write, 8 execute
    volatile uint32_t accessAddress;  // access violations: the address it touched
    volatile uint32_t endKind;        // EndKind, when not an exception
    volatile uint32_t exitCode;       // the code the plug-in ended the process or thread with
    volatile uint32_t moduleBase;     // where the plug-in lies in the child, for naming addresses
    volatile uint32_t moduleSize;
    char moduleName[64];  // its file name
    // Set by the parent before the child starts: how long a message may take before its answer
    // is late.
    volatile uint32_t timeoutMilliseconds;
    CrashSite crash;  // set with exceptionCode
};

// Zeroes the block but for check = -1, as it is before a child starts.
void ResetProgress(ProgressBlock& block);

// The performance counter, which checkStarted reads, and the milliseconds since a reading of it.
int64_t CounterNow();
double MillisecondsSince(int64_t start);

// The block, made by the parent under a name of its own and opened by the child by that name.
class SharedProgress {
public:
    // Creates the block, zeroed but for check = -1; or says why the system refused.
    result::Result<void> Create(const std::string& name);
    // Opens the block the parent made; memory of that name too small for it is refused.
    result::Result<void> Open(const std::string& name);
    ProgressBlock* Block() const { return static_cast<ProgressBlock*>(memory_.View()); }

private:
    win32::SharedMemory memory_;
};

}  // namespace hostsim
