/*
 * Takes a snapshot of what a plug-in can change in its host's process and thread, words the
 * differences between two snapshots, and undoes them. ReadProcessState fills a snapshot,
 * ProcessChanges turns a pair of them into sentences, and PutBack takes the same pair and restores
 * from the earlier one. Thread priority, apartment, thread error mode and message queue belong to
 * the calling thread, so these three have to run on the same thread. Written output is followed
 * apart from that: MarkOutputs notes how long the two files are, and OutputWritten reads back what
 * lies between two such marks.
 */
#include "process_state.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cwchar>
#include <tuple>

#include "text_format/text_format.h"
#include "win32/unique_handle.h"
#include "win32/utf8.h"

namespace hostsim {

using text_format::Grouped;
using text_format::Hex;
using text_format::Quoted;

namespace {

// APTTYPEQUALIFIER_IMPLICIT_MTA of the system's COM headers.
constexpr int ImplicitMultiThreaded = 1;
using GetApartmentTypeProc = HRESULT(WINAPI*)(int* type, int* qualifier);
using UninitializeProc = void(WINAPI*)();

// COM of this process, when it is loaded at all: a thread can have an apartment only then.
HMODULE ComModule() {
    // GetModuleHandleW neither loads a DLL nor adds a reference to it, so looking for COM does not
    // change the process that is being measured. Newer Windows keeps these functions in
    // combase.dll; ole32.dll serves where that is not loaded.
    if (const HMODULE combase = GetModuleHandleW(L"combase.dll")) return combase;
    return GetModuleHandleW(L"ole32.dll");
}

// Null both when COM is not loaded and when its DLL lacks the function, so callers test the
// pointer before each use. `Proc` has to match the real signature and calling convention, as
// nothing checks the cast.
template <typename Proc>
Proc ComFunction(const char* name) {
    const HMODULE com = ComModule();
    return com ? reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(com, name)))
               : nullptr;
}

// The thread's own apartment: -1 for none, and none either for the multi-threaded apartment it
// is in only because another thread of the process entered it.
std::pair<int, int> Apartment() {
    const auto getType = ComFunction<GetApartmentTypeProc>("CoGetApartmentType");
    int type = -1;
    int qualifier = 0;
    // The call fails for a thread without an apartment. An implicit multi-threaded apartment has
    // to count as none too: CoUninitialize on this thread would not end it, and the loop in
    // PutBack would run on to its limit.
    if (!getType || FAILED(getType(&type, &qualifier)) || qualifier == ImplicitMultiThreaded)
        return {-1, 0};
    return {type, qualifier};
}

std::string PriorityName(int priority) {
    switch (priority) {
        case THREAD_PRIORITY_IDLE:
            return "idle (-15)";
        case THREAD_PRIORITY_LOWEST:
            return "lowest (-2)";
        case THREAD_PRIORITY_BELOW_NORMAL:
            return "below normal (-1)";
        case THREAD_PRIORITY_NORMAL:
            return "normal (0)";
        case THREAD_PRIORITY_ABOVE_NORMAL:
            return "above normal (1)";
        case THREAD_PRIORITY_HIGHEST:
            return "highest (2)";
        case THREAD_PRIORITY_TIME_CRITICAL:
            return "time-critical (15)";
        default:
            // Reached by the in-between priorities that the real-time class allows, and by the
            // error value of GetThreadPriority.
            return std::to_string(priority);
    }
}

std::string PriorityClassName(DWORD priorityClass) {
    const std::string value = " (" + Hex(priorityClass, 4) + ")";
    switch (priorityClass) {
        case IDLE_PRIORITY_CLASS:
            return "idle" + value;
        case BELOW_NORMAL_PRIORITY_CLASS:
            return "below normal" + value;
        case NORMAL_PRIORITY_CLASS:
            return "normal" + value;
        case ABOVE_NORMAL_PRIORITY_CLASS:
            return "above normal" + value;
        case HIGH_PRIORITY_CLASS:
            return "high" + value;
        case REALTIME_PRIORITY_CLASS:
            return "real-time" + value;
        default:
            // A value of no known class, such as the 0 of a failed GetPriorityClass, is told as
            // its number alone.
            return Hex(priorityClass, 4);
    }
}

