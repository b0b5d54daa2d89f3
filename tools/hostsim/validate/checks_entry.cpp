// The entry, JukoraPluginMain: "init" registers through the host procedure, exactly once, with a
// record that fits its layout; "clr " is harmless; every other code is refused.
#include <cstdio>
#include <cstring>

#include "checks.h"
#include "plugin_host/registration_report.h"
#include "text_format/text_format.h"

namespace hostsim {

using text_format::Joined;

namespace {

std::string CodesOf(const std::vector<HostCall>& calls) {
    std::vector<std::string> codes;
    for (const HostCall& call : calls) codes.push_back(Quoted(call.code));
    return Joined(codes, ", ");
}

std::optional<CheckOutcome> WithoutEntry(CheckContext& context) {
    if (context.host.Entry()) return std::nullopt;
    return NotRun("the DLL has no JukoraPluginMain");
}

// Fields of the registration that do not fit its layout, one line each.
std::vector<std::string> RegistrationFaults(const HostCall& call, const ProbeHost& host) {
    plugin_host::ReceivedRegistration received;
    received.calls = 1;  // how many calls there were is the entry.init check's business
    received.code = call.code;
    received.hadRecord = call.hadRecord;
    received.message = call.message;
    std::vector<std::string> faults = plugin_host::LayoutComplaints(received);
    if (!call.hadRecord || call.recordSize != sizeof(RegistrationMessage)) return faults;

    const VisualRegistration& r = call.message.registration;
    const size_t length = r.displayNameLength;
    if (length == 0) faults.push_back("the display name is empty");
    // Characters of 8 bits: any byte but the control characters (below 32, and 127) and NUL.
    for (size_t i = 0; i < length && i < DisplayNameCapacity; ++i) {
        const auto c = static_cast<unsigned char>(r.displayName[i]);
        if (c >= 0x20 && c != 0x7F) continue;
        char text[128];
        if (c == 0)
            std::snprintf(text, sizeof text,
                          "the display name holds a NUL (0x00) at character %u of the name, within "
                          "its length of %u",
                          static_cast<unsigned>(i + 1), static_cast<unsigned>(length));
        else
            std::snprintf(text, sizeof text,
                          "the display name holds the control character 0x%02X at character %u of "
                          "the name",
                          static_cast<unsigned>(c), static_cast<unsigned>(i + 1));
        faults.push_back(text);
        break;
    }
    for (size_t i = length; i < DisplayNameCapacity; ++i)
        if (r.displayName[i] != 0) {
            faults.push_back(
                "the bytes behind the display name are not all zero (the first at byte " +
                std::to_string(offsetof(RegistrationMessage, registration) + 1 + i) +
                " of the record)");
            break;
        }
    const auto count = [&](const char* name, uint32_t value) {
        if (value > RenderChannels)
            faults.push_back(std::string(name) + " is " + std::to_string(value) +
                             "; the render record carries two channels, so a count is 0, 1 or 2");
    };
    count("countA", r.countA);
    count("countB", r.countB);
    const auto extents = [&](const char* pair, uint16_t least, uint16_t most) {
        if (most == 0 || most > 0x7FFF || least > most)
            faults.push_back(std::string("the extents ") + pair + " run from " +
                             std::to_string(least) + " to " + std::to_string(most) +
                             "; an extent is 1 to 32767, the least not above the most");
    };
    extents("A", r.minExtentA, r.maxExtentA);
    extents("B", r.minExtentB, r.maxExtentB);
    if (r.zeroWordA != 0 || r.zeroWordB != 0 || r.zeroWordC != 0)
        faults.push_back("the zero words hold " + std::to_string(r.zeroWordA) + ", " +
                         std::to_string(r.zeroWordB) + ", " + std::to_string(r.zeroWordC));
    if (r.reserved[0] != 0 || r.reserved[1] != 0)
        faults.push_back("the reserved bytes are not zero");
    const auto handler = reinterpret_cast<const void*>(r.visualHandler);
    if (handler != nullptr && !host.InModuleCode(handler))
        faults.push_back("the handler address " +
                         host.Locate(reinterpret_cast<uintptr_t>(handler)) +
                         " does not lie in the DLL's code");
    return faults;
}

std::string DescribeFields(const HostCall& call, const ProbeHost& host) {
    const VisualRegistration& r = call.message.registration;
    char text[320];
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

CheckOutcome CheckEntryInit(CheckContext& context) {
    if (auto skip = WithoutEntry(context)) return *skip;
    std::vector<std::string> faults;
    // The plug-in does not judge the host's answer: whatever it is, "init" passes it on.
    for (const ResultCode hostAnswer : {ResultOk, ResultUnhandled}) {
        const EntryInitResult init = context.host.SendEntryInit(hostAnswer);
        const std::string when = "when the host answered " + plugin_host::AnswerText(hostAnswer);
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
        if (init.answer != hostAnswer)
            faults.push_back("\"init\" answered " + plugin_host::AnswerText(init.answer) + " " +
                             when);
        if (!faults.empty()) break;
    }
    if (!faults.empty()) return Failed(Joined(faults, "; "));
    return Passed(
        "one call of the host procedure, \"rvis\" with a record; \"init\" answered 0 and -4 as the "
        "host did");
}

CheckOutcome CheckEntryRegistration(CheckContext& context) {
    if (auto skip = WithoutEntry(context)) return *skip;
    const EntryInitResult init = context.host.SendEntryInit();
    if (init.calls.empty())
        return Failed("no registration: the entry's \"init\" did not call the host procedure");
    const HostCall& call = init.calls.front();
    const std::vector<std::string> faults = RegistrationFaults(call, context.host);
    if (!faults.empty()) return Failed(Joined(faults, "; "));
    return Passed("124 bytes, header 10 and 5; " + DescribeFields(call, context.host));
}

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
    for (const FourCharCode code : codes) {
        // With a record that could register, so that a code taken for "init" shows as a call.
        ProbeHost::EntryRecord record = context.host.MakeEntryRecord();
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

CheckOutcome CheckEntryClear(CheckContext& context) {
    if (auto skip = WithoutEntry(context)) return *skip;
    std::vector<std::string> faults;
    const auto clear = [&](const char* when) {
        const size_t callsBefore = context.host.HostCalls().size();
        const ResultCode answer = context.host.SendEntry(CodeClr, nullptr);
        if (answer != ResultOk)
            faults.push_back(std::string("\"clr \" ") + when + " answered " +
                             plugin_host::AnswerText(answer));
        if (context.host.HostCalls().size() != callsBefore)
            faults.push_back(std::string("\"clr \" ") + when + " called the host procedure");
    };
    clear("first");
    context.host.SendEntryInit();
    clear("after \"init\"");
    clear("again");
    if (!faults.empty()) return Failed(Joined(faults, "; "));
    return Passed(
        "\"clr \" without a record answered 0 before and after \"init\" and when sent twice, "
        "without a call of the host");
}

CheckOutcome CheckEntryRepeat(CheckContext& context) {
    if (auto skip = WithoutHandler(context)) return *skip;
    const RegistrationMessage first = context.host.FirstRegistration()->message;
    ResultCode answer = ResultOk;
    const Instance instance{&context.host, context.host.CreateInstance(&answer)};
    if (!instance.ref) return Failed(NoInstance(answer));
    PaintWindow& window = context.FirstWindow();
    instance.Show(window.Handle(), InnerRect);
    instance.Play();
    instance.Render(&SampleRender(1), 0);

    const EntryInitResult again = context.host.SendEntryInit();
    std::vector<std::string> faults;
    if (again.calls.empty()) {
        faults.push_back("the second \"init\" did not register");
    } else if (std::memcmp(&again.calls.front().message, &first, sizeof first) != 0) {
        faults.push_back("the second registration differs from the first");
    }
    if (again.answer != ResultOk)
        faults.push_back("the second \"init\" answered " + plugin_host::AnswerText(again.answer));
    for (uint32_t frame = 1; frame <= 10; ++frame) {
        const ResultCode rendered = instance.Render(&SampleRender(frame), frame * 11);
        if (rendered != ResultOk) {
            faults.push_back("afterwards the instance made before it answered \"vrnd\" with " +
                             plugin_host::AnswerText(rendered));
            break;
        }
    }
    if (const ResultCode cleared = instance.Clear(); cleared != ResultOk)
        faults.push_back("afterwards its \"clr \" answered " + plugin_host::AnswerText(cleared));
    if (!faults.empty()) return Failed(Joined(faults, "; "));
    return Passed(
        "the second \"init\" sent the same 124 bytes; the instance made before it went on "
        "answering 0");
}

}  // namespace hostsim
