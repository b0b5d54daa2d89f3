#include "child_end.h"

#include <windows.h>

#include <cstdio>

#include "child_wire.h"
#include "crash_site.h"
#include "text_format/text_format.h"

namespace hostsim {

using text_format::Hex;
using text_format::Quoted;

namespace {

std::string ExceptionName(uint32_t code) {
    switch (code) {
        case 0xC0000005:
            return "an access violation";
        case 0xC000001D:
            return "an illegal instruction";
        case 0xC0000096:
            return "a privileged instruction";
        case 0xC0000094:
            return "an integer division by zero";
        case 0xC0000095:
            return "an integer overflow";
        case 0xC00000FD:
            return "a stack overflow";
        case 0xC0000374:
            return "a corrupted heap";
        case 0xC0000409:
            return "a fail-fast exception (a broken stack cookie)";
        case 0xC000008C:
            return "an array bounds exception";
        case 0xC000008E:
            return "a floating-point division by zero";
        case 0xC0000090:
            return "an invalid floating-point operation";
        case 0x80000003:
            return "a breakpoint";
        case 0x80000002:
            return "a misaligned data access";
        case 0xE06D7363:
            return "a C++ exception nobody caught";
        case 0x20474343:
            return "a C++ exception nobody caught";
        default:
            return "the exception";
    }
}

// Which message the child was on, from its progress block.
std::string MessageOf(const ProgressBlock& block) {
    const std::string number = " (message " + std::to_string(block.number) + " of the check)";
    switch (static_cast<MessageTarget>(block.target)) {
        case MessageTarget::Loading:
            return "loading the DLL (its entry point runs then)";
        case MessageTarget::Unloading:
            return "unloading the DLL (its entry point runs then)";
        case MessageTarget::Entry:
            return "the entry's " + Quoted(block.code) + number;
        case MessageTarget::Handler:
            return "the handler's " + Quoted(block.code) + number;
        case MessageTarget::None:
            break;
    }
    return "no message: the check had not sent one yet";
}

// The rest of the line of `errors` that starts with `start`; empty when none does.
std::string LineAfter(const std::string& errors, const std::string& start) {
    const size_t at = errors.rfind(start);
    if (at == std::string::npos) return {};
    const size_t from = at + start.size();
    std::string line = errors.substr(from, errors.find_first_of("\r\n", from) - from);
    return line;
}

// How abort() came about, from what the C and C++ runtimes wrote on stderr before it, `during`
// the message ("on the handler's ...").
std::string AbortText(const std::string& errors, const std::string& during) {
    if (const std::string type =
            LineAfter(errors, "terminate called after throwing an instance of ");
        !type.empty()) {
        std::string text = "let a C++ exception out " + during + ", of type " + type;
        if (const std::string what = LineAfter(errors, "what():  "); !what.empty())
            text += " (what(): \"" + what + "\")";
        return text +
               ", which nobody caught: the C++ runtime ended the process (std::terminate, "
               "then abort())";
    }
    if (errors.find("terminate called") != std::string::npos)
        return "called std::terminate " + during + ", which ended the process through abort()";
    if (const std::string assertion = LineAfter(errors, "Assertion failed: "); !assertion.empty())
        return "failed an assert " + during + " (\"" + assertion +
               "\"), and abort() ended the process";
    return "called abort() " + during + ", which ended the process";
}

bool SaysAbort(const std::string& errors) {
    return errors.find("terminate called") != std::string::npos ||
           errors.find("Assertion failed: ") != std::string::npos;
}

// ", with a window of its own open, which may wait for the user: a message box ..." for the
// windows open when it hung; nothing when none was.
std::string WindowsText(const std::vector<std::string>& windows) {
    if (windows.empty()) return {};
    std::string text = windows.size() == 1 ? ", with a window of its own open, which may wait for "
                                             "the user: "
                                           : ", with windows of its own open, which may wait for "
                                             "the user: ";
    for (size_t i = 0; i < windows.size(); ++i) text += (i == 0 ? "" : "; ") + windows[i];
    return text;
}

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", seconds);
    return text;
}

}  // namespace