// "0x8003 (SEM_FAILCRITICALERRORS, SEM_NOGPFAULTERRORBOX, SEM_NOOPENFILEERRORBOX)"
std::string ErrorModeText(DWORD mode) {
    struct Bit {
        DWORD bit;
        const char* name;
    };
    // In ascending order of the bits, which is the order of the names in the text: 0x8003 is
    // 0x8000 + 0x0002 + 0x0001 and gives three names, the one for 0x8000 last.
    const Bit bits[] = {{SEM_FAILCRITICALERRORS, "SEM_FAILCRITICALERRORS"},
                        {SEM_NOGPFAULTERRORBOX, "SEM_NOGPFAULTERRORBOX"},
                        {SEM_NOALIGNMENTFAULTEXCEPT, "SEM_NOALIGNMENTFAULTEXCEPT"},
                        {SEM_NOOPENFILEERRORBOX, "SEM_NOOPENFILEERRORBOX"}};
    std::vector<std::string> names;
    for (const Bit& bit : bits)
        if (mode & bit.bit) names.push_back(bit.name);
    // Bits without a name in the table show only in the number; a mode of 0 reads "(none)".
    return Hex(mode, 4) + " (" + (names.empty() ? "none" : text_format::Joined(names)) + ")";
}

std::string Utf8Quoted(const std::wstring& text) {
    constexpr size_t Longest = 80;
    // The limit counts UTF-16 units before the conversion, so that a long value such as PATH does
    // not swamp the message. The dots come after the quoted text and so cannot be taken for part
    // of the value.
    return Quoted(win32::Utf8(text.substr(0, Longest))) + (text.size() > Longest ? "..." : "");
}

// "WM_QUIT" for the messages that a plug-in plausibly leaves, else the number.
std::string MessageName(UINT message) {
    switch (message) {
        case WM_QUIT:
            return "WM_QUIT";
        case WM_CLOSE:
            return "WM_CLOSE";
        case WM_DESTROY:
            return "WM_DESTROY";
        case WM_TIMER:
            return "WM_TIMER";
        case WM_PAINT:
            return "WM_PAINT";
        case WM_COMMAND:
            return "WM_COMMAND";
        default:
            return Hex(message, 4);
    }
}

// Walks both lists side by side, as in a merge, which works only because ReadProcessState sorts
// them by name. From A=1, B=2 to B=3, C=4 it tells that A was removed, B changed and C set.
std::string EnvironmentChanges(const ProcessState& before, const ProcessState& after) {
    std::vector<std::string> changes;
    auto old = before.environment.begin();
    auto now = after.environment.begin();
    const auto name = [](const std::wstring& text) { return win32::Utf8(text); };
    while (old != before.environment.end() || now != after.environment.end()) {
        // The tests for the end come first, so neither iterator is read past its list. A name that
        // is smaller on the old side cannot come later on the new one, so it is gone; the next
        // branch is the mirror image, for a name that is new.
        if (now == after.environment.end() ||
            (old != before.environment.end() && old->first < now->first)) {
            changes.push_back("removed the environment variable " + name(old->first) + " (it was " +
                              Utf8Quoted(old->second) + ")");
            ++old;
        } else if (old == before.environment.end() || now->first < old->first) {
            changes.push_back("set the environment variable " + name(now->first) + " to " +
                              Utf8Quoted(now->second));
            ++now;
        } else {
            // The same name on both sides: both iterators advance, and only a different value is
            // worth a sentence.
            if (old->second != now->second)
                changes.push_back("changed the environment variable " + name(now->first) +
                                  " from " + Utf8Quoted(old->second) + " to " +
                                  Utf8Quoted(now->second));
            ++old;
            ++now;
        }
    }
    constexpr size_t Told = 3;
    if (changes.size() > Told) {
        // Taken before the resize, which drops the rest: five changes become the first three and
        // "and 2 more".
        const size_t more = changes.size() - Told;
        changes.resize(Told);
        changes.push_back("and " + std::to_string(more) + " more");
    }
    return text_format::Joined(changes);
}

// Whether `line` is one of Wine's own ("0024:fixme:ole:CoGetApartmentType ..."), which Wine
// writes on standard error of every process it runs.
bool IsWineLine(const std::string& line) {
    size_t at = 0;
    while (at < line.size() && std::isxdigit(static_cast<unsigned char>(line[at]))) ++at;
    // At least one hexadecimal digit and then a colon. The test of `at` against the size also
    // keeps at + 1 within the string, where compare() would otherwise throw.
    if (at == 0 || at >= line.size() || line[at] != ':') return false;
    for (const char* channel : {"fixme:", "err:", "warn:", "trace:"})
        if (line.compare(at + 1, std::char_traits<char>::length(channel), channel) == 0)
            return true;
    return false;
}

