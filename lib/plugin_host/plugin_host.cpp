/*
 * Runs the host's half of a plug-in protocol: it loads a library, sends messages to its entry and
 * handler, and takes the calls that come back through one static procedure. That procedure has no
 * object of its own, so it finds its host by cookie in a process-wide list under hostsLock, then
 * hands the call to Receive. SendEntryInit marks its host as entering, and Receive keeps the calls
 * that arrive meanwhile; the handler is later read from the first of them. UseHandler must name a
 * handler before SendToHandler or CreateInstance is called.
 */
#include "plugin_host.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "win32/system_message.h"
#include "win32/utf8.h"

namespace plugin_host {

using result::Failure;

namespace {

// The live hosts, for the host procedure to find by cookie, and the host whose entry "init"
// runs. A plug-in may call from a thread of its own, hence the lock.
SRWLOCK hostsLock = SRWLOCK_INIT;
std::vector<Host*> liveHosts;
Host* enteringHost = nullptr;
volatile LONG unclaimedCalls = 0;

// Pointers are 4 bytes in a 32-bit process, so the cast loses nothing there, and live hosts get
// distinct default cookies.
uint32_t AddressOf(const void* pointer) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

}  // namespace

PluginMainProc FindEntry(HMODULE module) {
    return reinterpret_cast<PluginMainProc>(
        reinterpret_cast<void*>(GetProcAddress(module, PluginMainName)));
}

int UnclaimedCalls() { return static_cast<int>(unclaimedCalls); }

Host::Host(HostObserver* observer) : observer_(observer), cookie_(AddressOf(this)) {
    InitializeCriticalSection(&receiving_);
    AcquireSRWLockExclusive(&hostsLock);
    liveHosts.push_back(this);
    ReleaseSRWLockExclusive(&hostsLock);
}

// The host leaves the list before its members are destroyed. If module_ still holds the library,
// code that runs while it is freed no longer finds this host by cookie.
Host::~Host() {
    AcquireSRWLockExclusive(&hostsLock);
    std::erase(liveHosts, this);
    if (enteringHost == this) enteringHost = nullptr;
    ReleaseSRWLockExclusive(&hostsLock);
    DeleteCriticalSection(&receiving_);
}

result::Result<void> Host::Load(const std::string& path, DWORD loadFlags) {
    Unload();
    if (observer_) observer_->Sending(Recipient::Library, 0);
    module_.reset(LoadLibraryExW(win32::Wide(path).c_str(), nullptr, loadFlags));
    // Read before the observer is told, since whatever the observer does could overwrite the
    // thread's last error.
    const DWORD error = GetLastError();
    if (observer_)
        observer_->Answered(Recipient::Library, 0, "", module_ ? ResultOk : ResultUnhandled);
    if (!module_) return Failure("cannot load " + path + ": " + win32::SystemErrorText(error));
    entry_ = FindEntry(module_.get());
    // A loaded module's handle is the address of its image, which starts with the DOS header;
    // e_lfanew is the offset from there to the NT headers.
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module_.get());
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(
        reinterpret_cast<const uint8_t*>(dos) + dos->e_lfanew);
    moduleSize_ = nt->OptionalHeader.SizeOfImage;
    return {};
}

// module_ stays empty, so ModuleSize() is 0 and InModuleCode() answers false for every address.
void Host::Attach(PluginMainProc entry) {
    Unload();
    entry_ = entry;
}

// The pointers into the library are cleared before it is freed, so none of them outlasts the code
// it points to.
void Host::Unload() {
    handler_ = nullptr;
    entryInitCalls_.clear();
    entry_ = nullptr;
    moduleSize_ = 0;
    module_.reset();
}

void Host::Abandon() {
    // Must come before Unload, whose reset then finds module_ empty and frees nothing.
    static_cast<void>(module_.release());  // never freed: see the header
    Unload();
}

