// The handler, message by message: instances come and go with "init" and "clr ", every message
// gets the answer the protocol gives it, drawing stays inside the host's rectangle, and the
// handler never calls the host.
#include <algorithm>
#include <set>

#include "checks.h"
#include "picture_compare.h"
#include "plugin_probe/resource_watch.h"
#include "text_format/text_format.h"

namespace hostsim {

using text_format::Hex;
using text_format::Joined;
using text_format::Quoted;

namespace {

// Keeps the low 32 bits, which in a 32-bit build is the whole pointer. Used for text only, never
// to get back to the object.
std::string Address(const void* address) {
    return Hex(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)));
}

// One message of a run through the protocol, and the answer the protocol gives it.
struct Step {
    // Goes out as it stands except with Loud and NoRender: those go through Render, which takes no
    // code, so their rows must carry "vrnd".
    FourCharCode code;
    // Chooses the record that goes with the code, and with it the branch of SendStep. A new value
    // needs a branch there, or the message goes out without its record.
    enum Record {
        None,
        Target,
        NoTarget,
        OtherTarget,
        Playback,
        NoPlayback,
        Loud,
        NoRender
    } record;
    // Compared by CheckHandlerAnswers alone; CheckHandlerNoHostCalls sends the same rows and
    // ignores what comes back.
    ResultCode answer;
};

// Turns a row of the tables into a call of the instance. Show and Play are given the row's code,
// so "swin" travels with the same kind of record as "show", and "ctrk" with that of "vply".
ResultCode SendStep(const Instance& instance, const Step& step, HWND window, uint32_t stamp) {
    switch (step.record) {
        case Step::Target:
            return instance.Show(window, InnerRect, step.code);
        case Step::OtherTarget:
            return instance.Show(window, OtherRect, step.code);
        case Step::NoTarget:
            return instance.Show(nullptr, InnerRect, step.code);
        case Step::Playback:
            return instance.Play(true, true, step.code);
        case Step::NoPlayback:
            return instance.Play(false, false, step.code);
        // The stamp serves twice, as the time of the frame and as the number of the sample. In
        // withWindow the first "vrnd" is the third row, so with steps of 11 it gets sample 33 at
        // time 33.
        case Step::Loud:
            return instance.Render(&SampleRender(stamp), stamp);
        case Step::NoRender:
            // A "vrnd" with a null record. The tables expect 0 for it, so a handler has to test
            // the pointer before it reads any sound data.
            return instance.Render(nullptr, stamp);
        case Step::None:
            // Leaves the switch for the plain send below, which passes the code with no record.
            break;
    }
    return instance.Send(step.code);
}

