// The player's side of the plug-in protocol: loads the library, finds its entry by name, sends
// the entry's messages with a PluginInitInfo of ours, answers the host procedure and keeps what
// it received during the entry's "init" (the registration), and sends the registered visual
// handler its messages. What a program adds (a trace, marks, a record of every call, answers of
// its own) comes in through a HostObserver.
//
//   plugin_host::Host host;
//   if (auto loaded = host.Load(path); !loaded) ...           // says why, in one line
//   host.SendEntryInit();                                     // the plug-in registers
//   host.UseHandler(host.RegisteredHandler());                // once the caller trusts it
//   void* instance = host.CreateInstance();                   // the handler's "init"
//   host.SendToHandler(instance, CodeShow, &windowInfo);
//   host.Unload();                                            // and Load again, if wanted
//
// The records may lie where the caller wants them (at the end of a guarded page, say): the
// senders of "init" take the caller's record, which the Fill functions make as the host would.
// The host procedure may be called from any thread: one host takes one call at a time.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "plugin/host_interface.h"
#include "host_call.h"
#include "host_observer.h"
#include "result/result.h"
#include "win32/unique_handle.h"

namespace plugin_host {

// The record of the entry's "init" as a host passes it: the PluginInitInfo and bytes of the
// host's behind it, which the plug-in is not to read.
struct EntryRecord {
    PluginInitInfo info;
    uint8_t hostsOwnBytes[16];
};

// JukoraPluginMain of a loaded library, found by name; null when it does not export it.
PluginMainProc FindEntry(HMODULE module);

// Calls of the host procedure that no host could take: a cookie of no live host, outside every
// entry "init". Answered ResultUnhandled. Counted over the whole process.
int UnclaimedCalls();

class Host {
public:
    // The observer, if any, outlives the host.
    explicit Host(HostObserver* observer = nullptr);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Loads the library at `path` (UTF-8) with LoadLibraryExW and `loadFlags` (with
    // LOAD_WITH_ALTERED_SEARCH_PATH and a full path, the DLLs it imports are looked for in its
    // own folder first), and finds its entry by name. Says why the library could not be loaded;
    // one without the entry loads, with a null Entry(). Whatever was loaded before is let go first.
    result::Result<void> Load(const std::string& path, DWORD loadFlags = 0);
    // Speaks to the entry of a library that someone else loaded, and frees.
    void Attach(PluginMainProc entry);
    // Lets the library go and forgets its entry, its registration and the handler in use.
    void Unload();
    // Forgets the library as Unload does, but leaves it loaded for the rest of the process: a
    // call into it never came back, and its thread may yet return into its code.
    void Abandon();

    HMODULE Module() const { return module_.get(); }
    // The size of the loaded image, as its headers say; 0 when none is loaded.
    uint32_t ModuleSize() const { return moduleSize_; }
    PluginMainProc Entry() const { return entry_; }
    // Whether `address` lies in the executable code of the loaded library.
    bool InModuleCode(const void* address) const;

    // The cookie that the records carry, and by which the host procedure finds this host: the
    // host's address unless set otherwise.
    uint32_t Cookie() const { return cookie_; }
    void SetCookie(uint32_t cookie) { cookie_ = cookie; }
    // The host procedure, one for every host; it finds the host by the cookie it is called with
    // (else the host whose entry "init" runs).
    static HostProc Procedure();

    // What the bytes that a record leaves to the host are filled with (0x5A unless set): a
    // pattern, not zeros, shows a read of the wrong field.
    void SetUnreadFill(uint8_t fill) { unreadFill_ = fill; }
    // Records as the host fills them: the cookie and the procedure at their offsets, the other
    // bytes the fill (the instance reference of a VisualInitInfo null).
    void FillEntryRecord(EntryRecord& record) const;
    // The PluginInitInfo alone, for a record that ends where the caller wants it to.
    void FillEntryRecord(PluginInitInfo& info) const;
    EntryRecord MakeEntryRecord() const;
    void FillInitInfo(VisualInitInfo& info) const;
    VisualInitInfo MakeInitInfo() const;

    // The entry's "init" with `info` as given (FillEntryRecord makes one as the host does), or
    // with a fresh EntryRecord of the host's when null. While it runs, the host procedure answers
    // `hostAnswer` and keeps every call in EntryInitCalls().
    ResultCode SendEntryInit(ResultCode hostAnswer = ResultOk, PluginInitInfo* info = nullptr);
    // Any entry message, `record` as given.
    ResultCode SendEntry(FourCharCode code, void* record, const char* detail = "");
    // The calls of the host procedure during the latest entry "init".
    const std::vector<HostCall>& EntryInitCalls() const { return entryInitCalls_; }
    // The first of them, the registration; null when there was none.
    const HostCall* Registration() const;
    // The registration's visual handler; null without a registration or when its record does not
    // reach the handler's field.
    VisualHandlerProc RegisteredHandler() const;

    // How the calls into the plug-in are made: directly unless set, or through a stub of the
    // caller's (one that checks the stack pointer around the call, say). Empty puts back the
    // direct call.
    using EntryCaller = std::function<ResultCode(PluginMainProc, FourCharCode, void*)>;
    using HandlerCaller =
        std::function<ResultCode(VisualHandlerProc, FourCharCode, void*, void* instance)>;
    void SetCallers(EntryCaller entry, HandlerCaller handler) {
        entryCaller_ = std::move(entry);
        handlerCaller_ = std::move(handler);
    }

    // The handler that the handler's messages go to; none until the caller names one.
    void UseHandler(VisualHandlerProc handler) { handler_ = handler; }
    VisualHandlerProc Handler() const { return handler_; }
    // A message to the handler for `instance`; `detail` describes the record for the observer.
    ResultCode SendToHandler(void* instance, FourCharCode code, void* record = nullptr,
                             const char* detail = "");
    // The handler's "init" with `info` as given (FillInitInfo makes one as the host does), or with
    // a fresh one of the host's when null: the new instance, or null, with the answer in
    // `answer`.
    void* CreateInstance(ResultCode* answer = nullptr, VisualInitInfo* info = nullptr);

private:
    static ResultCode JUKORA_CALL HostProcedure(uint32_t hostCookie, FourCharCode code,
                                                HostMessageHeader* message);
    ResultCode CallEntry(FourCharCode code, void* record);
    ResultCode Receive(uint32_t hostCookie, FourCharCode code, const HostMessageHeader* message);

    HostObserver* observer_;
    win32::UniqueModule module_;
    uint32_t moduleSize_ = 0;
    PluginMainProc entry_ = nullptr;
    uint32_t cookie_;
    uint8_t unreadFill_ = 0x5A;
    bool inEntryInit_ = false;
    ResultCode hostAnswer_ = ResultOk;
    CRITICAL_SECTION receiving_;  // one call of the host procedure at a time
    std::vector<HostCall> entryInitCalls_;
    VisualHandlerProc handler_ = nullptr;
    EntryCaller entryCaller_;
    HandlerCaller handlerCaller_;
};

}  // namespace plugin_host