bool Host::InModuleCode(const void* address) const {
    MEMORY_BASIC_INFORMATION region{};
    if (!address || !module_ || VirtualQuery(address, &region, sizeof region) != sizeof region)
        return false;
    const DWORD executable =
        PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    // For a mapped image, AllocationBase is the module's base, whichever section the address is
    // in. The protection is tested as a mask because Protect can carry modifier bits such as
    // PAGE_GUARD.
    return region.AllocationBase == module_.get() && region.State == MEM_COMMIT &&
           (region.Protect & executable) != 0;
}

HostProc Host::Procedure() { return &HostProcedure; }

ResultCode JUKORA_CALL Host::HostProcedure(uint32_t hostCookie, FourCharCode code,
                                           HostMessageHeader* message) {
    AcquireSRWLockShared(&hostsLock);
    Host* host = nullptr;
    // The entering host is tried first, so it gets the call even when another live host was given
    // the same cookie.
    if (enteringHost && enteringHost->cookie_ == hostCookie) host = enteringHost;
    for (size_t i = 0; !host && i < liveHosts.size(); ++i)
        if (liveHosts[i]->cookie_ == hostCookie) host = liveHosts[i];
    // A cookie of nobody's during an entry "init" is that plug-in's fault, shown to the host
    // that asked it to register.
    if (!host) host = enteringHost;
    // Released before Receive, because an observer called there may send an entry "init", which
    // takes this lock exclusively; an SRW lock cannot be taken again by the thread that holds it.
    ReleaseSRWLockShared(&hostsLock);
    if (!host) {
        InterlockedIncrement(&unclaimedCalls);
        return ResultUnhandled;
    }
    return host->Receive(hostCookie, code, message);
}

ResultCode Host::Receive(uint32_t hostCookie, FourCharCode code, const HostMessageHeader* message) {
    HostCall call;
    call.hostCookie = hostCookie;
    call.code = code;
    call.recordAddress = message;
    call.hadRecord = message != nullptr;
    call.duringEntryInit = inEntryInit_;
    call.thread = GetCurrentThreadId();
    if (message) {
        // No further than the record says it reaches, and never past the layout.
        std::memcpy(&call.message.header, message, sizeof(HostMessageHeader));
        call.recordSize = message->recordSize;
        // The stated size is cut to the layout: a record claiming 200 bytes is read up to 124, and
        // one no longer than its header gives only the header. call.recordSize keeps the 200.
        const size_t reach = std::min<size_t>(message->recordSize, sizeof(RegistrationMessage));
        if (reach > sizeof(HostMessageHeader))
            std::memcpy(reinterpret_cast<uint8_t*>(&call.message) + sizeof(HostMessageHeader),
                        reinterpret_cast<const uint8_t*>(message) + sizeof(HostMessageHeader),
                        reach - sizeof(HostMessageHeader));
    }
    // Recursive: an observer may send a message whose answer calls the host again.
    EnterCriticalSection(&receiving_);
    ResultCode answer = ResultUnhandled;
    if (inEntryInit_) {
        entryInitCalls_.push_back(call);
        answer = hostAnswer_;
    }
    if (observer_) observer_->Called(call, answer);
    LeaveCriticalSection(&receiving_);
    return answer;
}

void Host::FillEntryRecord(EntryRecord& record) const {
    std::memset(record.hostsOwnBytes, unreadFill_, sizeof record.hostsOwnBytes);
    FillEntryRecord(record.info);
}

void Host::FillEntryRecord(PluginInitInfo& info) const {
    // The fill goes in first and the known fields over it. With the default 0x5A, a plug-in that
    // reads 4 bytes from a wrong field sees 0x5A5A5A5A.
    std::memset(&info, unreadFill_, sizeof info);
    info.hostCookie = cookie_;
    info.hostProc = &HostProcedure;
}

EntryRecord Host::MakeEntryRecord() const {
    EntryRecord record;
    FillEntryRecord(record);
    return record;
}