// Every message of the protocol, in the order a host sends them, with a target window and then
// without one; pauses always come before their "vunp".
const Step withWindow[] = {
    {CodeShow, Step::Target, ResultOk},      {CodeVply, Step::Playback, ResultOk},
    {CodeVrnd, Step::Loud, ResultOk},        {CodeNull, Step::None, ResultOk},
    {CodeVupd, Step::None, ResultOk},        {CodeCtrk, Step::Playback, ResultOk},
    {CodeVrnd, Step::Loud, ResultOk},        {CodeVpau, Step::None, ResultOk},
    {CodeNull, Step::None, ResultOk},        {CodeVunp, Step::None, ResultOk},
    {CodeVrnd, Step::NoRender, ResultOk},    {CodeVstp, Step::None, ResultOk},
    {CodeNull, Step::None, ResultOk},        {CodeSetp, Step::None, ResultOk},
    {CodeVon, Step::None, ResultOk},         {CodeVoff, Step::None, ResultOk},
    {CodeVevt, Step::None, ResultUnhandled}, {CodeSwin, Step::OtherTarget, ResultOk},
    {CodeVupd, Step::None, ResultOk},        {CodeHide, Step::None, ResultOk},
};
// The order of the rows counts. In CheckHandlerAnswers this table follows the "hide" that ends
// withWindow, so its first "vupd" and "null" reach an instance without a target. In
// CheckHandlerNoHostCalls frames of playback come between, and those two rows still find the
// window until the "show" without one.
const Step withoutWindow[] = {
    {CodeVupd, Step::None, ResultOk},        {CodeNull, Step::None, ResultOk},
    {CodeShow, Step::NoTarget, ResultOk},    {CodeVply, Step::NoPlayback, ResultOk},
    {CodeVrnd, Step::Loud, ResultOk},        {CodeNull, Step::None, ResultOk},
    {CodeVupd, Step::None, ResultOk},        {CodeCtrk, Step::NoPlayback, ResultOk},
    {CodeVpau, Step::None, ResultOk},        {CodeNull, Step::None, ResultOk},
    {CodeVunp, Step::None, ResultOk},        {CodeVrnd, Step::NoRender, ResultOk},
    {CodeVstp, Step::None, ResultOk},        {CodeSetp, Step::None, ResultOk},
    {CodeVon, Step::None, ResultOk},         {CodeVoff, Step::None, ResultOk},
    {CodeVevt, Step::None, ResultUnhandled}, {CodeSwin, Step::NoTarget, ResultOk},
    {CodeHide, Step::None, ResultOk},
};

// Codes that the protocol does not have: near misses of its own and the extremes.
const FourCharCode unknownCodes[] = {0,
                                     0xFFFFFFFF,
                                     MakeFourCharCode("INIT"),
                                     MakeFourCharCode("Show"),
                                     MakeFourCharCode("dnrv"),  // "vrnd" backwards
                                     MakeFourCharCode("vrn "),
                                     0x636C7200,  // "clr" without its blank
                                     MakeFourCharCode("rvis"),
                                     MakeFourCharCode("vevu"),
                                     MakeFourCharCode("null") + 1};

}  // namespace

// Makes all three instances before it ends any of them. Only while all are alive must their
// references differ: once an instance is gone, its memory, and so its address, may rightly be
// given to the next.
CheckOutcome CheckHandlerInstances(CheckContext& context) {
    if (auto skip = WithoutHandler(context)) return *skip;
    std::vector<std::string> faults;
    std::vector<void*> made;
    for (int i = 0; i < 3; ++i) {
        ResultCode answer = ResultOk;
        void* ref = context.host.CreateInstance(&answer);
        // An instance counts only if "init" answered 0 and also wrote a reference. The two
        // failures have their own words, for an answer of 0 without a reference would otherwise
        // look like success.
        if (answer != ResultOk) {
            faults.push_back("\"init\" " + std::to_string(i + 1) + " answered " +
                             plugin_host::AnswerText(answer));
        } else if (!ref) {
            faults.push_back("\"init\" " + std::to_string(i + 1) +
                             " answered 0 but wrote no instance reference");
        } else {
            // Searched before the new reference is added, or it would always find itself.
            if (std::find(made.begin(), made.end(), ref) != made.end())
                faults.push_back("\"init\" " + std::to_string(i + 1) +
                                 " gave the reference of a live instance");
            made.push_back(ref);
        }
    }
    std::string refs;
    for (void* ref : made) {
        refs += (refs.empty() ? "" : ", ") + Address(ref);
        if (const ResultCode answer = context.host.Send(ref, CodeClr); answer != ResultOk)
            faults.push_back("\"clr \" of " + Address(ref) + " answered " +
                             plugin_host::AnswerText(answer));
    }
    // No instance stands behind this one, so a handler that follows its reference without testing
    // it for null fails here.
    if (const ResultCode answer = context.host.Send(nullptr, CodeClr); answer != ResultOk)
        faults.push_back("\"clr \" without an instance answered " +
                         plugin_host::AnswerText(answer));
    // With all three gone, one more "init" shows that ending the last instance did not tear down
    // something the handler needs for the next. Its address is not compared with the earlier ones,
    // since it may be one of theirs.
    ResultCode answer = ResultOk;
    if (void* again = context.host.CreateInstance(&answer))
        context.host.Send(again, CodeClr);
    else
        faults.push_back("after the \"clr \"s, " + NoInstance(answer));
    if (!faults.empty()) return Failed(Joined(faults, "; "));
    return Passed(
        "three \"init\" gave three references (" + refs +
        "); \"clr \" answered 0 for each and for no instance; \"init\" afterwards worked");
}

