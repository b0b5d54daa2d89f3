#include "plugin_thread.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace hostsim {

namespace {

// Most calls answer within this: the caller first waits on the lock's condition alone, which
// costs the system nothing to signal, and only then on an event beside its windows' messages.
constexpr DWORD QuickWaitMilliseconds = 2;

enum class CallState {
    Idle,      // no call asked for
    Asked,     // a call for the thread to make
    Answered,  // made; its outcome waits for the caller
    Ending,    // the thread is to end
};

}  // namespace

struct PluginThread::Shared {
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;
    CallState state = CallState::Idle;
    const void* function = nullptr;
    uint32_t arguments[3] = {};
    size_t count = 0;
    plugin_host::WatchedCall outcome{};
    bool signalAnswer = false;  // the caller waits on `answered` too, not on `changed` alone
    bool abandoned = false;     // the caller waits no more: the thread ends once the call returns
    HANDLE answered = nullptr;  // set when a call is answered while signalAnswer holds
    alignas(8) uint8_t recordRoom[RecordRoomSize] = {};

    ~Shared() {
        if (answered) CloseHandle(answered);
    }
};

namespace {

plugin_host::WatchedCall CallOn(const PluginThread::Shared& call) {
    const uint32_t* a = call.arguments;
    switch (call.count) {
        case 2:
            return plugin_host::CallWatched(call.function, {a[0], a[1]});
        case 3:
            return plugin_host::CallWatched(call.function, {a[0], a[1], a[2]});
        default:
            return plugin_host::CallWatched(call.function, {});
    }
}

DWORD WINAPI RunCalls(void* parameter) {
    // The thread's own share, which outlives the player's when its call hangs.
    const std::unique_ptr<std::shared_ptr<PluginThread::Shared>> owned(
        static_cast<std::shared_ptr<PluginThread::Shared>*>(parameter));
    PluginThread::Shared& shared = **owned;
    for (;;) {
        AcquireSRWLockExclusive(&shared.lock);
        while (shared.state != CallState::Asked && shared.state != CallState::Ending)
            SleepConditionVariableSRW(&shared.changed, &shared.lock, INFINITE, 0);
        const bool ending = shared.state == CallState::Ending;
        ReleaseSRWLockExclusive(&shared.lock);
        if (ending) return 0;
        const plugin_host::WatchedCall outcome = CallOn(shared);
        // What the plug-in drew, which the system may hold back in this thread's batch, reaches
        // the window before the answer does: the player takes its pictures on its own thread.
        GdiFlush();
        AcquireSRWLockExclusive(&shared.lock);
        shared.outcome = outcome;
        shared.state = CallState::Answered;
        const bool signal = shared.signalAnswer;
        const bool abandoned = shared.abandoned;
        ReleaseSRWLockExclusive(&shared.lock);
        // Woken with the lock free, so that the caller need not wait for it again.
        WakeAllConditionVariable(&shared.changed);
        if (signal) SetEvent(shared.answered);
        if (abandoned) return 0;
    }
}

// What the caller's windows are sent, and their painting, is handled while it waits: the
// plug-in may send the host's window a message and wait for it, and the window repaints. What
// the user does, and whatever is posted, waits for the answer: the player's loop takes it, not
// a wait within a step of the loop (or within a loop of the system's, as while the window is
// dragged, which would then never see the keys that steer it).
constexpr DWORD WaitWakes = QS_SENDMESSAGE | QS_PAINT;

void HandleSentAndPaint() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_SENDMESSAGE | PM_QS_PAINT))
        DispatchMessageA(&message);
}

}  // namespace

result::Result<void> PluginThread::Start() {
    if (thread_) return {};
    auto shared = std::make_shared<Shared>();
    shared->answered = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!shared->answered)
        return result::Failure("cannot make an event for the plug-in's thread (error " +
                               std::to_string(GetLastError()) + ")");
    auto* share = new std::shared_ptr<Shared>(shared);
    thread_ = CreateThread(nullptr, 0, &RunCalls, share, 0, nullptr);
    if (!thread_) {
        delete share;
        return result::Failure("cannot start the plug-in's thread (error " +
                               std::to_string(GetLastError()) + ")");
    }
    shared_ = std::move(shared);
    return {};
}

void* PluginThread::RecordRoom() { return shared_ ? shared_->recordRoom : nullptr; }

PluginThread::~PluginThread() {
    if (!thread_) return;
    if (!hung_) {
        AcquireSRWLockExclusive(&shared_->lock);
        shared_->state = CallState::Ending;
        ReleaseSRWLockExclusive(&shared_->lock);
        WakeAllConditionVariable(&shared_->changed);
        WaitForSingleObject(thread_, INFINITE);
    }
    CloseHandle(thread_);
}

std::optional<plugin_host::WatchedCall> PluginThread::Call(
    const void* function, std::initializer_list<uint32_t> arguments, double timeoutSeconds) {
    // Not within the wait of another call, where a window message handled meanwhile might ask.
    if (!thread_ || hung_ || waiting_) return std::nullopt;
    waiting_ = true;
    Shared& shared = *shared_;
    const ULONGLONG deadline =
        GetTickCount64() + static_cast<ULONGLONG>(std::ceil(std::max(timeoutSeconds, 0.0) * 1000));

    AcquireSRWLockExclusive(&shared.lock);
    shared.function = function;
    shared.count = std::min(arguments.size(), std::size(shared.arguments));
    std::copy_n(arguments.begin(), shared.count, shared.arguments);
    shared.state = CallState::Asked;
    shared.signalAnswer = false;
    ReleaseSRWLockExclusive(&shared.lock);
    WakeAllConditionVariable(&shared.changed);
    AcquireSRWLockExclusive(&shared.lock);
    const auto answered = [&] { return shared.state == CallState::Answered; };
    const auto left = [&]() -> DWORD {
        const ULONGLONG now = GetTickCount64();
        return now >= deadline ? 0 : static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 60000));
    };

    const DWORD quick = std::min(QuickWaitMilliseconds, left());
    if (!answered()) SleepConditionVariableSRW(&shared.changed, &shared.lock, quick, 0);
    while (!answered() && left() > 0) {
        // The rest of the wait, with the window's messages handled as they come.
        shared.signalAnswer = true;
        ReleaseSRWLockExclusive(&shared.lock);
        const DWORD woken =
            MsgWaitForMultipleObjects(1, &shared.answered, FALSE, left(), WaitWakes);
        if (woken == WAIT_OBJECT_0 + 1) HandleSentAndPaint();
        AcquireSRWLockExclusive(&shared.lock);
    }
    std::optional<plugin_host::WatchedCall> outcome;
    if (answered()) {
        outcome = shared.outcome;
        shared.state = CallState::Idle;
    } else {
        shared.abandoned = true;
        hung_ = true;
    }
    shared.signalAnswer = false;
    ReleaseSRWLockExclusive(&shared.lock);
    waiting_ = false;
    return outcome;
}

}  // namespace hostsim