void Host::FillInitInfo(VisualInitInfo& info) const {
    std::memset(&info, unreadFill_, sizeof info);
    info.hostCookie = cookie_;
    info.hostProc = AddressOf(reinterpret_cast<const void*>(&HostProcedure));
    // Null instead of the fill, so a handler that answers ResultOk without storing an instance
    // yields null from CreateInstance, not a pattern that looks like a pointer.
    info.instanceRef = nullptr;
}

VisualInitInfo Host::MakeInitInfo() const {
    VisualInitInfo info;
    FillInitInfo(info);
    return info;
}

ResultCode Host::SendEntryInit(ResultCode hostAnswer, PluginInitInfo* info) {
    EntryRecord own;
    if (!info) {
        FillEntryRecord(own);
        info = &own.info;
    }
    entryInitCalls_.clear();
    hostAnswer_ = hostAnswer;
    AcquireSRWLockExclusive(&hostsLock);
    // The previous host is kept and put back afterwards, so inits of different hosts can nest: if
    // A's observer starts B's init, enteringHost goes from A to B and back to A.
    Host* const outer = std::exchange(enteringHost, this);
    ReleaseSRWLockExclusive(&hostsLock);
    inEntryInit_ = true;
    if (observer_) observer_->Sending(Recipient::Entry, CodeInit);
    const ResultCode answer = CallEntry(CodeInit, info);
    inEntryInit_ = false;
    AcquireSRWLockExclusive(&hostsLock);
    enteringHost = outer;
    ReleaseSRWLockExclusive(&hostsLock);
    if (observer_) observer_->Answered(Recipient::Entry, CodeInit, "(PluginInitInfo)", answer);
    return answer;
}

// entry_ is not checked here. Load succeeds for a library without the entry, so Entry() must be
// tested before anything is sent.
ResultCode Host::CallEntry(FourCharCode code, void* record) {
    return entryCaller_ ? entryCaller_(entry_, code, record) : entry_(code, record);
}

ResultCode Host::SendEntry(FourCharCode code, void* record, const char* detail) {
    if (observer_) observer_->Sending(Recipient::Entry, code);
    const ResultCode answer = CallEntry(code, record);
    if (observer_) observer_->Answered(Recipient::Entry, code, detail, answer);
    return answer;
}

// The pointer leads into entryInitCalls_, so it holds only until another call is added, the next
// entry "init" clears the list, or the library is unloaded.
const HostCall* Host::Registration() const {
    return entryInitCalls_.empty() ? nullptr : &entryInitCalls_.front();
}

VisualHandlerProc Host::RegisteredHandler() const {
    const HostCall* registration = Registration();
    // A record that ends partway through the handler field would otherwise give a pointer made of
    // some of the plug-in's bytes and zeros.
    if (!registration || !ReachesHandler(*registration)) return nullptr;
    return registration->message.registration.visualHandler;
}

ResultCode Host::SendToHandler(void* instance, FourCharCode code, void* record,
                               const char* detail) {
    if (observer_) observer_->Sending(Recipient::Handler, code);
    const ResultCode answer = handlerCaller_ ? handlerCaller_(handler_, code, record, instance)
                                             : handler_(code, record, instance);
    if (observer_) observer_->Answered(Recipient::Handler, code, detail, answer);
    return answer;
}

void* Host::CreateInstance(ResultCode* answer, VisualInitInfo* info) {
    VisualInitInfo own;
    if (!info) {
        FillInitInfo(own);
        info = &own;
    }
    const ResultCode result = SendToHandler(nullptr, CodeInit, info, "(VisualInitInfo)");
    if (answer) *answer = result;
    // An instance reference written along with any other answer is ignored. Null can also come
    // with ResultOk, so a caller that must tell the two apart needs `answer`.
    return result == ResultOk ? info->instanceRef : nullptr;
}

}  // namespace plugin_host
