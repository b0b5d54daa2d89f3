// The host side of the protocol against the real tintvis.dll: loading by a UTF-8 path, loading
// again on the same host, finding the host by its cookie, how far a record is read, records where
// the caller puts them, the hooks through which a program watches and makes the calls, and a
// library left loaded when its call never came back.
#include "plugin_host/plugin_host.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "win32/program_folder.h"
#include "testing/test_helpers.h"
#include "win32/utf8.h"

namespace plugin_host {
namespace {

// What an observer saw, one line an event: "send entry init", "call rvis", ...
class EventLog : public HostObserver {
public:
    std::vector<std::string> events;
    // Copies of the calls, so a test can look at them after the host procedure has returned.
    std::vector<HostCall> calls;

    void Sending(Recipient to, FourCharCode code) override {
        events.push_back("send " + Name(to) + " " + Code(code));
    }
    void Answered(Recipient to, FourCharCode code, const char*, ResultCode answer) override {
        events.push_back("answer " + Name(to) + " " + Code(code) + " " + std::to_string(answer));
    }
    // An observer could change the answer through the reference; this one only reads it, so the
    // log shows what the host itself was about to answer.
    void Called(const HostCall& call, ResultCode& answer) override {
        events.push_back("call " + Code(call.code) + " " + std::to_string(answer));
        calls.push_back(call);
    }

private:
    static std::string Name(Recipient to) {
        return to == Recipient::Library ? "library" : to == Recipient::Entry ? "entry" : "handler";
    }
    static std::string Code(FourCharCode code) {
        // Loading the library carries no message code, so 0 is written as "-".
        if (code == 0) return "-";
        std::string text;
        // Bytes go in unchanged, highest first, so "clr " keeps its trailing space and its events
        // read "answer entry clr  0", with two spaces.
        for (int shift = 24; shift >= 0; shift -= 8) text += static_cast<char>(code >> shift);
        return text;
    }
};

std::string PluginPath() {
    return win32::Utf8(win32::PathBeside(std::wstring_view(L"tintvis.dll")));
}

// One row for HostLoad. Loading and having the entry are separate results, because a library
// without the entry still loads.
struct LoadCase {
    const char* name;
    const wchar_t* file;    // in the program's folder
    const wchar_t* copyOf;  // made as a copy of this file there first; null: as it is
    bool loads;
    bool hasEntry;
};

// The copied name mixes Latin, Japanese and Cyrillic letters, which a code page made for one
// script would not carry whole. In the watched_calls.dll row Load succeeds and Entry() is null.
const LoadCase LoadCases[] = {
    {"the plug-in", L"tintvis.dll", nullptr, true, true},
    {"a copy under a name outside ASCII", L"t\u00efntv\u00efs \u65e5\u672c \u0416.dll",
     L"tintvis.dll", true, true},
    {"a library without the entry", L"watched_calls.dll", nullptr, true, false},
    {"no file", L"no such plug-in.dll", nullptr, false, false},
};

class HostLoad : public testing::TestWithParam<LoadCase> {};

TEST_P(HostLoad, LoadsByUtf8PathAndFindsTheEntry) {
    const LoadCase& row = GetParam();
    const std::wstring path = win32::PathBeside(std::wstring_view(row.file));
    if (row.copyOf) {
        // FALSE lets the copy replace one left behind by a run that broke off.
        ASSERT_TRUE(CopyFileW(win32::PathBeside(std::wstring_view(row.copyOf)).c_str(),
                              path.c_str(), FALSE))
            << GetLastError();
    }
    {
        // The host lives in a block of its own: its destructor has to let the library go before
        // the copy is deleted below.
        Host host;
        const auto loaded = host.Load(win32::Utf8(path));
        EXPECT_EQ(static_cast<bool>(loaded), row.loads);
        if (loaded) {
            EXPECT_NE(host.Module(), nullptr);
            EXPECT_GT(host.ModuleSize(), 0u);
            EXPECT_EQ(host.Entry() != nullptr, row.hasEntry);
        } else {
            // rfind with position 0 tests for a prefix. What follows the colon is left open, as
            // the reason may differ from system to system.
            EXPECT_EQ(loaded.error().rfind("cannot load " + win32::Utf8(path) + ": ", 0), 0u)
                << loaded.error();
            EXPECT_EQ(host.Module(), nullptr);
        }
    }
    if (row.copyOf) {
        // Windows does not delete the file of a loaded DLL, so this also shows that the host's end
        // unloaded it.
        EXPECT_TRUE(DeleteFileW(path.c_str())) << GetLastError();
    }
}

INSTANTIATE_TEST_SUITE_P(Files, HostLoad, testing::ValuesIn(LoadCases), test_helpers::CaseName);

// Goes through a whole life three times on one host, in the order a player needs: load, entry
// "init", handler, instance, messages, "clr " to the instance and then to the entry, unload.
TEST(Host, LoadsRegistersAndUnloadsAgainOnOneHost) {
    Host host;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(host.Load(PluginPath()));
        ASSERT_EQ(host.SendEntryInit(), ResultOk);
        ASSERT_NE(host.Registration(), nullptr);
        // One call in every round: the list starts afresh with each entry "init" and does not pile
        // up over the rounds.
        EXPECT_EQ(host.EntryInitCalls().size(), 1u);
        EXPECT_EQ(host.Registration()->code, CodeRvis);
        EXPECT_EQ(host.Registration()->hostCookie, host.Cookie());
        const VisualHandlerProc handler = host.RegisteredHandler();
        EXPECT_TRUE(host.InModuleCode(reinterpret_cast<const void*>(handler)));
        host.UseHandler(handler);
        // Starts as something other than ResultOk, so that the success expected below can only
        // come from CreateInstance.
        ResultCode answer = ResultUnhandled;
        void* instance = host.CreateInstance(&answer);
        EXPECT_EQ(answer, ResultOk);
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(host.SendToHandler(instance, CodeVpau), ResultOk);
        EXPECT_EQ(host.SendToHandler(instance, CodeClr), ResultOk);
        EXPECT_EQ(host.SendEntry(CodeClr, nullptr), ResultOk);
        host.Unload();
        EXPECT_EQ(host.Module(), nullptr);
        EXPECT_EQ(host.Entry(), nullptr);
        EXPECT_EQ(host.Registration(), nullptr);
        EXPECT_EQ(host.Handler(), nullptr);
        // `handler` still holds the old address. It is only compared here, never called, and must
        // no longer count as code once its library is gone.
        EXPECT_FALSE(host.InModuleCode(reinterpret_cast<const void*>(handler)));
    }
}

// A library whose call never came back is forgotten but stays loaded: its thread may still return
// into its code. One let go plainly is unloaded.
TEST(Host, AbandonsALibraryLoadedAndUnloadsOneLetGo) {
    // A copy under its own name, so that GetModuleHandleW asks about this library and not about a
    // tintvis.dll loaded elsewhere in the process.
    const std::wstring copy = win32::PathBeside(std::wstring_view(L"abandoned tintvis.dll"));
    ASSERT_TRUE(CopyFileW(win32::PathBeside(std::wstring_view(L"tintvis.dll")).c_str(),
                          copy.c_str(), FALSE))
        << GetLastError();
    // The plain unload must come first. Abandoning leaves the copy loaded, so in the other order
    // the unloading round would still find it and fail.
    for (const bool abandon : {false, true}) {
        SCOPED_TRACE(abandon ? "abandoned" : "unloaded");
        Host host;
        ASSERT_TRUE(host.Load(win32::Utf8(copy)));
        ASSERT_EQ(host.SendEntryInit(), ResultOk);
        abandon ? host.Abandon() : host.Unload();
        EXPECT_EQ(host.Module(), nullptr);
        EXPECT_EQ(host.Entry(), nullptr);
        EXPECT_EQ(host.Registration(), nullptr);
        // GetModuleHandleW takes no reference, so asking does not itself keep the library loaded.
        EXPECT_EQ(GetModuleHandleW(copy.c_str()) != nullptr, abandon);
    }
    // Gives back the reference that the abandoning host kept; without this the file could not be
    // deleted on the next line.
    FreeLibrary(GetModuleHandleW(copy.c_str()));  // the test's own clearing up
    EXPECT_TRUE(DeleteFileW(copy.c_str())) << GetLastError();
}

TEST(Host, ProcedureFindsTheHostByItsCookie) {
    // Declared before the hosts and so destroyed after them: a host never outlives its observer.
    EventLog seenByFirst, seenBySecond;
    Host first(&seenByFirst), second(&seenBySecond);
    second.SetCookie(0x600DC0DE);
    const HostProc procedure = Host::Procedure();

    // The observer is told of the call although the host does not handle it and no record comes
    // with it.
    EXPECT_EQ(procedure(second.Cookie(), CodeVupd, nullptr), ResultUnhandled);
    ASSERT_EQ(seenBySecond.calls.size(), 1u);
    EXPECT_TRUE(seenByFirst.calls.empty());
    EXPECT_EQ(seenBySecond.calls[0].hostCookie, 0x600DC0DEu);
    EXPECT_FALSE(seenBySecond.calls[0].duringEntryInit);
    EXPECT_FALSE(seenBySecond.calls[0].hadRecord);

    EXPECT_EQ(procedure(first.Cookie(), CodeRvis, nullptr), ResultUnhandled);
    EXPECT_EQ(seenByFirst.calls.size(), 1u);

    // The count is shared by the whole process and other tests raise it as well, so only the
    // difference is compared. It is needed because ResultUnhandled alone looks the same whether a
    // host took the call or none did.
    const int unclaimed = UnclaimedCalls();
    EXPECT_EQ(procedure(0xBADC00C1, CodeRvis, nullptr), ResultUnhandled);
    EXPECT_EQ(UnclaimedCalls(), unclaimed + 1);
    EXPECT_EQ(seenByFirst.calls.size(), 1u);
    EXPECT_EQ(seenBySecond.calls.size(), 1u);
}

TEST(Host, ProcedureOfAHostThatIsGoneReachesNoHost) {
    uint32_t cookie = 0;
    {
        Host gone;
        // Taken while the host lives; the block then ends it, which leaves a cookie that was once
        // valid and now belongs to nobody.
        cookie = gone.Cookie();
    }
    const int unclaimed = UnclaimedCalls();
    EXPECT_EQ(Host::Procedure()(cookie, CodeRvis, nullptr), ResultUnhandled);
    EXPECT_EQ(UnclaimedCalls(), unclaimed + 1);
}

// Keeps the calls in a plain vector: calls at the same time would tear it.
class CallList : public HostObserver {
public:
    std::vector<uint32_t> codes;
    void Called(const HostCall& call, ResultCode&) override { codes.push_back(call.code); }
};

TEST(Host, TakesCallsFromManyThreadsOneAtATime) {
    constexpr int Threads = 4;
    // 4 threads with 2000 calls each make 8000 entries, enough for calls to overlap if nothing
    // kept them apart.
    constexpr int CallsEach = 2000;
    CallList list;
    Host host(&list);
    std::vector<FourCharCode> codes;
    // The last character sits in the lowest byte, so adding i to "thr0" gives "thr0" to "thr3",
    // one code for each thread.
    for (int i = 0; i < Threads; ++i)
        codes.push_back(MakeFourCharCode("thr0") + static_cast<uint32_t>(i));
    std::vector<std::thread> threads;
    for (const FourCharCode code : codes)
        threads.emplace_back([&host, code] {
            for (int call = 0; call < CallsEach; ++call)
                Host::Procedure()(host.Cookie(), code, nullptr);
        });
    // The threads use `host` by reference, so all of them must have ended before it and `list` go
    // out of scope.
    for (std::thread& thread : threads) thread.join();
    // The total shows lost or doubled calls; the count by code below shows that none was recorded
    // under another thread's code.
    ASSERT_EQ(list.codes.size(), size_t{Threads * CallsEach});
    for (const FourCharCode code : codes)
        EXPECT_EQ(std::count(list.codes.begin(), list.codes.end(), code), CallsEach);
}

struct ReachCase {
    const char* name;
    uint32_t recordSize;
    size_t copied;  // bytes of the record kept; the header always
};

// The bytes kept are the stated size held between 12, the header, and 124, the whole message: 0
// gives 12, 13 gives 13 and 4096 gives 124. The rows sit on both sides of each limit.
const ReachCase ReachCases[] = {
    {"size 0", 0, 12},
    {"shorter than the header", 11, 12},
    {"the header alone", 12, 12},
    {"one byte of registration", 13, 13},
    {"up to the handler field", 92, 92},
    {"the whole registration", 124, 124},
    {"one byte more", 125, 124},
    {"a page", 4096, 124},
};

class HostRecordReach : public testing::TestWithParam<ReachCase> {};

TEST_P(HostRecordReach, KeepsNoMoreOfTheRecordThanItsSizeSays) {
    const ReachCase& row = GetParam();
    uint8_t record[256];
    // A fill other than zero tells a copied byte from one the host left at zero.
    std::memset(record, 0xAB, sizeof record);
    // The size is only what the header claims. In the last row it says 4096 while the buffer has
    // 256 bytes, which works because the host stops at 124.
    const HostMessageHeader header{10, 5, row.recordSize};
    std::memcpy(record, &header, sizeof header);
    EventLog log;
    Host host(&log);
    Host::Procedure()(host.Cookie(), CodeRvis, reinterpret_cast<HostMessageHeader*>(record));
    ASSERT_EQ(log.calls.size(), 1u);
    const HostCall& call = log.calls[0];
    EXPECT_TRUE(call.hadRecord);
    EXPECT_EQ(call.recordAddress, record);
    // The size is passed on as the record stated it, not as the host cut it: 4096 stays 4096.
    EXPECT_EQ(call.recordSize, row.recordSize);
    const auto* kept = reinterpret_cast<const uint8_t*>(&call.message);
    // Up to `copied` the bytes must equal the record's, and behind that they must be zero. ASSERT
    // ends at the first difference, where EXPECT could print over a hundred.
    for (size_t at = 0; at < sizeof call.message; ++at)
        ASSERT_EQ(kept[at], at < row.copied ? record[at] : 0) << "byte " << at;
    // 92 bytes is the least that takes in the handler field, so the rows of 0 to 13 answer false
    // and those from 92 up answer true.
    EXPECT_EQ(ReachesHandler(call), row.recordSize >= 92);
}

INSTANTIATE_TEST_SUITE_P(Sizes, HostRecordReach, testing::ValuesIn(ReachCases),
                         test_helpers::CaseName);

// Two pages, the second of which may not be touched: a record at the end of the first shows any
// read past it as an access violation.
class GuardedPages {
public:
    // Both pages come from one allocation, so they are neighbours, and the second then loses all
    // access.
    GuardedPages() {
        base_ = static_cast<uint8_t*>(
            VirtualAlloc(nullptr, 2 * Page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        if (base_) VirtualProtect(base_ + Page, Page, PAGE_NOACCESS, &old);
    }
    ~GuardedPages() {
        // MEM_RELEASE takes a size of 0 and the base address, and frees both pages at once.
        if (base_) VirtualFree(base_, 0, MEM_RELEASE);
    }
    // A copy would free the same pages a second time.
    GuardedPages(const GuardedPages&) = delete;
    GuardedPages& operator=(const GuardedPages&) = delete;

    template <typename Record>
    Record* AtEnd() const {
        // The record's last byte is the last of the first page. It is still aligned, since both
        // the page size and sizeof(Record) are multiples of the type's alignment. Null when the
        // allocation failed, which the test asserts against.
        return base_ ? reinterpret_cast<Record*>(base_ + Page - sizeof(Record)) : nullptr;
    }

private:
    static constexpr size_t Page = 4096;
    uint8_t* base_ = nullptr;
};

TEST(Host, SendsRecordsWhereTheCallerPutsThem) {
    Host host;
    ASSERT_TRUE(host.Load(PluginPath()));
    GuardedPages entryPages, initPages;
    // The PluginInitInfo alone at the end of its page: the plug-in reads none of the host's bytes.
    auto* entryRecord = entryPages.AtEnd<PluginInitInfo>();
    auto* initInfo = initPages.AtEnd<VisualInitInfo>();
    ASSERT_NE(entryRecord, nullptr);
    ASSERT_NE(initInfo, nullptr);

    // The pages start out zeroed, so the host must fill in its cookie and procedure before the
    // record is sent.
    host.FillEntryRecord(*entryRecord);
    // The first argument is what the host will answer the registration, the second the record to
    // send in place of the host's own.
    ASSERT_EQ(host.SendEntryInit(ResultOk, entryRecord), ResultOk);
    ASSERT_NE(host.Registration(), nullptr);
    EXPECT_EQ(host.Registration()->hostCookie, host.Cookie());
    host.UseHandler(host.RegisteredHandler());
    ASSERT_NE(host.Handler(), nullptr);

    host.FillInitInfo(*initInfo);
    ResultCode answer = ResultUnhandled;
    void* instance = host.CreateInstance(&answer, initInfo);
    EXPECT_EQ(answer, ResultOk);
    ASSERT_NE(instance, nullptr);
    // Read from the caller's own record, so the plug-in was given this very address and not a
    // copy.
    EXPECT_EQ(initInfo->instanceRef, instance);
    EXPECT_EQ(host.SendToHandler(instance, CodeClr), ResultOk);
}

TEST(Host, FillsWhatTheRecordsLeaveToTheHost) {
    Host host;
    // Four different bytes, so that a cookie stored in another byte order would show.
    host.SetCookie(0x01020304);
    for (const uint8_t fill : {uint8_t{0x5A}, uint8_t{0}}) {
        host.SetUnreadFill(fill);
        const EntryRecord entry = host.MakeEntryRecord();
        // The multiplication repeats the byte in all four places: 0x5A becomes 0x5A5A5A5A.
        EXPECT_EQ(entry.info.unread[0], fill * 0x01010101u);
        EXPECT_EQ(entry.info.unread[1], fill * 0x01010101u);
        EXPECT_EQ(entry.info.hostCookie, 0x01020304u);
        EXPECT_EQ(entry.info.hostProc, Host::Procedure());
        for (const uint8_t byte : entry.hostsOwnBytes) EXPECT_EQ(byte, fill);
        const VisualInitInfo info = host.MakeInitInfo();
        EXPECT_EQ(info.unread0[0], fill * 0x01010101u);
        EXPECT_EQ(info.unread20, fill * 0x01010101u);
        EXPECT_EQ(info.hostCookie, 0x01020304u);
        // The field is a 32-bit number, and the cast compiles only where pointers are 32 bits wide
        // too.
        EXPECT_EQ(info.hostProc, reinterpret_cast<uint32_t>(Host::Procedure()));
        EXPECT_EQ(info.instanceRef, nullptr);
    }
}

TEST(Host, TellsItsObserverOfEveryMessageAndGoesThroughTheCallers) {
    EventLog log;
    Host host(&log);
    int entryCalls = 0, handlerCalls = 0;
    // The callers make the real calls themselves and return their answers, so the plug-in is
    // reached through them and the counts show how often.
    host.SetCallers(
        [&](PluginMainProc entry, FourCharCode code, void* record) {
            ++entryCalls;
            return entry(code, record);
        },
        [&](VisualHandlerProc handler, FourCharCode code, void* record, void* instance) {
            ++handlerCalls;
            return handler(code, record, instance);
        });
    ASSERT_TRUE(host.Load(PluginPath()));
    // The host answers the registration with ResultNoMemory, -108, and the plug-in passes it on.
    // The second "init" shows that the same loaded library can still register after that.
    ASSERT_EQ(host.SendEntryInit(ResultNoMemory), ResultNoMemory);
    ASSERT_EQ(host.SendEntryInit(), ResultOk);
    host.UseHandler(host.RegisteredHandler());
    void* instance = host.CreateInstance();
    ASSERT_NE(instance, nullptr);
    host.SendToHandler(instance, CodeClr);
    host.SendEntry(CodeClr, nullptr);

    // The entry's "init" answers what the host procedure answered the registration.
    const std::vector<std::string> expected = {
        "send library -",        "answer library - 0",     "send entry init",
        "call rvis -108",        "answer entry init -108", "send entry init",
        "call rvis 0",           "answer entry init 0",    "send handler init",
        "answer handler init 0", "send handler clr ",      "answer handler clr  0",
        "send entry clr ",       "answer entry clr  0",
    };
    // "call rvis" stands between "send entry init" and its answer because the plug-in calls the
    // host from inside "init".
    EXPECT_EQ(log.events, expected);
    // Two times "init" and one "clr " for the entry, one of each for the handler; loading is told
    // to the observer but goes through neither caller.
    EXPECT_EQ(entryCalls, 3);
    EXPECT_EQ(handlerCalls, 2);
}

}  // namespace
}  // namespace plugin_host
