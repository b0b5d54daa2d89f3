// The host's world as the plug-in is to leave it, watched around every call into the plug-in
// and around every check: the windows the host gives it (window_state.h), the host's thread and
// process (process_state.h), and what the plug-in's own imports show it did to them
// (host_imports.h). Whatever it changed is kept as a finding, named by what it did and when
// ("replaced the window's procedure during \"show\" in handler.answers"), and put back at once,
// so that the checks after it start from the host's world as it was and fail by their own rules,
// not by this one's consequences.
//
//   after every call   the unhandled-exception filter, the host's crash recorder, is put back if
//                      it was replaced; the windows that the plug-in's imports changed are read
//                      and put back; timers it set on them and hooks it set on the host's thread
//                      are removed, and what it posted to them or to the thread is taken out of
//                      the queue
//   after every check  the windows and the thread and process, read whole and put back; what it
//                      wrote to standard output and error is noted (a note, not a fault)
//   an own run         (BeginOwnRun to EndOwnRun, for the checks of the host's world) everything
//                      is read before and after every call, whatever the imports saw; the
//                      thread's and process's state is judged at the end against the start, a
//                      change named by the message after which it first showed
#pragma once

#include <windows.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host_imports.h"
#include "probe_host.h"
#include "process_state.h"
#include "window_state.h"

namespace hostsim {

class HostWatch final : public CallWatcher {
public:
    enum class Area { Window, Process, Output };
    struct Finding {
        Area area;
        std::string key;   // what kind of change: the same key is kept once
        std::string what;  // the whole finding, for the report
        bool ownRun;       // found in an own run rather than around another check
        size_t check;      // the check it was found in, its position in AllChecks()
    };

    // On the host's thread: the thread whose state is watched.
    explicit HostWatch(ProbeHost& host);
    ~HostWatch();
    HostWatch(const HostWatch&) = delete;
    HostWatch& operator=(const HostWatch&) = delete;

    // A window the host gives the plug-in, watched from now on as it is now; and no longer.
    void AddWindow(HWND window);
    void RemoveWindow(HWND window);

    // Around each check of the table. The plug-in's imports are watched from the first check
    // after the DLL has loaded, until StopWatchingImports (before it is let go).
    void BeginCheck(size_t check);
    void EndCheck();
    void StopWatchingImports();

    void BeginOwnRun();
    void EndOwnRun();
    // The "vrnd" of the own run so far, and those after which a window of the host's had a
    // region to repaint, with the functions the plug-in invalidated it through.
    size_t OwnRenders() const { return ownRenders_; }
    size_t OwnInvalidatingRenders() const { return ownInvalidatingRenders_; }
    const std::vector<std::string>& InvalidatingFunctions() const { return invalidating_; }

    // A finding of a check's own ("painted the host's window outside a message"); the first of
    // each key stands.
    void Record(Area area, const std::string& key, std::string what);
    const std::vector<Finding>& Findings() const { return findings_; }
    // The findings of `area`, those of an own run first, then those around other checks whose
    // key no own one has.
    std::vector<std::string> FindingsOf(Area area) const;

    // Where the host stands: "during \"show\"", "after \"show\", between messages".
    std::string During(const CallPoint& point) const;
    const CallPoint& LastAnswered() const { return last_; }
    bool IsHostWindow(HWND window) const;
    DWORD HostThread() const { return thread_; }

private:
    void Calling(MessageTarget target, FourCharCode code) override;
    void Answered(MessageTarget target, FourCharCode code) override;

    struct Watched {
        HWND window;
        WindowState baseline;  // as the host made it
        WindowState before;    // before the call, in an own run
    };
    // The timers, hooks and posts the imports saw, each removed as it is noted.
    void TakeActs();
    void CompareWindows(const std::vector<WindowCalled>& calls, const std::string& where);
    // The mouse capture is the thread's, whichever window holds it.
    void CheckCapture(const std::string& where, const std::vector<WindowCalled>& calls);
    void OwnAfterCall(const CallPoint& point, const std::vector<WindowCalled>& calls);
    std::string Locate(uintptr_t address) const;
    std::string InCheck() const;
    // The COM apartment of the host's thread: what the plug-in's imports show it entered and did
    // not leave is told once, `when`, and left as often; `start` and `now` are then made to agree
    // on what their readings need not tell again.
    void TellApartment(const std::string& when);
    void SettleApartment(ProcessState& start, ProcessState& now) const;

    ProbeHost& host_;
    DWORD thread_;
    uintptr_t hostFilter_;  // the unhandled-exception filter of the host, its crash recorder
    std::unique_ptr<HostImports> imports_;
    std::vector<Watched> windows_;
    size_t check_ = 0;
    bool inCheck_ = false;
    ProcessState checkStart_;
    OutputMarks checkMarks_;
    CallPoint last_;             // the call answered last
    std::string apartmentSeen_;  // in an own run: after which message it first stayed entered
    bool ownRun_ = false;
    ProcessState runStart_;
    std::map<int, std::string> firstSeen_;  // by ProcessChange::Kind: during which message
    OutputMarks callMarks_;
    size_t ownRenders_ = 0;
    size_t ownInvalidatingRenders_ = 0;
    std::vector<std::string> invalidating_;
    std::vector<Finding> findings_;
};

}  // namespace hostsim
