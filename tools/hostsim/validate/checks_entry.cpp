// The entry, JukoraPluginMain: "init" registers through the host procedure, exactly once, with a
// record that keeps the registration's rules (plugin_host/registration_rules.h); "clr " is
// harmless; every other code is refused.
#include <cstdio>
#include <cstring>

#include "checks.h"
#include "plugin_host/registration_report.h"
#include "plugin_host/registration_rules.h"
#include "text_format/text_format.h"

namespace hostsim {

using text_format::Joined;
using text_format::Quoted;

namespace {

// Keeps the order of the calls and their repeats, so that a plug-in that registers twice shows its
// code twice in the fault.
std::string CodesOf(const std::vector<HostCall>& calls) {
    std::vector<std::string> codes;
    for (const HostCall& call : calls) codes.push_back(Quoted(call.code));
    return Joined(codes, ", ");
}

// Returns a verdict only when there is nothing to call; an empty result tells the caller to go on.
// It asks for the entry alone, so the checks that use it also run on a DLL whose handler never got
// registered. CheckEntryRepeat needs a working instance and asks WithoutHandler instead.
std::optional<CheckOutcome> WithoutEntry(CheckContext& context) {
    if (context.host.Entry()) return std::nullopt;
    return NotRun("the DLL has no JukoraPluginMain");
}

// Puts the registration into one line for the report of a pass. It judges nothing: BrokenRules has
// done that before CheckEntryRegistration calls it.
std::string DescribeFields(const HostCall& call, const ProbeHost& host) {
    const VisualRegistration& r = call.message.registration;
    char text[320];
    // A line longer than 319 characters is cut, not written past the buffer. The unsigned{}
    // conversions give the variadic call the type that its format reads, and their braces refuse
    // to compile should a field ever become wider than that. The temporary strings behind c_str()
    // live until the call has returned.
    std::snprintf(
        text, sizeof text,
        "\"%s\" (%u characters), plug-in code %s, version bytes %u %u %u %u, options 0x%08X, "
        "counts %u and %u, "
        "extents %u to %u and %u to %u, handler at %s",
        plugin_host::DisplayName(r).c_str(), unsigned{r.displayNameLength},
        plugin_host::QuotedCode(r.pluginCode).c_str(), unsigned{r.versionBytes[0]},
        unsigned{r.versionBytes[1]}, unsigned{r.versionBytes[2]}, unsigned{r.versionBytes[3]},
        unsigned{r.optionBits}, unsigned{r.countA}, unsigned{r.countB}, unsigned{r.minExtentA},
        unsigned{r.maxExtentA}, unsigned{r.minExtentB}, unsigned{r.maxExtentB},
        host.Locate(reinterpret_cast<uintptr_t>(r.visualHandler)).c_str());
    return text;
}

}  // namespace

// Runs "init" twice, with the host procedure answering 0 and then -4. One round would not do: an
// entry that answers 0 whatever the host says passes the first round and shows itself only in the
// second.
CheckOutcome CheckEntryInit(CheckContext& context) {
    if (auto skip = WithoutEntry(context)) return *skip;
    std::vector<std::string> faults;
    // The plug-in does not judge the host's answer: whatever it is, "init" passes it on.
    for (const ResultCode hostAnswer : {ResultOk, ResultUnhandled}) {
        const EntryInitResult init = context.host.SendEntryInit(hostAnswer);
        const std::string when = "when the host answered " + plugin_host::AnswerText(hostAnswer);
        // The order of these branches matters: calls[0] is read only once the count is known to be
        // exactly one, and its record is asked for only when the code is "rvis".
        if (init.calls.size() != 1) {
            faults.push_back(init.calls.empty()
                                 ? "it did not call the host procedure " + when
                                 : "it called the host procedure " +
                                       std::to_string(init.calls.size()) + " times (" +
                                       CodesOf(init.calls) + ") " + when);
        } else if (init.calls[0].code != CodeRvis) {
            faults.push_back("it called the host procedure with " + Quoted(init.calls[0].code) +
                             " instead of \"rvis\"");
        } else if (!init.calls[0].hadRecord) {
            faults.push_back("its \"rvis\" came without a record");
        }
        // Outside the chain above, so one round can report both a wrong call and a wrong answer.
        if (init.answer != hostAnswer)
            faults.push_back("\"init\" answered " + plugin_host::AnswerText(init.answer) + " " +
                             when);
        // A fault of the first round would mostly come back in the second with other words, so the
        // first faulty round ends the check.
        if (!faults.empty()) break;
    }
    if (!faults.empty()) return Failed(Joined(faults, "; "));
    return Passed(
        "one call of the host procedure, \"rvis\" with a record; \"init\" answered 0 and -4 as the "
        "host did");
}

// Judges what the record says, where CheckEntryInit judges how it was sent. The "init" has to come
// first, for SeenBy is given the host as that call left it, together with the entry's answer.
CheckOutcome CheckEntryRegistration(CheckContext& context) {
    if (auto skip = WithoutEntry(context)) return *skip;
    const EntryInitResult init = context.host.SendEntryInit();
    plugin_host::SeenRegistration seen = plugin_host::SeenBy(context.host.Host(), init.answer);
    // Without a call there is no handler address to look up, and handlerPlace stays as SeenBy left
    // it.
    if (!init.calls.empty())
        seen.handlerPlace = context.host.Locate(
            reinterpret_cast<uintptr_t>(init.calls.front().message.registration.visualHandler));
    std::vector<std::string> faults;
    // Every broken rule adds its own line, so the author of a plug-in sees them all in one run.
    for (const plugin_host::BrokenRule& broken :
         plugin_host::BrokenRules(seen, plugin_host::Judge::Validator))
        faults.push_back(broken.line);
    if (!faults.empty()) return Failed(Joined(faults, "; "));
    return Passed("124 bytes, header 10 and 5; " +
                  DescribeFields(init.calls.front(), context.host));
}

// Refusing a code takes two things, tested apart: the answer -4, and no call of the host
// procedure. An entry that registers and then answers -4 still fails.
CheckOutcome CheckEntryOtherCodes(CheckContext& context) {
    if (auto skip = WithoutEntry(context)) return *skip;
    // Codes of the handler, the host's own, near misses of "init" and "clr ", and the extremes.
    const FourCharCode codes[] = {CodeVevt,
                                  CodeShow,
                                  CodeVrnd,
                                  CodeRvis,
                                  MakeFourCharCode("INIT"),
                                  MakeFourCharCode("tini"),
                                  0x636C7200 /* "clr" without its blank */,
                                  MakeFourCharCode(" clr"),
                                  0,
                                  0xFFFFFFFF};
    std::vector<std::string> faults;
    // Each code gets a new record, so nothing that an earlier code wrote into one can change how
    // the next is taken.
    for (const FourCharCode code : codes) {
        // With a record that could register, so that a code taken for "init" shows as a call.
        ProbeHost::EntryRecord record = context.host.MakeEntryRecord();
        // The host's list of calls runs on from code to code, so only the growth across this one
        // send belongs to this code. With 3 calls before and 4 after, the code made one.
        const size_t callsBefore = context.host.HostCalls().size();
        const ResultCode answer = context.host.SendEntry(code, &record.info);
        const size_t calls = context.host.HostCalls().size() - callsBefore;
        if (answer != ResultUnhandled)
            faults.push_back(Quoted(code) + " answered " + plugin_host::AnswerText(answer));
        if (calls != 0) faults.push_back(Quoted(code) + " called the host procedure");
    }
    if (!faults.empty()) return Failed(Joined(faults, "; "));
    return Passed(std::to_string(std::size(codes)) +
                  " other codes (\"vevt\", \"INIT\", \"clr\" without its blank, 0 and more), "
                  "each answered -4 (unhandled) without a call of the host");
}

// Sends "clr " three times with no record at all, so an entry that reads the record before it
// looks at the code is caught here.
CheckOutcome CheckEntryClear(CheckContext& context) {
    if (auto skip = WithoutEntry(context)) return *skip;
    std::vector<std::string> faults;
    const auto clear = [&](const char* when) {
        // Counted anew for each send. The "init" between the first and the second adds its own
        // registration to the list, and a count taken once at the top would blame that call on the
        // "clr " after it.
        const size_t callsBefore = context.host.HostCalls().size();
        const ResultCode answer = context.host.SendEntry(CodeClr, nullptr);
        if (answer != ResultOk)
            faults.push_back(std::string("\"clr \" ") + when + " answered " +
                             plugin_host::AnswerText(answer));
        if (context.host.HostCalls().size() != callsBefore)
            faults.push_back(std::string("\"clr \" ") + when + " called the host procedure");
    };
    clear("first");
    // Only here to give the next "clr " something to follow; its result is left to CheckEntryInit
    // and CheckEntryRegistration.
    context.host.SendEntryInit();
    clear("after \"init\"");
    clear("again");
    if (!faults.empty()) return Failed(Joined(faults, "; "));
    return Passed(
        "\"clr \" without a record answered 0 before and after \"init\" and when sent twice, "
        "without a call of the host");
}

// Looks for state that the entry and the handler share: a second "init" must neither change what
// is registered nor disturb an instance that is already playing.
CheckOutcome CheckEntryRepeat(CheckContext& context) {
    if (auto skip = WithoutHandler(context)) return *skip;
    // A copy, taken before the second "init", so the comparison below does not depend on what the
    // host does with its own record afterwards.
    const RegistrationMessage first = context.host.FirstRegistration()->message;
    ResultCode answer = ResultOk;
    const Instance instance{&context, context.host.CreateInstance(&answer)};
    if (!instance.ref) return Failed(NoInstance(answer));
    PaintWindow& window = context.FirstWindow();
    instance.Show(window.Handle(), InnerRect);
    instance.Play();
    // One frame before the second "init", so that it meets an instance in the middle of playback
    // and not one just made.
    instance.Render(&SampleRender(1), 0);

    const EntryInitResult again = context.host.SendEntryInit();
    std::vector<std::string> faults;
    if (again.calls.empty()) {
        // Compares the whole message byte for byte, so a difference counts even in a field that no
        // registration rule looks at.
        faults.push_back("the second \"init\" did not register");
    } else if (std::memcmp(&again.calls.front().message, &first, sizeof first) != 0) {
        faults.push_back("the second registration differs from the first");
    }
    if (again.answer != ResultOk)
        faults.push_back("the second \"init\" answered " + plugin_host::AnswerText(again.answer));
    // Ten frames with the stamps 11 to 110, after the stamp 0 of the frame above, so that time
    // keeps moving forward for the instance.
    for (uint32_t frame = 1; frame <= 10; ++frame) {
        const ResultCode rendered = instance.Render(&SampleRender(frame), frame * 11);
        if (rendered != ResultOk) {
            faults.push_back("afterwards the instance made before it answered \"vrnd\" with " +
                             plugin_host::AnswerText(rendered));
            // One refused frame is enough; the other nine would repeat the same fault.
            break;
        }
    }
    // Sent even when a frame failed, so the instance is ended either way and a bad answer to "clr
    // " is reported beside the other faults.
    if (const ResultCode cleared = instance.Clear(); cleared != ResultOk)
        faults.push_back("afterwards its \"clr \" answered " + plugin_host::AnswerText(cleared));
    if (!faults.empty()) return Failed(Joined(faults, "; "));
    return Passed(
        "the second \"init\" sent the same 124 bytes; the instance made before it went on "
        "answering 0");
}

}  // namespace hostsim