// Sends both tables to one and the same instance, so each message meets the state that the ones
// before it left. A wrong answer may therefore have its cause in an earlier row.
CheckOutcome CheckHandlerAnswers(CheckContext& context) {
    if (auto skip = WithoutHandler(context)) return *skip;
    ResultCode created = ResultOk;
    const Instance instance{&context, context.host.CreateInstance(&created)};
    if (!instance.ref) return Failed(NoInstance(created));
    const HWND window = context.FirstWindow().Handle();
    std::vector<std::string> faults;
    size_t sent = 0;
    uint32_t stamp = 0;
    // Goes on after a wrong answer, so one run reports them all. Each message moves the stamp on
    // by 11, whether it carries a time or not: the 20 rows of withWindow end at 220, and
    // withoutWindow begins at 231.
    const auto run = [&](const Step* steps, size_t count, const char* how) {
        for (size_t i = 0; i < count; ++i, ++sent) {
            const ResultCode answer = SendStep(instance, steps[i], window, stamp += 11);
            if (answer != steps[i].answer)
                faults.push_back(std::string(how) + ", " + Quoted(steps[i].code) + " answered " +
                                 plugin_host::AnswerText(answer) + " (the protocol's answer is " +
                                 std::to_string(steps[i].answer) + ")");
        }
    };
    run(withWindow, std::size(withWindow), "with a target window");
    run(withoutWindow, std::size(withoutWindow), "without a target window");
    if (const ResultCode answer = instance.Clear(); answer != ResultOk)
        faults.push_back("\"clr \" answered " + plugin_host::AnswerText(answer));
    if (!faults.empty()) return Failed(Joined(faults, "; "));
    // The two added are the "init" and the "clr ", which are in neither table: 20 and 19 rows make
    // 39, and the text says 41.
    return Passed(std::to_string(sent + 2) +
                  " messages, with a target window and without: each answered 0, "
                  "\"vevt\" -4 (unhandled)");
}

// Gives the instance a real window first. Without a target it could not draw, and the test that
// unknown codes draw nothing would prove nothing.
CheckOutcome CheckHandlerUnknownCodes(CheckContext& context) {
    if (auto skip = WithoutHandler(context)) return *skip;
    ResultCode created = ResultOk;
    const Instance instance{&context, context.host.CreateInstance(&created)};
    if (!instance.ref) return Failed(NoInstance(created));
    PaintWindow& window = context.FirstWindow();
    instance.Show(window.Handle(), InnerRect);
    // Filled after "show", so that whatever "show" itself painted is covered and only the unknown
    // codes can answer for a changed pixel.
    window.Fill(Background);
    std::vector<std::string> faults;
    for (const FourCharCode code : unknownCodes)
        if (const ResultCode answer = instance.Send(code); answer != ResultUnhandled)
            faults.push_back(Quoted(code) + " answered " + plugin_host::AnswerText(answer));
    // No rectangle is excepted here: a change inside the instance's own rectangle counts as well.
    if (const auto change = ChangedOutside(window.Picture(), RgbOf(Background), std::nullopt))
        faults.push_back("they drew into the window (" + std::to_string(change->pixels) +
                         " pixels changed)");
    // Comes after the picture is read, so nothing that "clr " might do to the window is blamed on
    // the unknown codes.
    instance.Clear();
    if (!faults.empty()) return Failed(Joined(faults, "; "));
    return Passed(std::to_string(std::size(unknownCodes)) +
                  " unknown codes (0, 0xFFFFFFFF, \"INIT\", \"dnrv\" and more), "
                  "each answered -4 (unhandled); nothing drawn");
}

