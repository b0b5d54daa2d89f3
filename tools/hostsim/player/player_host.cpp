#include "player_host.h"

#include <cstdio>
#include <new>

#include "text_format/text_format.h"
#include "win32/utf8.h"

namespace hostsim {

using result::Failure;

namespace {

uint32_t AddressOf(const void* pointer) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", seconds);
    return text;
}

}  // namespace

PlayerHost::PlayerHost() : host_(this) {
    // The records leave zeros where the host's own bytes are.
    host_.SetUnreadFill(0);
    host_.SetCallers(
        [this](PluginMainProc entry, FourCharCode code, void* record) {
            return Call(plugin_host::Recipient::Entry, reinterpret_cast<const void*>(entry), code,
                        {code, AddressOf(record)});
        },
        [this](VisualHandlerProc handler, FourCharCode code, void* record, void* instance) {
            return Call(plugin_host::Recipient::Handler, reinterpret_cast<const void*>(handler),
                        code, {code, AddressOf(record), AddressOf(instance)});
        });
}

PlayerHost::~PlayerHost() {
    if (thread_.Hung()) host_.Abandon();
}

result::Result<void> PlayerHost::Load(const std::string& path, const std::string& named) {
    named_ = named.empty() ? path : named;
    // A missing library must be an answer of ours, not a system dialog.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    const DWORD attributes = GetFileAttributesW(win32::Wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return Failure("no plug-in at " + path);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Failure(path + " is a folder, not a plug-in");
    if (auto started = thread_.Start(); !started) return started;
    if (auto loaded = host_.Load(path); !loaded) return loaded;
    if (!host_.Entry())
        return Failure(path + " has no export " + PluginMainName +
                       ": it is not a plug-in of this protocol");
    return {};
}

ResultCode PlayerHost::Call(plugin_host::Recipient to, const void* function, FourCharCode code,
                            std::initializer_list<uint32_t> arguments) {
    lastCall_ = LastCall::NotMade;
    if (fault_ != PluginFault::None) return ResultUnhandled;
    const auto call = thread_.Call(function, arguments, timeoutSeconds_);
    const bool entry = to == plugin_host::Recipient::Entry;
    if (!call) {
        if (!thread_.Hung()) return ResultUnhandled;
        lastCall_ = LastCall::TimedOut;
        fault_ = PluginFault::Hang;
        // The plug-in by the name it registered, where it did, and by its file.
        const plugin_host::HostCall& registration = Received();
        faultLine_.clear();
        if (registration.hadRecord)
            faultLine_
                .append(text_format::Quoted(
                    plugin_host::DisplayName(registration.message.registration)))
                .append(" (")
                .append(named_)
                .append(")");
        else
            faultLine_ = named_;
        faultLine_.append(" has not answered ")
            .append(entry ? "the entry's " : "the handler's ")
            .append(plugin_host::QuotedCode(code))
            .append(" within ")
            .append(Seconds(timeoutSeconds_))
            .append(": it hangs");
        return ResultUnhandled;
    }
    lastCall_ = LastCall::Made;
    if (call->removed != 0) {
        fault_ = PluginFault::WrongConvention;
        faultLine_ = plugin_host::SlipText(
            entry ? "the entry" : "the handler", code, call->removed,
            entry ? plugin_host::EntryArguments : plugin_host::HandlerArguments);
    }
    return call->answer;
}

void PlayerHost::Called(const plugin_host::HostCall& call, ResultCode& answer) {
    // The first call of the entry's "init" is the registration, taken when it keeps the rules
    // that its call alone can be judged by; any other is not the player's.
    answer = ResultUnhandled;
    if (call.duringEntryInit && host_.EntryInitCalls().size() == 1 &&
        plugin_host::BrokenRules(Seen(ResultOk), plugin_host::Judge::Player,
                                 plugin_host::RuleStage::Call)
            .empty())
        answer = ResultOk;
    Trace("host", call.code, call.hadRecord ? "(record)" : "(no record)",
          plugin_host::AnswerText(answer));
}

void PlayerHost::Answered(plugin_host::Recipient to, FourCharCode code, const char* detail,
                          ResultCode answer) {
    if (to == plugin_host::Recipient::Library || lastCall_ == LastCall::NotMade) return;
    const char* name = to == plugin_host::Recipient::Entry ? "entry" : "handler";
    if (lastCall_ == LastCall::TimedOut) {
        Trace(name, code, detail, "no answer within " + Seconds(timeoutSeconds_));
        return;
    }
    Trace(name, code, detail, plugin_host::AnswerText(answer));
    // The entry's "init" answers for the registration, which is judged on its own; "vevt" is
    // answered ResultOk by a plug-in that uses the event and ResultUnhandled by one that does not.
    if (answer != ResultOk && !(to == plugin_host::Recipient::Entry && code == CodeInit) &&
        code != CodeVevt)
        ++refused_;
}

void PlayerHost::Trace(const char* to, FourCharCode code, const char* detail,
                       const std::string& answer) const {
    if (!trace_) return;
    std::printf("trace: %-7s %s %s-> %s\n", to, plugin_host::QuotedCode(code).c_str(),
                *detail ? (std::string(detail) + " ").c_str() : "", answer.c_str());
    std::fflush(stdout);
}

ResultCode PlayerHost::SendEntryInit() {
    const ResultCode answer = host_.SendEntryInit();
    // The handler is what the registration says, as far as its bytes reach (zeros behind).
    host_.UseHandler(Received().message.registration.visualHandler);
    return answer;
}

ResultCode PlayerHost::SendEntryClear() { return host_.SendEntry(CodeClr, nullptr); }

const plugin_host::HostCall& PlayerHost::Received() const {
    static const plugin_host::HostCall none;
    const plugin_host::HostCall* registration = host_.Registration();
    return registration ? *registration : none;
}

ResultCode PlayerHost::SendToHandler(FourCharCode code, void* record, const char* detail) {
    const ResultCode answer = host_.SendToHandler(instance_, code, record, detail);
    if (code == CodeClr) {
        instance_ = nullptr;
        instanceLive_ = false;
    }
    return answer;
}

ResultCode PlayerHost::CreateInstance() {
    instance_ = nullptr;
    // The plug-in writes the instance into the record: it lies in the thread's room.
    static_assert(sizeof(VisualInitInfo) <= PluginThread::RecordRoomSize);
    void* room = thread_.RecordRoom();
    if (!room) return ResultUnhandled;
    auto* info = new (room) VisualInitInfo;
    host_.FillInitInfo(*info);
    ResultCode answer = ResultOk;
    void* created = host_.CreateInstance(&answer, info);
    if (answer == ResultOk) {
        instance_ = created;
        instanceLive_ = true;
    }
    return answer;
}

}  // namespace hostsim