// "\"hello\\n\"": the start of what was written, as a C string.
std::string Escaped(const std::string& bytes) {
    // Counts bytes of the input, not of the escaped text, which can be up to four times as long.
    constexpr size_t Longest = 48;
    std::string text = "\"";
    for (size_t i = 0; i < bytes.size() && i < Longest; ++i) {
        // With a signed char, a byte such as 0xE9 would be negative and print as FFFFFFE9 below.
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\n')
            text += "\\n";
        else if (c == '\r')
            text += "\\r";
        else if (c == '\t')
            text += "\\t";
        else if (c == '"' || c == '\\')
            text += std::string("\\") + static_cast<char>(c);
        else if (c < 0x20 || c >= 0x7F) {
            // Bytes outside printable ASCII are written as "\xE9": four characters and the
            // terminator. UTF-8 text is escaped byte by byte, so the cut at `Longest` cannot leave
            // half a character behind.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            text += escape;
        } else {
            text += static_cast<char>(c);
        }
    }
    return text + (bytes.size() > Longest ? "\"..." : "\"");
}

// The size of the file behind a standard stream, or -1 when there is no handle or it is a console
// or a pipe, which have no size to compare. Only writes that make the file longer show up between
// two marks.
int64_t MarkOf(DWORD stream) {
    const HANDLE handle = GetStdHandle(stream);
    LARGE_INTEGER size{};
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
        GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size))
        return -1;
    return size.QuadPart;
}

// What was written to `stream` from `from` to `to`: "27 bytes to standard output (\"...\")".
std::string WrittenTo(DWORD stream, const char* name, int64_t from, int64_t to) {
    // Covers a stream that was no file at either mark (-1) as well as one that did not grow.
    if (from < 0 || to <= from) return {};
    constexpr int64_t MostRead = 64 * 1024;
    std::string bytes;
    // A second handle to the same file has a file pointer of its own, so seeking and reading here
    // do not move the place where the stream writes next. The sharing flags have to allow for the
    // writing handle, which is still open.
    const win32::UniqueHandle reader(
        ReOpenFile(GetStdHandle(stream), GENERIC_READ,
                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0));
    bool read = false;
    // ReOpenFile reports failure with INVALID_HANDLE_VALUE, not with null, hence both tests.
    if (reader && reader.get() != INVALID_HANDLE_VALUE) {
        LARGE_INTEGER at{};
        at.QuadPart = from;
        bytes.resize(static_cast<size_t>(std::min(to - from, MostRead)));
        DWORD got = 0;
        read =
            SetFilePointerEx(reader.get(), at, nullptr, FILE_BEGIN) &&
            ReadFile(reader.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
        // A read may bring less than was asked for; without this the rest would stay as zero bytes
        // and be counted.
        bytes.resize(read ? got : 0);
    }
    // The text could not be read back, so only the growth is told, and lines of Wine's are in that
    // number.
    if (!read) return Grouped(static_cast<uint64_t>(to - from)) + " bytes to " + name;
    // Wine's own lines out; what is left is the plug-in's.
    std::string kept;
    // Line by line, each with its newline; a last line without one runs to the end of the buffer.
    for (size_t start = 0; start < bytes.size();) {
        size_t end = bytes.find('\n', start);
        end = end == std::string::npos ? bytes.size() : end + 1;
        const std::string line = bytes.substr(start, end - start);
        if (!IsWineLine(line)) kept += line;
        start = end;
    }
    if (kept.empty()) return {};
    // What lies beyond the part that was read is counted unfiltered. With 100,000 bytes written
    // and 36 of Wine's in the first 65,536, that is 65,500 + 34,464 = 99,964.
    const uint64_t count = static_cast<uint64_t>(kept.size()) +
                           static_cast<uint64_t>(std::max<int64_t>(0, to - from - MostRead));
    return Grouped(count) + (count == 1 ? " byte to " : " bytes to ") + name + " (" +
           Escaped(kept) + ")";
}

}  // namespace

// The numbers are those of APTTYPE, written out so that no COM header is needed; -1 is this
// program's own "none". The names carry their article because ProcessChanges sets them in the
// middle of a sentence.
std::string ApartmentName(int type) {
    switch (type) {
        case -1:
            return "none";
        case 0:
            return "a single-threaded COM apartment";
        case 1:
            return "the multi-threaded COM apartment";
        case 2:
            return "the neutral COM apartment";
        case MainSingleThreadedApartment:
            return "the main single-threaded COM apartment";
        default:
            return "COM apartment " + std::to_string(type);
    }
}

// Each successful CoInitialize needs a CoUninitialize of its own, hence the count. Does nothing
// when COM is not loaded or `times` is not positive.
void LeaveApartment(long times) {
    const auto uninitialize = ComFunction<UninitializeProc>("CoUninitialize");
    for (long left = 0; uninitialize && left < times; ++left) uninitialize();
}