// Goes through five stages on one instance: no target yet, a target, another rectangle, hidden,
// and a target without a window. Each stage lays a new background, plays frames and then calls
// expect. What is sent before the fill is not judged by its pixels; what is sent after it is.
CheckOutcome CheckHandlerTarget(CheckContext& context) {
    if (auto skip = WithoutHandler(context)) return *skip;
    ResultCode created = ResultOk;
    const Instance instance{&context, context.host.CreateInstance(&created)};
    if (!instance.ref) return Failed(NoInstance(created));
    PaintWindow& window = context.FirstWindow();
    uint32_t stamp = 0;
    // The stamp runs on through the stages, so time never jumps back for the instance. Divided by
    // 11 it is the number of the frame: the first stage uses samples 0 to 2, and the next begins
    // with sample 3 at stamp 33.
    const auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            instance.Render(&SampleRender(stamp / 11), stamp);
            instance.Send(CodeNull);
            stamp += 11;
        }
        // One "vupd" after the frames, so a repaint on request is held to the same rectangle as
        // the frames are.
        instance.Send(CodeVupd);
    };
    std::vector<std::string> faults;
    // The device contexts it asks for, stage by stage: only of the window the host gave.
    plugin_probe::ResourceWatch& watch = context.Watch();
    // Drops the requests noted before this check, which would otherwise count against its first
    // stage.
    watch.ForgetDcRequests();
    const auto expectContexts = [&](const char* stage) {
        for (const auto& request : watch.DcRequests()) {
            if (request.window == window.Handle()) continue;
            // A null window is reported as the screen, because GetDC and its kin give the screen's
            // device context for it. Painting there would not show in the picture of the window,
            // so only the noted requests can tell.
            faults.push_back(
                std::string(stage) + ", it took a device context of " +
                (request.window == nullptr
                     ? std::string("the screen (") + request.function + " of no window)"
                     : "a window the host did not give (" + std::string(request.function) + " of " +
                           Address(request.window) + ")"));
            // One fault for each stage is enough, since a handler that does this in one frame
            // tends to do it in all.
            break;
        }
        // Outside the loop, so it also runs after the break, and the next stage starts with an
        // empty list.
        watch.ForgetDcRequests();
    };
    // After each stage the window shows the background everywhere but in `rect`.
    const auto expect = [&](const char* stage, const std::optional<HostRect>& rect) {
        // Every stage is tested both ways: the device contexts show where the handler could have
        // drawn, the pixels where it did. What it drew inside the rectangle is not judged.
        expectContexts(stage);
        if (const auto change = ChangedOutside(window.Picture(), RgbOf(Background), rect))
            faults.push_back(
                std::string(stage) + ", " + std::to_string(change->pixels) + " pixels changed " +
                (rect ? "outside " + DescribeRect(*rect) : std::string("in the window")) +
                " (the first at x " + std::to_string(change->firstX) + ", y " +
                std::to_string(change->firstY) + ")");
    };
    window.Fill(Background);
    // Playing with frames but without a "show": the handler must keep from drawing although
    // everything but the target is there.
    instance.Play();
    frames(3);
    expect("before \"show\"", std::nullopt);
    // Filled before "show", so what "show" paints at once must also stay inside the rectangle.
    window.Fill(Background);
    instance.Show(window.Handle(), InnerRect);
    frames(5);
    expect("after \"show\"", InnerRect);
    // Wipes what was rightly drawn in the first rectangle. Whatever appears there after "swin",
    // outside the new rectangle, comes from a handler that still uses the old one.
    window.Fill(Background);
    instance.Show(window.Handle(), OtherRect, CodeSwin);
    frames(5);
    expect("after \"swin\" to another rectangle", OtherRect);
    instance.Send(CodeVpau);
    instance.Send(CodeNull);
    instance.Send(CodeVunp);
    instance.Send(CodeHide);
    // Filled only after "hide", for the picture drawn until then may stay on the window. From here
    // on not a pixel may change, not even by the "vstp" and "null" that follow the frames.
    window.Fill(Background);
    frames(5);
    instance.Send(CodeVstp);
    instance.Send(CodeNull);
    expect("after \"hide\"", std::nullopt);
    instance.Show(nullptr, InnerRect);
    window.Fill(Background);
    // The stage before ended with "vstp", so playback has to start again, or the frames would come
    // to a stopped instance and test less.
    instance.Play();
    frames(5);
    expect("after \"show\" without a window", std::nullopt);
    instance.Clear();
    if (!faults.empty()) return Failed(Joined(faults, "; "));
    return Passed("drew only inside " + DescribeRect(InnerRect) + " after \"show\" and inside " +
                  DescribeRect(OtherRect) +
                  " after \"swin\"; nothing before \"show\", after \"hide\" or with no window");
}

