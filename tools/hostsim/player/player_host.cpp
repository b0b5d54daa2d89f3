#include "player_host.h"

#include <cstdio>

#include "win32/utf8.h"

namespace hostsim {

using result::Failure;

PlayerHost::PlayerHost() : host_(this) {
    // The records leave zeros where the host's own bytes are.
    host_.SetUnreadFill(0);
}

result::Result<void> PlayerHost::Load(const std::string& path) {
    // A missing library must be an answer of ours, not a system dialog.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    const DWORD attributes = GetFileAttributesW(win32::Wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return Failure("no plug-in at " + path);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Failure(path + " is a folder, not a plug-in");
    if (auto loaded = host_.Load(path); !loaded) return loaded;
    if (!host_.Entry())
        return Failure(path + " has no export " + PluginMainName +
                       ": it is not a plug-in of this protocol");
    return {};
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
    Trace("host", call.code, call.hadRecord ? "(record)" : "(no record)", answer);
}

void PlayerHost::Answered(plugin_host::Recipient to, FourCharCode code, const char* detail,
                          ResultCode answer) {
    if (to == plugin_host::Recipient::Library) return;
    Trace(to == plugin_host::Recipient::Entry ? "entry" : "handler", code, detail, answer);
    // The entry's "init" answers for the registration, which is judged on its own; "vevt" is
    // answered ResultOk by a plug-in that uses the event and ResultUnhandled by one that does not.
    if (answer != ResultOk && !(to == plugin_host::Recipient::Entry && code == CodeInit) &&
        code != CodeVevt)
        ++refused_;
}

void PlayerHost::Trace(const char* to, FourCharCode code, const char* detail,
                       ResultCode answer) const {
    if (!trace_) return;
    std::printf("trace: %-7s %s %s-> %s\n", to, plugin_host::QuotedCode(code).c_str(),
                *detail ? (std::string(detail) + " ").c_str() : "",
                plugin_host::AnswerText(answer).c_str());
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
    ResultCode answer = ResultOk;
    void* created = host_.CreateInstance(&answer);
    if (answer == ResultOk) {
        instance_ = created;
        instanceLive_ = true;
    }
    return answer;
}

}  // namespace hostsim
