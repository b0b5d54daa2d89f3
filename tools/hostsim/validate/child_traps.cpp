#include "child_traps.h"

#include <windows.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "crash_site.h"

namespace hostsim {
namespace {

ProgressBlock* crashBlock = nullptr;

// An exception that nobody handled: kept in the block for the parent, then the end, with the
// exception's code as the exit code, before anything else of a broken process can run.
LONG WINAPI RecordCrash(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    if (crashBlock) {
        crashBlock->exceptionCode = record.ExceptionCode;
        crashBlock->exceptionAddress =
            static_cast<uint32_t>(reinterpret_cast<uintptr_t>(record.ExceptionAddress));
        if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2) {
            crashBlock->accessKind = static_cast<uint32_t>(record.ExceptionInformation[0]);
            crashBlock->accessAddress = static_cast<uint32_t>(record.ExceptionInformation[1]);
        }
        // Last, so that what is marked above stands should the process be too broken for it.
        FindCrashSite(*pointers, *crashBlock);
    }
    TerminateProcess(GetCurrentProcess(), record.ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

// abort() of the C runtime we share with a plug-in built by the same compiler: a failed assert,
// or the C++ runtime ending on an exception nobody caught (it has said which on stderr).
void RecordAbort(int) {
    MarkEnd(EndKind::Abort, 3);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
}

// ExitProcess, from the plug-in or from exit() of any C runtime: the checks never call it (the
// child ends with TerminateProcess), so whoever does is the plug-in.
void WINAPI RecordExitProcess(UINT exitCode) {
    MarkEnd(EndKind::ExitProcess, exitCode);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), exitCode);
}

// Makes `function` jump to `to`: a relative jump of five bytes over its first instructions,
// which never run again in this process.
void Redirect(FARPROC function, void(WINAPI* to)(UINT)) {
    auto* at = reinterpret_cast<uint8_t*>(function);
    if (!at) return;
    DWORD protection = 0;
    if (!VirtualProtect(at, 5, PAGE_EXECUTE_READWRITE, &protection)) return;
    const auto distance = static_cast<int32_t>(reinterpret_cast<uintptr_t>(to) -
                                               (reinterpret_cast<uintptr_t>(at) + 5));
    at[0] = 0xE9;
    std::memcpy(at + 1, &distance, sizeof distance);
    VirtualProtect(at, 5, protection, &protection);
    FlushInstructionCache(GetCurrentProcess(), at, 5);
}

}  // namespace

void MarkEnd(EndKind kind, uint32_t exitCode) {
    if (!crashBlock || crashBlock->endKind != static_cast<uint32_t>(EndKind::None)) return;
    crashBlock->exitCode = exitCode;
    crashBlock->endKind = static_cast<uint32_t>(kind);
}

void TrapProcessEnds(ProgressBlock* block) {
    crashBlock = block;
    SetUnhandledExceptionFilter(RecordCrash);
    signal(SIGABRT, RecordAbort);
    const FARPROC exitProcess = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "ExitProcess");
    const FARPROC userExit = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlExitUserProcess");
    Redirect(exitProcess, RecordExitProcess);
    if (userExit != exitProcess) Redirect(userExit, RecordExitProcess);
}

}  // namespace hostsim