// 0 stands for no filter, which leaves a crash to the system's default handling. Handing the
// returned value back in restores the earlier filter.
uintptr_t SwapExceptionFilter(uintptr_t filter) {
    return reinterpret_cast<uintptr_t>(
        SetUnhandledExceptionFilter(reinterpret_cast<LPTOP_LEVEL_EXCEPTION_FILTER>(filter)));
}

ProcessState ReadProcessState() {
    ProcessState state;
    wchar_t folder[MAX_PATH * 2] = {};
    GetCurrentDirectoryW(static_cast<DWORD>(std::size(folder)), folder);
    state.folder = folder;
    if (wchar_t* block = GetEnvironmentStringsW()) {
        // The block is a run of null-terminated strings closed by an empty one; the + 1 steps over
        // each terminator.
        for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
            // A per-drive entry such as "=C:=C:\work" would be split at its first character into
            // an empty name, and a change of folder would be told a second time as one of the
            // environment.
            if (entry[0] == L'=') continue;
            const wchar_t* equals = wcschr(entry, L'=');
            if (!equals) continue;
            state.environment.emplace_back(std::wstring(entry, equals), std::wstring(equals + 1));
        }
        FreeEnvironmentStringsW(block);
    }
    // EnvironmentChanges needs this order, and with it the lists compare equal whatever order the
    // block had.
    std::sort(state.environment.begin(), state.environment.end());
    state.threadPriority = GetThreadPriority(GetCurrentThread());
    state.priorityClass = GetPriorityClass(GetCurrentProcess());
    std::tie(state.apartment, state.apartmentQualifier) = Apartment();
    state.errorMode = GetErrorMode();
    state.threadErrorMode = GetThreadErrorMode();
    // Windows has no call that only reads the filter, so it is taken out and put straight back.
    // The process has none between the two calls, so nothing else belongs there.
    const uintptr_t filter = SwapExceptionFilter(0);
    SwapExceptionFilter(filter);
    state.exceptionFilter = filter;
    MSG message;
    // PM_NOREMOVE leaves the message in the queue: a reading must not alter what it reads.
    state.quitWaiting = PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
    // Messages for the thread itself: those of no window, timers aside.
    state.messageWaiting = PeekMessageW(&message, reinterpret_cast<HWND>(-1), 0, 0,
                                        PM_NOREMOVE | (QS_POSTMESSAGE << 16)) != FALSE &&
                           message.message != WM_QUIT;
    // Stays 0 when nothing waits, since `message` may still hold the WM_QUIT of the peek above.
    if (state.messageWaiting) state.message = message.message;
    return state;
}

// At most one entry for each kind, in a fixed order; two equal snapshots give an empty list.
// Waiting messages are compared one way only, so one that has left the queue is no change.
std::vector<ProcessChange> ProcessChanges(const ProcessState& before, const ProcessState& after,
                                          const std::function<std::string(uintptr_t)>& locate) {
    std::vector<ProcessChange> changes;
    const auto add = [&](ProcessChange::Kind kind, std::string what) {
        changes.push_back({kind, std::move(what)});
    };
    if (after.folder != before.folder)
        add(ProcessChange::Folder, "changed the current folder from " + Utf8Quoted(before.folder) +
                                       " to " + Utf8Quoted(after.folder));
    if (after.environment != before.environment)
        add(ProcessChange::Environment, EnvironmentChanges(before, after));
    if (after.threadPriority != before.threadPriority)
        add(ProcessChange::ThreadPriority, "changed the priority of the host's thread from " +
                                               PriorityName(before.threadPriority) + " to " +
                                               PriorityName(after.threadPriority));
    if (after.priorityClass != before.priorityClass)
        add(ProcessChange::PriorityClass, "changed the priority class of the process from " +
                                              PriorityClassName(before.priorityClass) + " to " +
                                              PriorityClassName(after.priorityClass));
    // Only the type counts, not the qualifier. From -1 to 0 reads "left the host's thread in a
    // single-threaded COM apartment (it was in none)".
    if (after.apartment != before.apartment)
        add(ProcessChange::Apartment,
            after.apartment == -1
                ? "took the host's thread out of " + ApartmentName(before.apartment) +
                      " (a CoUninitialize more than its CoInitialize)"
                : "left the host's thread in " + ApartmentName(after.apartment) + " (it was in " +
                      ApartmentName(before.apartment) +
                      "): a CoInitialize or CoInitializeEx without its CoUninitialize");
    if (after.errorMode != before.errorMode)
        add(ProcessChange::ErrorMode, "changed the error mode of the process from " +
                                          ErrorModeText(before.errorMode) + " to " +
                                          ErrorModeText(after.errorMode));
    if (after.threadErrorMode != before.threadErrorMode)
        add(ProcessChange::ThreadErrorMode, "changed the error mode of the host's thread from " +
                                                ErrorModeText(before.threadErrorMode) + " to " +
                                                ErrorModeText(after.threadErrorMode));
    // A filter of 0 is told as "none", so `locate` is never asked about a null address.
    if (after.exceptionFilter != before.exceptionFilter)
        add(ProcessChange::ExceptionFilter,
            "replaced the unhandled-exception filter (with " +
                (after.exceptionFilter ? locate(after.exceptionFilter) : std::string("none")) +
                "), through which the host learns of a crash");
    if (after.quitWaiting && !before.quitWaiting)
        add(ProcessChange::Quit,
            "left WM_QUIT in the host's queue (PostQuitMessage), which ends a host's message loop");
    if (after.messageWaiting && !before.messageWaiting)
        add(ProcessChange::ThreadMessage,
            "left a message " + MessageName(after.message) + " for the host's thread in its queue");
    return changes;
}