std::string DescribeEnd(const ProgressBlock& block, const ChildEnd& end) {
    const std::string message = MessageOf(block);
    const bool inside = block.inside != 0;
    if (end.hung) {
        if (!inside)
            return "no progress within " + Seconds(OwnWorkMilliseconds / 1000) + " after " +
                   message + " had answered" + WindowsText(end.windows);
        std::string hung =
            "no answer within " + Seconds(end.timeoutSeconds) + ": it hung on " + message;
        const auto target = static_cast<MessageTarget>(block.target);
        if (target == MessageTarget::Entry || target == MessageTarget::Handler)
            hung += ", nor in the " + Seconds(end.timeoutSeconds * LateAnswerWait) +
                    " more that a late answer is waited for";
        return hung + WindowsText(end.windows);
    }
    const std::string during = inside ? "on " + message : "after " + message + " had answered";
    if (block.exceptionCode != 0) {
        std::string what =
            ExceptionName(block.exceptionCode) + " (" + Hex(block.exceptionCode) + ")";
        if (block.exceptionCode == EXCEPTION_ACCESS_VIOLATION)
            what += std::string(block.accessKind == 1   ? " writing "
                                : block.accessKind == 8 ? " executing "
                                                        : " reading ") +
                    Hex(block.accessAddress);
        what += " at " + CrashPlace(block);
        if (const std::string heap = HeapCorruptionText(block); !heap.empty()) what += ": " + heap;
        return "crashed " + during + ": " + what;
    }
    const auto kind = static_cast<EndKind>(block.endKind);
    const std::string code = std::to_string(block.exitCode);
    if (kind == EndKind::Abort ||
        (kind == EndKind::ExitProcess && block.exitCode == 3 && SaysAbort(end.errors)))
        return AbortText(end.errors, during);
    if (kind == EndKind::ExitProcess)
        return "ended the process " + during + ": it called ExitProcess (or exit) with " + code;
    if (kind == EndKind::ThreadEnded)
        return "ended the thread that called it " + during +
               ": it called ExitThread (or an end of its runtime's) with " + code +
               ", and the host's thread never came back";
    if (end.exitCode >= 0xC0000000)
        return "crashed " + during + ": " + ExceptionName(static_cast<uint32_t>(end.exitCode)) +
               " (" + Hex(static_cast<uint32_t>(end.exitCode)) + ")";
    return "the process ended " + during + " with exit code " + std::to_string(end.exitCode) +
           ", without an exception: the plug-in ended it (TerminateProcess, or the like)";
}

EndJudgement JudgeEnd(const ProgressBlock& block, const ChildEnd& end, size_t check,
                      bool gaveResults, uint32_t seed) {
    EndJudgement judgement;
    if (end.exitCode == ChildBadArguments && !end.hung && block.check == -1 && !gaveResults) {
        judgement.next = EndJudgement::Next::CannotRun;
        judgement.why =
            "their process could not open the memory and the file it shares with this one";
        return judgement;
    }
    // Results so far, and a plug-in that left the process short of GDI handles: the next check
    // runs in a fresh one.
    if (end.exitCode == ChildWantsFreshProcess && !end.hung) {
        judgement.next = EndJudgement::Next::FreshProcess;
        return judgement;
    }
    const size_t loadCheck = CheckIndex("file.load");
    const auto target = static_cast<MessageTarget>(block.target);
    const std::string what = DescribeEnd(block, end);
    // Loading the DLL again for a later check, after file.load had loaded it.
    if (target == MessageTarget::Loading && block.inside && check != loadCheck) {
        judgement.next = EndJudgement::Next::CannotLoad;
        judgement.why = what;
        return judgement;
    }
    CheckOutcome outcome = Failed(what);
    if (AllChecks()[check].seeded)
        outcome.seen += "; --seed " + std::to_string(seed) + " replays it";
    if (block.check == static_cast<LONG>(check)) outcome.milliseconds = end.checkMilliseconds;
    judgement.failed = std::move(outcome);
    // A DLL that does not load leaves nothing to check; one that does not let go can be checked
    // all the same, by children that never let it go.
    if (check == loadCheck && target != MessageTarget::Unloading) {
        judgement.next = EndJudgement::Next::CannotLoad;
        judgement.why = what;
        return judgement;
    }
    // Later checks skip what hung instead of waiting for it again.
    if (end.hung && block.inside &&
        (target == MessageTarget::Entry || target == MessageTarget::Handler))
        judgement.hung = HungMessage{target, block.code, check};
    judgement.next = EndJudgement::Next::NextCheck;
    return judgement;
}

}  // namespace hostsim
