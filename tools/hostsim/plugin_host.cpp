/*
 * Drives a plug-in library through its life. Load finds the entry; SendEntryInit calls it, and the
 * plug-in registers by calling back into HostProcedure before that call returns. The registration
 * kept in received_ supplies the handler that CreateInstance and SendToHandler call, so neither
 * may be used before it has arrived. SendEntryClear sends the closing message to the entry.
 */
#include "plugin_host.h"

#include <cstdio>
#include <cstring>

#include "system_message.h"
#include "utf8.h"

namespace hostsim {

using result::Failure;

result::Result<void> PluginHost::Load(const std::string& path) {
    // A missing library must be an answer of ours, not a system dialog.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    // Checked before loading, so that a missing file and a folder each get a message of their own.
    const DWORD attributes = GetFileAttributesW(win32::Wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return Failure("no plug-in at " + path);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Failure(path + " is a folder, not a plug-in");
    library_.reset(LoadLibraryW(win32::Wide(path).c_str()));
    if (!library_)
        return Failure("cannot load " + path + ": " + win32::SystemErrorText(GetLastError()));
    entry_ = reinterpret_cast<PluginMainProc>(
        reinterpret_cast<void*>(GetProcAddress(library_.get(), PluginMainName)));
    if (!entry_)
        return Failure(path + " has no export " + PluginMainName +
                       ": it is not a plug-in of this protocol");
    return {};
}

// Static, because the plug-in calls it as a plain function; the cookie is the host's address and
// leads back to the object. It has 32 bits, so this works only where addresses fit in them.
ResultCode JUKORA_CALL PluginHost::HostProcedure(uint32_t hostCookie, FourCharCode code,
                                                 HostMessageHeader* message) {
    PluginHost& host = *reinterpret_cast<PluginHost*>(static_cast<uintptr_t>(hostCookie));
    ReceivedRegistration& received = host.received_;
    ResultCode answer = ResultUnhandled;
    // Only the first call during the entry's init is recorded. Further calls in that time are
    // counted but answered ResultUnhandled; calls at other times are not even counted.
    if (host.inEntryInit_ && ++received.calls == 1) {
        received.code = code;
        received.hadRecord = message != nullptr;
        if (message) {
            // Read no further than the record says it reaches, and never past the layout.
            std::memcpy(&received.message.header, message, sizeof(HostMessageHeader));
            const size_t reach = message->recordSize < sizeof(RegistrationMessage)
                                     ? message->recordSize
                                     : sizeof(RegistrationMessage);
            if (reach > sizeof(HostMessageHeader))
                std::memcpy(
                    reinterpret_cast<uint8_t*>(&received.message) + sizeof(HostMessageHeader),
                    reinterpret_cast<const uint8_t*>(message) + sizeof(HostMessageHeader),
                    reach - sizeof(HostMessageHeader));
        }
        if (LayoutComplaints(received).empty()) answer = ResultOk;
    }
    host.Trace("host", code, message ? "(record)" : "(no record)", answer);
    return answer;
}

void PluginHost::Trace(const char* to, FourCharCode code, const char* detail,
                       ResultCode answer) const {
    if (!trace_) return;
    std::printf("trace: %-7s %s %s-> %s\n", to, QuotedCode(code).c_str(),
                *detail ? (std::string(detail) + " ").c_str() : "", AnswerText(answer).c_str());
    // Flushed at once, so the line is out even if the next call into the plug-in never returns.
    std::fflush(stdout);
}

ResultCode PluginHost::SendEntryInit() {
    // The host's record: the plug-in reads the cookie at 8 and the procedure at 12.
    PluginInitInfo info{};
    info.hostCookie = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this));
    info.hostProc = &HostProcedure;
    // Cleared before each init, so the call count and record belong to this one alone.
    received_ = ReceivedRegistration{};
    inEntryInit_ = true;
    const ResultCode answer = entry_(CodeInit, &info);
    inEntryInit_ = false;
    Trace("entry", CodeInit, "(PluginInitInfo)", answer);
    return answer;
}

ResultCode PluginHost::SendEntryClear() {
    const ResultCode answer = entry_(CodeClr, nullptr);
    Trace("entry", CodeClr, "", answer);
    if (answer != ResultOk) ++refused_;
    return answer;
}

// A module handle is the address at which the library is mapped, so an address inside it has that
// allocation base. Memory from the heap or another library has a different one, and the library's
// own data fails the test for executable pages.
bool PluginHost::HandlerLiesInLibrary() const {
    MEMORY_BASIC_INFORMATION region{};
    const void* handler =
        reinterpret_cast<const void*>(received_.message.registration.visualHandler);
    if (!handler || VirtualQuery(handler, &region, sizeof region) != sizeof region) return false;
    const DWORD executable =
        PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    return region.AllocationBase == library_.get() && region.State == MEM_COMMIT &&
           (region.Protect & executable) != 0;
}

ResultCode PluginHost::SendToHandler(FourCharCode code, void* record, const char* detail) {
    const ResultCode answer = received_.message.registration.visualHandler(code, record, instance_);
    Trace("handler", code, detail, answer);
    if (answer != ResultOk) ++refused_;
    // The instance is forgotten whatever the handler answered, so later calls pass null.
    if (code == CodeClr) {
        instance_ = nullptr;
        instanceLive_ = false;
    }
    return answer;
}

ResultCode PluginHost::CreateInstance() {
    VisualInitInfo info{};
    info.hostCookie = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this));
    info.hostProc = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&HostProcedure));
    // The handler's init is thus called with a null instance, even if an earlier one was kept.
    instance_ = nullptr;
    const ResultCode answer = SendToHandler(CodeInit, &info, "(VisualInitInfo)");
    if (answer == ResultOk) {
        instance_ = info.instanceRef;
        // Kept apart from the pointer, so an instance whose reference is null still counts as
        // live.
        instanceLive_ = true;
    }
    return answer;
}

}  // namespace hostsim