// Touches only what differs between the two, so `now` has to be a fresh reading: a change made
// after it goes unnoticed.
void PutBack(const ProcessState& before, const ProcessState& now) {
    if (now.folder != before.folder) SetCurrentDirectoryW(before.folder.c_str());
    if (now.environment != before.environment) {
        // Clearing first removes the variables that were added; the second loop brings back those
        // removed or changed. The per-drive entries are in neither list and stay as they are.
        for (const auto& [name, value] : now.environment)
            SetEnvironmentVariableW(name.c_str(), nullptr);
        for (const auto& [name, value] : before.environment)
            SetEnvironmentVariableW(name.c_str(), value.c_str());
    }
    if (now.threadPriority != before.threadPriority)
        SetThreadPriority(GetCurrentThread(), before.threadPriority);
    if (now.priorityClass != before.priorityClass)
        SetPriorityClass(GetCurrentProcess(), before.priorityClass);
    // Only for a thread that had no apartment before. One that had is left alone, so the host's
    // own CoInitialize is not undone.
    if (now.apartment != before.apartment && before.apartment == -1) {
        // Every CoInitialize that was not undone, undone.
        const auto uninitialize = ComFunction<UninitializeProc>("CoUninitialize");
        // The number of calls to undo is not known, so the apartment is read again after each one.
        // The limit ends the loop should the apartment never go.
        for (int times = 0; uninitialize && times < 100000 && Apartment().first != -1; ++times)
            uninitialize();
    }
    if (now.errorMode != before.errorMode) SetErrorMode(before.errorMode);
    if (now.threadErrorMode != before.threadErrorMode)
        SetThreadErrorMode(before.threadErrorMode, nullptr);
    if (now.exceptionFilter != before.exceptionFilter) SwapExceptionFilter(before.exceptionFilter);
    MSG message;
    // A WM_QUIT that already waited at the first reading is the host's own and stays.
    if (now.quitWaiting && !before.quitWaiting)
        PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    // Empties the queue of the thread's own messages, which held none at the first reading. The
    // limit keeps a thread that goes on posting from holding the loop forever.
    if (now.messageWaiting && !before.messageWaiting)
        for (int taken = 0; taken < 10000 && PeekMessageW(&message, reinterpret_cast<HWND>(-1), 0,
                                                          0, PM_REMOVE | (QS_POSTMESSAGE << 16));
             ++taken) {}
}

// Without the flush, text that the host printed earlier could reach the file after the mark and be
// counted as the plug-in's.
OutputMarks MarkOutputs() {
    std::fflush(stdout);
    std::fflush(stderr);
    return {MarkOf(STD_OUTPUT_HANDLE), MarkOf(STD_ERROR_HANDLE)};
}

// Both streams go into one sentence, "wrote ... to standard output (...) and ... to standard error
// (...)", and a stream with nothing to tell is left out of it.
std::string OutputWritten(const OutputMarks& before, const OutputMarks& after) {
    std::vector<std::string> written;
    if (std::string out =
            WrittenTo(STD_OUTPUT_HANDLE, "standard output", before.output, after.output);
        !out.empty())
        written.push_back(std::move(out));
    if (std::string err =
            WrittenTo(STD_ERROR_HANDLE, "standard error", before.errors, after.errors);
        !err.empty())
        written.push_back(std::move(err));
    if (written.empty()) return {};
    return "wrote " + text_format::Joined(written, " and ");
}

}  // namespace hostsim