CheckOutcome CheckHandlerNoHostCalls(CheckContext& context) {
    // The messages: both runs through the protocol and between them frames of playback, each a
    // "vrnd" and a "null"; around those the instance's "init" and "clr ", and the "show" and
    // "vply" that start the frames.
    constexpr size_t PaintedFrames = 50;
    constexpr size_t MessagesPerFrame = 2;
    constexpr size_t MessagesAround = 4;
    if (auto skip = WithoutHandler(context)) return *skip;
    // Taken before the instance is made, so a call during the handler's own "init" counts too.
    // This counter leaves out calls made while the entry's "init" runs, where "rvis" belongs.
    const size_t before = context.host.HostCallsOutsideEntryInit();
    ResultCode created = ResultOk;
    const Instance instance{&context, context.host.CreateInstance(&created)};
    if (!instance.ref) return Failed(NoInstance(created));
    const HWND window = context.FirstWindow().Handle();
    uint32_t stamp = 0;
    for (const Step& step : withWindow) SendStep(instance, step, window, stamp += 11);
    // The table above ends with the playback stopped and the target hidden, so both are set up
    // again before the frames.
    instance.Show(window, InnerRect);
    instance.Play();
    for (size_t i = 0; i < PaintedFrames; ++i) {
        instance.Render(&SampleRender(i), stamp += 11);
        instance.Send(CodeNull);
    }
    for (const Step& step : withoutWindow) SendStep(instance, step, window, stamp += 11);
    instance.Clear();
    const size_t calls = context.host.HostCallsOutsideEntryInit() - before;
    if (calls != 0) {
        // A set, so a code called in every frame is named once, while the count in the text still
        // tells how often.
        std::set<std::string> codes;
        // The calls in question are the last ones of the list, because this check sends no "init"
        // to the entry that could add others. With 12 in the list and 2 of them new, it reads
        // places 10 and 11.
        for (size_t i = context.host.HostCalls().size() - calls;
             i < context.host.HostCalls().size(); ++i)
            codes.insert(Quoted(context.host.HostCalls()[i].code));
        std::string list;
        for (const std::string& code : codes) list += (list.empty() ? "" : ", ") + code;
        return Failed("the handler called the host procedure " + std::to_string(calls) +
                      " times (" + list + ") through the procedure its \"init\" was given");
    }
    // Comes to 143 messages: 20 and 19 rows, 100 for the frames and 4 around them. The sizes are
    // taken from the tables, so a row added there is counted here by itself.
    return Passed("no call of the host procedure over " +
                  std::to_string(std::size(withWindow) + std::size(withoutWindow) +
                                 MessagesPerFrame * PaintedFrames + MessagesAround) +
                  " messages, though \"init\" handed the handler its address");
}

}  // namespace hostsim
