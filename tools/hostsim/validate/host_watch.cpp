/*
 * Finds what a plug-in did to the host's windows, thread, process and output by comparing readings
 * taken before and after, words each difference as a finding and hands the readings to PutBack, so
 * that later comparisons start afresh. BeginCheck and EndCheck enclose a check, and Calling and
 * Answered enclose each message in it. In an own run, between BeginOwnRun and EndOwnRun, every
 * message gets full readings; otherwise only windows that the calls noted by HostImports point to
 * are read after a message, and the rest waits for EndCheck.
 */
#include "host_watch.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "check_table.h"
#include "text_format/text_format.h"

namespace hostsim {

using text_format::Grouped;
using text_format::Hex;
using text_format::Joined;
using text_format::Quoted;

namespace {

// The functions of the plug-in's imports that make each kind of change to a window, for naming
// the one it used; and the parts of a reading that show what each of them changes.
struct WindowFunction {
    // A row joins one function with one kind of change, so a function that can make several has
    // several rows: SetWindowPos stands once for visibility and once for place.
    const char* function;
    WindowChange::Kind kind;
    // Handed to ReadWindowState to limit what is read; 0 asks for no reading of its own.
    unsigned parts;
};

// clang-format off
const WindowFunction windowFunctions[] = {
    {"SetWindowLongA", WindowChange::Procedure, WindowFields},
    {"SetWindowLongW", WindowChange::Procedure, WindowFields},
    {"SetWindowLongA", WindowChange::Style, WindowFields},
    {"SetWindowLongW", WindowChange::Style, WindowFields},
    {"SetWindowLongA", WindowChange::ExStyle, WindowFields},
    {"SetWindowLongW", WindowChange::ExStyle, WindowFields},
    {"SetWindowLongA", WindowChange::UserData, WindowFields},
    {"SetWindowLongW", WindowChange::UserData, WindowFields},
    {"SetWindowTextA", WindowChange::Text, WindowFields},
    {"SetWindowTextW", WindowChange::Text, WindowFields},
    {"SetClassLongA", WindowChange::ClassBackground, WindowFields},
    {"SetClassLongW", WindowChange::ClassBackground, WindowFields},
    {"SetParent", WindowChange::Parent, WindowFields},
    {"ShowWindow", WindowChange::Visibility, WindowFields},
    {"ShowWindowAsync", WindowChange::Visibility, WindowFields},
    {"SetWindowPos", WindowChange::Visibility, WindowFields},
    {"SetWindowPos", WindowChange::Place, WindowFields},
    {"MoveWindow", WindowChange::Place, WindowFields},
    {"CreateWindowExA", WindowChange::Children, WindowChildren},
    {"CreateWindowExW", WindowChange::Children, WindowChildren},
    // A region to repaint is the host's business only when it comes on every frame, which an own
    // run counts: around other checks it is left for the host's loop to paint.
    {"InvalidateRect", WindowChange::Invalidated, 0},
    {"InvalidateRgn", WindowChange::Invalidated, 0},
    {"RedrawWindow", WindowChange::Invalidated, 0},
};
// clang-format on

const char* const changeKeys[] = {"procedure", "style",      "extended style", "user data",
                                  "text",      "background", "parent",         "visibility",
                                  "place",     "children",   "invalidated"};
// The keys are looked up by the number of the kind, so a kind added without a key would shift or
// overrun them. This stops the build then, as long as Invalidated remains the last kind.
static_assert(std::size(changeKeys) == WindowChange::Invalidated + 1);

// Looked up by ProcessChange's kinds and so bound to their order, with ThreadMessage last. The
// texts also serve as the keys by which Record recognises a repeated finding.
const char* const processKeys[] = {
    "folder",     "environment",       "thread priority",  "priority class", "apartment",
    "error mode", "thread error mode", "exception filter", "quit",           "thread message"};
static_assert(std::size(processKeys) == ProcessChange::ThreadMessage + 1);

// Joins the parts of the function's rows: SetWindowPos has two rows with WindowFields and gives
// WindowFields. A function without a row gives 0.
unsigned PartsOf(const char* function) {
    unsigned parts = 0;
    for (const WindowFunction& row : windowFunctions)
        if (std::strcmp(row.function, function) == 0) parts |= row.parts;
    return parts;
}

// " (SetWindowLongW)": the functions among `calls` that make a change of `kind`.
std::string ThroughWhich(const std::vector<WindowCalled>& calls, WindowChange::Kind kind) {
    // For a style change after calls of SetWindowLongW and SetWindowTextW, only SetWindowLongW has
    // a row of that kind and is named. With no match the text is empty, as when the plug-in
    // reached the function by an address outside its import table.
    std::vector<std::string> names;
    for (const WindowCalled& call : calls)
        for (const WindowFunction& row : windowFunctions)
            if (row.kind == kind && std::strcmp(row.function, call.function) == 0 &&
                std::find(names.begin(), names.end(), call.function) == names.end())
                names.push_back(call.function);
    return names.empty() ? std::string() : " (" + Joined(names) + ")";
}

// A type without a case is told by its number: WH_JOURNALPLAYBACK, which is 1, gives "type 1".
std::string HookName(int type) {
    switch (type) {
        case WH_MSGFILTER:
            return "WH_MSGFILTER";
        case WH_KEYBOARD:
            return "WH_KEYBOARD";
        case WH_GETMESSAGE:
            return "WH_GETMESSAGE";
        case WH_CALLWNDPROC:
            return "WH_CALLWNDPROC";
        case WH_CBT:
            return "WH_CBT";
        case WH_SYSMSGFILTER:
            return "WH_SYSMSGFILTER";
        case WH_MOUSE:
            return "WH_MOUSE";
        case WH_DEBUG:
            return "WH_DEBUG";
        case WH_SHELL:
            return "WH_SHELL";
        case WH_FOREGROUNDIDLE:
            return "WH_FOREGROUNDIDLE";
        case WH_CALLWNDPROCRET:
            return "WH_CALLWNDPROCRET";
        case WH_KEYBOARD_LL:
            return "WH_KEYBOARD_LL";
        case WH_MOUSE_LL:
            return "WH_MOUSE_LL";
        default:
            return "type " + std::to_string(type);
    }
}

std::string MessageText(UINT message) {
    switch (message) {
        case WM_QUIT:
            return "WM_QUIT";
        case WM_CLOSE:
            return "WM_CLOSE";
        case WM_DESTROY:
            return "WM_DESTROY";
        case WM_PAINT:
            return "WM_PAINT";
        case WM_COMMAND:
            return "WM_COMMAND";
        case WM_USER:
            return "WM_USER";
        default:
            return Hex(message, 4);
    }
}

}  // namespace

// The current filter is learned by putting 0 in its place and keeping what comes back, then
// restored at once. It has to be the host's crash recorder by now, because Answered restores this
// one after each message. The thread that constructs the object is taken for the host's.
HostWatch::HostWatch(ProbeHost& host)
    : host_(host), thread_(GetCurrentThreadId()), hostFilter_(SwapExceptionFilter(0)) {
    SwapExceptionFilter(hostFilter_);
}

HostWatch::~HostWatch() = default;

// The state read here is the baseline for the later checks, so the window should already be as the
// host wants it. The empty third field is the reading before a message, which Calling fills during
// an own run.
void HostWatch::AddWindow(HWND window) {
    windows_.push_back({window, ReadWindowState(window), {}});
}

// To be called before the window is destroyed, or the next comparison would read a window that is
// gone.
void HostWatch::RemoveWindow(HWND window) {
    std::erase_if(windows_, [&](const Watched& watched) { return watched.window == window; });
}

// Null is ruled out first because timers and posts may come without a window.
bool HostWatch::IsHostWindow(HWND window) const {
    return window != nullptr &&
           std::any_of(windows_.begin(), windows_.end(),
                       [&](const Watched& watched) { return watched.window == window; });
}

std::string HostWatch::Locate(uintptr_t address) const { return host_.Locate(address); }

// Begins with a space so that it can be appended to a sentence as it is, and is empty outside a
// check or when the number lies beyond the table.
std::string HostWatch::InCheck() const {
    return inCheck_ && check_ < AllChecks().size() ? std::string(" in ") + AllChecks()[check_].name
                                                   : std::string();
}

// Puts a call point into words. A handler's "vrnd" gives "during" and its code while the message
// runs, and "after" the code, "between messages", once it is answered; loading reads "while
// loading the DLL". A point without a target reads "before any message", whatever `inside` says.
std::string HostWatch::During(const CallPoint& point) const {
    const auto message = [&] {
        switch (point.target) {
            case MessageTarget::Loading:
                return std::string("loading the DLL");
            case MessageTarget::Unloading:
                return std::string("unloading the DLL");
            case MessageTarget::Entry:
                return "the entry's " + Quoted(point.code);
            case MessageTarget::Handler:
                return Quoted(point.code);
            case MessageTarget::None:
                break;
        }
        return std::string();
    }();
    if (message.empty()) return "before any message";
    if (point.inside)
        return point.target == MessageTarget::Loading || point.target == MessageTarget::Unloading
                   ? "while " + message
                   : "during " + message;
    return "after " + message + ", between messages";
}

// The first wording of a finding wins and repeats are dropped. Whether it came in an own run is
// part of the comparison, so a finding from an ordinary check does not keep out the one an own run
// makes later. Outside a check the number stored is the size of the check table, which no check
// has.
void HostWatch::Record(Area area, const std::string& key, std::string what) {
    for (const Finding& finding : findings_)
        if (finding.area == area && finding.key == key && finding.ownRun == ownRun_) return;
    findings_.push_back(
        {area, key, std::move(what), ownRun_, inCheck_ ? check_ : AllChecks().size()});
}

// Findings of own runs come first, then those of other checks whose key no own run has. If "style"
// was seen in both and "text" only in a check, the list holds the own run's "style" and then
// "text".
std::vector<std::string> HostWatch::FindingsOf(Area area) const {
    std::vector<std::string> found;
    for (const Finding& finding : findings_)
        if (finding.area == area && finding.ownRun) found.push_back(finding.what);
    for (const Finding& finding : findings_) {
        if (finding.area != area || finding.ownRun) continue;
        const bool knownOwn =
            std::any_of(findings_.begin(), findings_.end(), [&](const Finding& own) {
                return own.ownRun && own.area == area && own.key == finding.key;
            });
        if (!knownOwn) found.push_back(finding.what);
    }
    return found;
}

void HostWatch::BeginCheck(size_t check) {
    check_ = check;
    inCheck_ = true;
    // Cleared so that EndCheck does not name a message of the previous check when this one sent
    // none.
    last_ = {};
    // The import table can be patched only once the DLL is loaded, so each check tries again until
    // there is a module. The patches then stay from check to check.
    if (!imports_ && host_.Module()) imports_ = std::make_unique<HostImports>(host_.Module());
    if (imports_) imports_->SetCallPoint({});
    checkStart_ = ReadProcessState();
    checkMarks_ = MarkOutputs();
}

// Destroying the HostImports puts the import table back, for which the module still has to be
// loaded; call this before the DLL goes.
void HostWatch::StopWatchingImports() { imports_.reset(); }

void HostWatch::Calling(MessageTarget target, FourCharCode code) {
    // Set before the message is sent, so that what the plug-in does inside it is labelled with it.
    if (imports_) imports_->SetCallPoint({true, target, code});
    // Full readings before each message are taken only in an own run; other checks compare with
    // the baseline.
    if (!ownRun_) return;
    for (Watched& watched : windows_) watched.before = ReadWindowState(watched.window);
    callMarks_ = MarkOutputs();
}

void HostWatch::Answered(MessageTarget target, FourCharCode code) {
    const CallPoint point{true, target, code};
    last_ = point;
    // From here on `inside` is false: what a timer, hook or thread of the plug-in does before the
    // next message is told as coming after this one.
    if (imports_) imports_->SetCallPoint({false, target, code});
    // The crash recorder first: a crash from now on is the host's to record again.
    if (const uintptr_t filter = SwapExceptionFilter(hostFilter_); filter != hostFilter_)
        Record(Area::Process, processKeys[ProcessChange::ExceptionFilter],
               "replaced the unhandled-exception filter (with " +
                   (filter ? Locate(filter) : std::string("none")) + ") " + During(point) +
                   (ownRun_ ? std::string() : InCheck()) +
                   ": through it the host learns of a crash");
    // Taken in own runs too, where the changes are found by reading the windows and the calls
    // supply the names of the functions.
    std::vector<WindowCalled> calls;
    if (imports_) calls = imports_->TakeWindowCalls();
    const std::string where = During(point) + (ownRun_ ? std::string() : InCheck());
    if (imports_) TakeActs();
    if (ownRun_)
        OwnAfterCall(point, calls);
    else if (!calls.empty())
        CompareWindows(calls, where);
}

// Tells and undoes the hooks, timers and posts that reach the host. The callers have to make sure
// that imports_ is set.
void HostWatch::TakeActs() {
    // Hooks first: they would see what the rest sends.
    for (const HookSet& hook : imports_->Hooks()) {
        // A hook on one of the plug-in's own threads is left alone; thread 0 means every thread
        // and so includes the host's.
        if (hook.thread != 0 && hook.thread != thread_) continue;
        Record(Area::Window, "hook",
               "installed a hook (" + HookName(hook.type) + ", " + hook.function + ") on " +
                   (hook.thread == 0 ? std::string("every thread's messages")
                                     : std::string("the messages of the host's thread")) +
                   " " + During(hook.when) + (ownRun_ ? std::string() : InCheck()) +
                   ", its procedure at " + Locate(hook.procedure));
        // This call comes from the tool and does not pass through the plug-in's import table, so
        // the note has to be dropped by hand, or the same hook would turn up again after the next
        // message.
        UnhookWindowsHookEx(hook.hook);
        imports_->ForgetHook(hook.hook);
    }
    for (const TimerSet& timer : imports_->Timers()) {
        // Timers without a window, or on a window the host does not watch, go on running and stay
        // listed.
        if (!IsHostWindow(timer.window)) continue;
        Record(Area::Window, "timer",
               "set a timer (id " + std::to_string(timer.id) + ", " + Grouped(timer.elapse) +
                   " ms) on the host's window " + During(timer.when) +
                   (ownRun_ ? std::string() : InCheck()));
        KillTimer(timer.window, timer.id);
        imports_->ForgetTimer(timer.window, timer.id);
    }
    for (const MessagePosted& post : imports_->TakePosts()) {
        // WM_NULL does nothing, and as a range of one it would stand for every message.
        const bool toHost = post.window ? IsHostWindow(post.window) : post.thread == thread_;
        if (!toHost || post.message == WM_NULL) continue;
        MSG message;
        const bool quit = post.message == WM_QUIT && post.window == nullptr;
        // As a window, -1 makes PeekMessageW return only messages posted to the thread itself,
        // leaving those for windows in the queue.
        const HWND filter = post.window ? post.window : reinterpret_cast<HWND>(-1);
        // Looks without removing: a post that has already been taken from the queue no longer
        // reaches the host's loop and makes no finding. The shifted QS_POSTMESSAGE limits the
        // search to posted messages.
        const bool waiting =
            quit ? PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE
                 : PeekMessageW(&message, filter, post.message, post.message,
                                PM_NOREMOVE | (QS_POSTMESSAGE << 16)) != FALSE;
        if (!waiting) continue;
        const std::string when = During(post.when) + (ownRun_ ? std::string() : InCheck());
        if (quit)
            Record(Area::Process, processKeys[ProcessChange::Quit],
                   "posted WM_QUIT to the host's thread (" + std::string(post.function) + "(" +
                       std::to_string(static_cast<int>(post.wParam)) + ")) " + when +
                       ": it ends a host's message loop");
        else
            Record(Area::Process, processKeys[ProcessChange::ThreadMessage],
                   "left a message " + MessageText(post.message) + " for " +
                       (post.window ? std::string("the host's window")
                                    : std::string("the host's thread")) +
                       " in the host's queue (" + post.function + ") " + when);
        // Removed once it is told, so that the host's loop neither ends on the WM_QUIT nor
        // dispatches the message.
        if (quit)
            PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
        else
            PeekMessageW(&message, filter, post.message, post.message,
                         PM_REMOVE | (QS_POSTMESSAGE << 16));
    }
}

void HostWatch::CheckCapture(const std::string& where, const std::vector<WindowCalled>& calls) {
    // The host holds no capture between its messages: any is the plug-in's.
    const HWND capture = GetCapture();
    if (capture == nullptr) return;
    // The function is named only when its call was seen; EndCheck passes an empty list and so gets
    // no name.
    const bool throughImport = std::any_of(
        calls.begin(), calls.end(),
        [](const WindowCalled& call) { return std::strcmp(call.function, "SetCapture") == 0; });
    Record(Area::Window, "capture",
           "took the mouse capture of the host's thread (for " +
               (IsHostWindow(capture) ? std::string("the host's window")
                                      : "a window of its own, " + WindowNamed(capture)) +
               ") " + where + (throughImport ? " (SetCapture)" : ""));
    // Given back so that the next look at the capture does not find the same one again.
    ReleaseCapture();
}

// The short comparison after a message outside an own run, guided by the calls that were noted.
// What the plug-in changed by other ways is left for EndCheck, which reads the windows in full.
void HostWatch::CompareWindows(const std::vector<WindowCalled>& calls, const std::string& where) {
    if (std::any_of(calls.begin(), calls.end(), [](const WindowCalled& call) {
            return std::strcmp(call.function, "SetCapture") == 0;
        }))
        CheckCapture(where, calls);
    for (Watched& watched : windows_) {
        unsigned parts = 0;
        // Gathers what to read for this window: SetWindowTextW on it or on a child asks for
        // WindowFields, CreateWindowExW adds WindowChildren, and InvalidateRect alone asks for
        // nothing. A class is shared between windows, so a call of SetClassLong counts whichever
        // window it named; the 12 characters compared cover both of its variants.
        for (const WindowCalled& call : calls)
            if (call.window == watched.window ||
                (call.window && IsChild(watched.window, call.window)) ||
                std::strncmp(call.function, "SetClassLong", 12) == 0)
                parts |= PartsOf(call.function);
        if (parts == 0) continue;
        const WindowState now = ReadWindowState(watched.window, parts);
        for (const WindowChange& change : WindowChanges(
                 watched.baseline, now, [&](uintptr_t address) { return Locate(address); })) {
            Record(Area::Window, changeKeys[change.kind],
                   change.what + " " + where + ThroughWhich(calls, change.kind));
        }
        // Without this the same change would be found against the baseline again after the next
        // message.
        PutBack(watched.baseline, now);
    }
}

void HostWatch::TellApartment(const std::string& when) {
    if (!imports_) return;
    const ApartmentBalance balance = imports_->Apartment();
    // Entries and exits that cancel out are not a finding.
    if (balance.entered == 0) return;
    const std::string times = std::to_string(std::labs(balance.entered)) +
                              (std::labs(balance.entered) == 1 ? " time" : " times");
    // A count of 2 reads "2 times more than CoUninitialize", a count of -1 "1 time more than it
    // entered it". The apartment is read for this text, so the text has to be made before
    // LeaveApartment is called.
    if (balance.entered > 0)
        Record(
            Area::Process, processKeys[ProcessChange::Apartment],
            "left the host's thread in " + ApartmentName(ReadProcessState().apartment) + " (" +
                Joined(std::vector<std::string>(balance.through.begin(), balance.through.end())) +
                " " + times + " more than CoUninitialize) " + when);
    else
        Record(Area::Process, processKeys[ProcessChange::Apartment],
               "left the host thread's COM apartment " + times +
                   " more than it entered it (CoUninitialize) " + when);
    // LeaveApartment gets the signed count, and only then is the count cleared; in the other order
    // it would be lost, and without clearing it would be told again.
    LeaveApartment(balance.entered);
    imports_->ForgetApartment();
}

// The main single-threaded apartment comes and goes on its own when the plug-in's imports show
// no CoInitialize or CoUninitialize of its: Wine's input method enters the host's thread into it
// when the thread's windows are activated and leaves it again later, and SetParent of a
// top-level window enters it too. That is the system's doing, and the system's the apartment
// stays. What the imports do show is told by its count.
void HostWatch::SettleApartment(ProcessState& start, ProcessState& now) const {
    // Adjusts the two readings so that ProcessChanges does not see an apartment change that is
    // told elsewhere or is not the plug-in's. It has to run between reading the state and
    // comparing.
    if (now.apartment == start.apartment) return;
    const long entered = imports_ ? imports_->Apartment().entered : 0;
    const bool systems = (start.apartment == -1 && now.apartment == MainSingleThreadedApartment) ||
                         (start.apartment == MainSingleThreadedApartment && now.apartment == -1);
    // The count shows that the plug-in is out of balance, and TellApartment words that; making
    // `now` equal to the start keeps it from being told twice.
    if (entered != 0) {
        now.apartment = start.apartment;
        now.apartmentQualifier = start.apartmentQualifier;
    } else if (systems) {
        // Here the start gives way instead, so the system's change becomes the state that later
        // comparisons expect. Other changes without a count stay different and are told by
        // ProcessChanges.
        start.apartment = now.apartment;
        start.apartmentQualifier = now.apartmentQualifier;
    }
}

// Keeps a start reading of its own beside that of the check and clears the counters, so that a
// second run does not add to the first. The findings stay.
void HostWatch::BeginOwnRun() {
    ownRun_ = true;
    runStart_ = ReadProcessState();
    firstSeen_.clear();
    ownRenders_ = 0;
    ownInvalidatingRenders_ = 0;
    invalidating_.clear();
    apartmentSeen_.clear();
}

void HostWatch::OwnAfterCall(const CallPoint& point, const std::vector<WindowCalled>& calls) {
    const std::string where = During(point);
    const auto locate = [&](uintptr_t address) { return Locate(address); };
    // Asked after each message of the run, whether or not a call of SetCapture was seen.
    CheckCapture(where, calls);
    bool invalidated = false;
    for (Watched& watched : windows_) {
        const WindowState after = ReadWindowState(watched.window);
        // `before` is the reading Calling took for this same message, so a change is blamed on the
        // message in which it happened. The two calls have to come in pairs.
        for (const WindowChange& change : WindowChanges(watched.before, after, locate)) {
            // A region to repaint is only counted here and makes no finding by itself.
            if (change.kind == WindowChange::Invalidated) {
                invalidated = true;
                for (const WindowCalled& call : calls)
                    if (PartsOf(call.function) == 0 &&
                        std::find(invalidating_.begin(), invalidating_.end(), call.function) ==
                            invalidating_.end())
                        invalidating_.push_back(call.function);
                continue;
            }
            Record(Area::Window, changeKeys[change.kind],
                   change.what + " " + where + ThroughWhich(calls, change.kind));
        }
        PutBack(watched.before, after);
    }
    // A render counts once as invalidating, even if several windows were touched. A "vrnd" sent to
    // the entry is not counted.
    if (point.target == MessageTarget::Handler && point.code == CodeVrnd) {
        ++ownRenders_;
        if (invalidated) ++ownInvalidatingRenders_;
    }
    // The thread and the process, against the start: a change counts if it is still there at
    // the end, and is named by the message after which it first showed. Messages left in the
    // queue count at once: the host's loop would take them before the end.
    ProcessState now = ReadProcessState();
    SettleApartment(runStart_, now);
    // Remembers after which message the count first left 0. Entering in one message and leaving in
    // a later one brings it back to 0, and the memory is cleared.
    if (imports_ && imports_->Apartment().entered != 0) {
        if (apartmentSeen_.empty()) apartmentSeen_ = where;
    } else {
        apartmentSeen_.clear();
    }
    std::vector<int> present;
    for (const ProcessChange& change : ProcessChanges(runStart_, now, locate)) {
        if (change.kind == ProcessChange::Quit || change.kind == ProcessChange::ThreadMessage) {
            Record(Area::Process, processKeys[change.kind], change.what + " " + where);
            continue;
        }
        present.push_back(change.kind);
        // try_emplace keeps the place already stored, so a change that lasts over many messages is
        // still named by the first.
        firstSeen_.try_emplace(change.kind, where);
    }
    // Drops changes that are gone again. A priority changed in the second message, restored in the
    // fourth and changed anew in the sixth is therefore told with the sixth.
    std::erase_if(firstSeen_, [&](const auto& seen) {
        return std::find(present.begin(), present.end(), seen.first) == present.end();
    });
    // A copy of the start that differs only in what waits in the queue. PutBack thus has only the
    // queue to deal with, and the other changes stay for EndOwnRun to judge.
    ProcessState queue = runStart_;
    queue.quitWaiting = now.quitWaiting;
    queue.messageWaiting = now.messageWaiting;
    queue.message = now.message;
    PutBack(runStart_, queue);
    if (const std::string written = OutputWritten(callMarks_, MarkOutputs()); !written.empty())
        Record(Area::Output, "output", written + " " + where);
}

void HostWatch::EndOwnRun() {
    if (!ownRun_) return;
    // Comes before the reading below, so that the surplus is already settled in what `end` shows
    // and is not told a second time as a process change.
    TellApartment((apartmentSeen_.empty() ? std::string("between messages") : apartmentSeen_) +
                  ", and the instance's \"clr \" did not put it back");
    ProcessState end = ReadProcessState();
    SettleApartment(runStart_, end);
    for (const ProcessChange& change :
         ProcessChanges(runStart_, end, [&](uintptr_t address) { return Locate(address); })) {
        // Messages in the queue were told after each answer by OwnAfterCall.
        if (change.kind == ProcessChange::Quit || change.kind == ProcessChange::ThreadMessage)
            continue;
        // A kind not remembered here showed itself only after the last answer, hence "between
        // messages".
        const auto seen = firstSeen_.find(change.kind);
        Record(Area::Process, processKeys[change.kind],
               change.what + " " + (seen != firstSeen_.end() ? seen->second : "between messages") +
                   ", and the instance's \"clr \" did not put it back");
    }
    PutBack(runStart_, end);
    // Cleared after the last Record of the run, because Record stores the flag with the finding.
    ownRun_ = false;
    // What the run did is told; the rest of the check counts from here.
    checkStart_ = ReadProcessState();
    checkMarks_ = MarkOutputs();
}

void HostWatch::EndCheck() {
    if (!inCheck_) return;
    const std::string where = During({false, last_.target, last_.code}) + InCheck();
    // Picks up what came after the last answer, from a timer, a hook or a thread of the plug-in,
    // while the calls can still be named.
    if (imports_) {
        const std::vector<WindowCalled> calls = imports_->TakeWindowCalls();
        TakeActs();
        if (!calls.empty()) CompareWindows(calls, where);
    }
    const auto locate = [&](uintptr_t address) { return Locate(address); };
    CheckCapture(where, {});
    for (Watched& watched : windows_) {
        // A full reading of each window, which also shows changes that no noted import call
        // explains. No message is named, since it is not known when they came.
        const WindowState now = ReadWindowState(watched.window, WindowFields | WindowChildren);
        for (const WindowChange& change : WindowChanges(watched.baseline, now, locate)) {
            Record(Area::Window, changeKeys[change.kind], change.what + InCheck());
        }
        PutBack(watched.baseline, now);
    }
    // Cuts off the leading space of InCheck, because TellApartment puts one before the text
    // itself.
    TellApartment(InCheck().empty() ? std::string() : InCheck().substr(1));
    ProcessState now = ReadProcessState();
    // Has to follow TellApartment, which clears the count, so that what still differs can be
    // weighed as the system's doing.
    SettleApartment(checkStart_, now);
    for (const ProcessChange& change : ProcessChanges(checkStart_, now, locate))
        Record(Area::Process, processKeys[change.kind], change.what + InCheck());
    PutBack(checkStart_, now);
    // The check's name is part of the key, so output is told for each check that wrote some, while
    // a repeated window or process change is told only for the first.
    if (const std::string written = OutputWritten(checkMarks_, MarkOutputs()); !written.empty())
        Record(Area::Output, std::string("output") + InCheck(), written + InCheck());
    // Cleared last, since InCheck and Record above still need the check.
    inCheck_ = false;
}

}  // namespace hostsim
