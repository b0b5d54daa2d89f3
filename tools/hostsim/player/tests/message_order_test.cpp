// The player's order of messages, driven through a channel that records what it is sent instead
// of a plug-in: what happens to a playback against the codes that reach the handler, each in
// its place. The expected sequences are the order that message_order.h gives, written out.
#include <gtest/gtest.h>

#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "plugin/host_interface.h"
#include "tools/hostsim/player/message_order.h"

namespace {

using hostsim::MessageOrder;
using hostsim::TargetWindow;

// "vstp" for CodeVstp: the code's four characters, the most significant byte first.
std::string CodeText(FourCharCode code) {
    // For 0x76737470 the shifts 24, 16, 8 and 0 give 0x76, 0x73, 0x74 and 0x70, which read "vstp".
    // A code padded to four characters keeps its space, so the expected lists must say "clr " and
    // "von ", not "clr" and "von".
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) text += static_cast<char>((code >> shift) & 0xFF);
    return text;
}

// Keeps, in order, each code sent, "pump" for each time the window was let handle what waits,
// and "painted" where a frame's pictures were taken; and the records that came with them.
class RecordingChannel final : public hostsim::PluginChannel {
public:
    // The record is kept as a bare address, good for telling which object was passed but not for
    // reading it later. The detail is copied into a string, so it stays readable after the call
    // whoever owned the text.
    struct Sent {
        FourCharCode code;
        void* record;
        std::string detail;
        WindowInfo window;  // a copy, with "show" and "swin": the record lives only for the call
    };

    // Goes through Send so that "init" lands in both lists like the other codes. Send itself
    // answers ResultOk whatever the code, so a refusal can come from nowhere but initAnswer, which
    // a test must set before it starts the order.
    ResultCode CreateInstance() override {
        Send(CodeInit, nullptr, "");
        return initAnswer;
    }
    ResultCode Send(FourCharCode code, void* record, const char* detail) override {
        Sent one{code, record, detail, {}};
        // These two codes carry a WindowInfo, so the cast holds for them alone. With another code,
        // or a null record, the copy stays zeroed.
        if ((code == CodeShow || code == CodeSwin) && record)
            one.window = *static_cast<const WindowInfo*>(record);
        sent.push_back(one);
        log.push_back(CodeText(code));
        return ResultOk;
    }
    // Hands out the member as it is at the time of the call, so a test moves, resizes or minimises
    // the window by changing the member between two calls to the order.
    TargetWindow Window() const override { return window; }
    void Pump() override { log.push_back("pump"); }

    ResultCode initAnswer = ResultOk;
    // The handle is just a number to compare; no real window is behind it. The rectangle runs top,
    // left, bottom, right, and lies 12 in from the sides and 10 in from the top and bottom of a
    // 240 x 150 client area: 240 - 12 = 228 and 150 - 10 = 140.
    TargetWindow window{reinterpret_cast<HWND>(0x5150), {10, 12, 140, 228}, 240, 150, false};
    // Holds messages alone, while the log below also has "pump" and "painted", so the same message
    // can have different indexes in the two.
    std::vector<Sent> sent;
    std::vector<std::string> log;
};

// What happens to the playback, as the player hands it to the order.
enum class Step {
    Start,  // an instance joins: the first one, or a new build's
    Frame,
    NextSong,
    Resize,
    Minimise,  // the window goes to the taskbar, then the order hears of it
    Restore,   // and comes back
    Repaint,
    Pause,
    Resume,
    Stop,  // closed, or the build is replaced
    PlayedOut,
    Settings,   // the menu's settings
    SwitchOff,  // the menu's visualizer off
    SwitchOn,   // and on
    Event,      // a key or a click passed on
};

// One row of the table: the steps are run in order on a fresh channel and a fresh order, and the
// log is the whole sequence expected, not a part of it.
struct OrderCase {
    const char* what;
    bool refuseInit;  // the handler answers "init" with ResultNoMemory
    std::vector<Step> steps;
    std::vector<std::string> log;
};

using Codes = std::vector<std::string>;

// Flattens the parts into one list, so that a row can mix the named sequences below with codes of
// its own.
Codes Join(std::initializer_list<Codes> parts) {
    Codes joined;
    for (const Codes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

// The opening and the closing of an instance that has the window, and a frame, as they recur.
const Codes Opening = {"init", "show", "pump", "vply"};
// "painted" stands between the two codes because the pictures are to be taken once the handler has
// answered "vrnd" and before it gets "null".
const Codes OneFrame = {"vrnd", "painted", "null"};
// The window is pumped after "vstp" and before it is hidden. A row that closes while minimised
// can't use this list, as "hide" has gone out already; it spells out "vstp", "pump", "clr "
// instead.
const Codes Closing = {"vstp", "pump", "hide", "clr "};
// Playing out differs from being stopped: a pause and its end, with a pump between them, come
// before the usual closing.
const Codes EndOfPlaylist = Join({{"vpau", "pump", "vunp"}, Closing});

using enum Step;

// Steps that send nothing matter as much as those that send. In the "switched off" row the first
// SwitchOff gives "voff" and the second nothing; Frame, Repaint and Event are silent; Resize and
// Settings still give "swin" and "setp"; the first SwitchOn gives "von " and "vupd", the second
// nothing; then a frame goes out as usual. A new row must end with no live instance, since the
// test checks that after the last step.
const OrderCase OrderCases[] = {
    {"a song played to its end",
     false,
     {Start, Frame, Frame, PlayedOut},
     Join({Opening, OneFrame, OneFrame, EndOfPlaylist})},
    {"closed while playing", false, {Start, Frame, Stop}, Join({Opening, OneFrame, Closing})},
    {"the next song",
     false,
     {Start, Frame, NextSong, Frame, PlayedOut},
     Join({Opening, OneFrame, {"ctrk"}, OneFrame, EndOfPlaylist})},
    {"a new size and a repaint",
     false,
     {Start, Resize, Repaint, Frame, Stop},
     Join({Opening, {"swin", "vupd"}, OneFrame, Closing})},
    {"minimised: no frames, repaints or sizes until restored",
     false,
     {Start, Minimise, Frame, Repaint, Resize, Minimise, Restore, Frame, PlayedOut},
     Join({Opening, {"hide", "show"}, OneFrame, EndOfPlaylist})},
    {"closed while minimised: no second hide",
     false,
     {Start, Minimise, Stop},
     Join({Opening, {"hide", "vstp", "pump", "clr "}})},
    {"restored while shown: nothing", false, {Start, Restore, Stop}, Join({Opening, Closing})},
    {"started minimised: the window follows on restoring",
     false,
     {Minimise, Start, Frame, Restore, Frame, Stop},
     Join({{"init", "pump", "vply", "show"}, OneFrame, Closing})},
    {"paused and resumed, each once",
     false,
     {Start, Pause, Pause, Resume, Resume, Stop},
     Join({Opening, {"vpau", "vunp"}, Closing})},
    {"a new build takes the old one's place",
     false,
     {Start, Frame, Stop, Start, Frame, PlayedOut},
     Join({Opening, OneFrame, Closing, Opening, OneFrame, EndOfPlaylist})},
    {"a new build joins a paused playback paused",
     false,
     {Start, Pause, Stop, Start, Resume, Stop},
     Join({Opening, {"vpau"}, Closing, Opening, {"vpau", "vunp"}, Closing})},
    {"between builds: nothing",
     false,
     {Start, Stop, Frame, Repaint, Resize, Minimise, Restore, Pause, Resume, Stop, PlayedOut},
     Join({Opening, Closing})},
    {"a refused init: nothing after it",
     true,
     {Start, Frame, Resize, Minimise, Restore, Repaint, Pause, Resume, Stop, PlayedOut, Settings,
      SwitchOff, SwitchOn, Event},
     {"init"}},
    {"the menu's settings and an event",
     false,
     {Start, Settings, Frame, Event, Stop},
     Join({Opening, {"setp"}, OneFrame, {"vevt"}, Closing})},
    {"switched off: no frames, repaints or events, but the window's changes; on again a repaint",
     false,
     {Start, SwitchOff, SwitchOff, Frame, Repaint, Event, Resize, Settings, SwitchOn, SwitchOn,
      Frame, Stop},
     Join({Opening, {"voff", "swin", "setp", "von ", "vupd"}, OneFrame, Closing})},
    {"minimised while off: hidden and shown, still off",
     false,
     {Start, SwitchOff, Minimise, Restore, Frame, SwitchOn, Frame, Stop},
     Join({Opening, {"voff", "hide", "show", "von ", "vupd"}, OneFrame, Closing})},
    {"a new build joins a playback switched off switched off",
     false,
     {Start, SwitchOff, Stop, Start, Frame, SwitchOn, Frame, PlayedOut},
     Join(
         {Opening, {"voff"}, Closing, Opening, {"voff", "von ", "vupd"}, OneFrame, EndOfPlaylist})},
    {"between builds the switch is kept, not sent",
     false,
     {Start, Stop, SwitchOff, Settings, SwitchOn, Event, Stop},
     Join({Opening, Closing})},
    {"events while minimised: none",
     false,
     {Start, Minimise, Event, Restore, Event, Stop},
     Join({Opening, {"hide", "show", "vevt"}, Closing})},
};

TEST(MessageOrder, SendsTheCodesThatWhatHappensCallsFor) {
    for (const OrderCase& c : OrderCases) {
        SCOPED_TRACE(c.what);
        RecordingChannel channel;
        // Has to be set before the Start step, which is where the answer to "init" is read.
        if (c.refuseInit) channel.initAnswer = ResultNoMemory;
        MessageOrder order(channel);
        TrackRecord track{};
        StreamRecord stream{};
        PlaybackInfo playing{&track, &stream};
        RenderData data{};
        RenderInfo render{&data, 0};
        const hostsim::HostEventRecord event{WM_KEYDOWN, 'K', 0x00250001, 1234};
        for (const Step step : c.steps) {
            switch (step) {
                case Start:
                    // A refused Start doesn't end the row: the remaining steps still run, which is
                    // how the row with the refused "init" shows that none of them reaches the
                    // handler.
                    EXPECT_EQ(order.Start(playing).has_value(), !c.refuseInit);
                    break;
                case Frame:
                    // The callback writes into the same log as the channel, so its place among the
                    // codes is checked too, and a frame that is not sent must not call it.
                    order.Frame(render, "", [&] { channel.log.push_back("painted"); });
                    break;
                case NextSong:
                    order.NextSong(playing);
                    break;
                case Resize:
                    order.Resized();
                    break;
                case Minimise:
                    // Changed before the order is told, so that if it asks for the window during
                    // the call it sees the new state; restoring keeps the same sequence.
                    channel.window.minimised = true;
                    order.Minimised();
                    break;
                case Restore:
                    channel.window.minimised = false;
                    order.Restored();
                    break;
                case Repaint:
                    order.Repaint();
                    break;
                case Pause:
                    order.Pause();
                    break;
                case Resume:
                    order.Resume();
                    break;
                case Stop:
                    order.Stop();
                    break;
                case PlayedOut:
                    order.PlayedOut();
                    break;
                case Settings:
                    order.Settings();
                    break;
                case SwitchOff:
                    order.SwitchOff();
                    break;
                case SwitchOn:
                    order.SwitchOn();
                    break;
                case Event:
                    order.Event(event);
                    break;
            }
        }
        // Compares the full log, so a code too many fails as surely as one missing or out of
        // place.
        EXPECT_EQ(channel.log, c.log);
        // Each row ends in Stop or PlayedOut, or never had an instance because "init" was refused.
        EXPECT_FALSE(order.Live());
    }
}

// Runs one playback with a resize and a song change in it, then checks the record and the detail
// text of each message against a table.
TEST(MessageOrder, EachCodeCarriesItsRecordAndTheWindowAsItStandsNow) {
    RecordingChannel channel;
    MessageOrder order(channel);
    TrackRecord track{};
    StreamRecord stream{};
    // The two have equal contents on purpose: only their addresses tell whether "vply" got the
    // first and "ctrk" the second.
    PlaybackInfo first{&track, &stream}, second{&track, &stream};
    RenderData data{};
    RenderInfo render{&data, 23};
    ASSERT_TRUE(order.Start(first).has_value());
    // The insets stay as they were: 400 - 12 = 388 and 300 - 10 = 290. The order gets no size as
    // an argument, so "swin" can carry these numbers only if it asks the channel for the window
    // again.
    channel.window.rect = {10, 12, 290, 388};  // the client area is now 400 x 300
    channel.window.clientWidth = 400;
    channel.window.clientHeight = 300;
    order.Resized();
    order.NextSong(second);
    // The text for "vrnd" comes from the caller and must arrive unchanged, whereas the detail for
    // "swin" is composed by the order from the window.
    order.Frame(render, "(frame 1, stamp 23)", [] {});
    order.Stop();

    // The null beside CodeShow and CodeSwin is not compared: for these two the loop asks only that
    // some record came. Pumps are absent since they are no messages.
    const struct {
        FourCharCode code;
        void* record;
        const char* detail;
    } expected[] = {
        {CodeInit, nullptr, ""},
        {CodeShow, nullptr, "(WindowInfo)"},
        {CodeVply, &first, "(PlaybackInfo)"},
        {CodeSwin, nullptr, "(WindowInfo, client area 400 x 300, rect 10 12 290 388)"},
        {CodeCtrk, &second, "(PlaybackInfo)"},
        {CodeVrnd, &render, "(frame 1, stamp 23)"},
        {CodeNull, nullptr, ""},
        {CodeVstp, nullptr, ""},
        {CodeHide, nullptr, ""},
        {CodeClr, nullptr, ""},
    };
    // Stops the test on a mismatch, because the loop indexes the table by the channel's count and
    // the lines after it read entries 1 and 3.
    ASSERT_EQ(channel.sent.size(), std::size(expected));
    for (size_t i = 0; i < channel.sent.size(); ++i) {
        const RecordingChannel::Sent& sent = channel.sent[i];
        SCOPED_TRACE(CodeText(sent.code));
        EXPECT_EQ(sent.code, expected[i].code);
        EXPECT_EQ(sent.detail, expected[i].detail);
        // The order builds this record itself, so its address can't be foretold; the copy made
        // during the call is checked for the handle instead.
        if (sent.code == CodeShow || sent.code == CodeSwin) {
            EXPECT_NE(sent.record, nullptr);
            EXPECT_EQ(sent.window.window, channel.window.handle);
        } else {
            EXPECT_EQ(sent.record, expected[i].record);
        }
    }
    // "show" went with the rectangle that the window had then, "swin" with its new one.
    const HostRect opened = channel.sent[1].window.rect, resized = channel.sent[3].window.rect;
    // Put into vectors so that one comparison covers the four sides and a failure prints them all.
    EXPECT_EQ((std::vector<int>{opened.top, opened.left, opened.bottom, opened.right}),
              (std::vector<int>{10, 12, 140, 228}));
    EXPECT_EQ((std::vector<int>{resized.top, resized.left, resized.bottom, resized.right}),
              (std::vector<int>{10, 12, 290, 388}));
}

// "vevt" carries a copy of the event, in hostsim's own record, which the trace describes.
TEST(MessageOrder, AnEventGoesWithItsRecord) {
    // A smaller channel than RecordingChannel: it accepts every message and keeps only what comes
    // with "vevt", so the opening messages leave no trace in it.
    struct EventChannel final : hostsim::PluginChannel {
        ResultCode CreateInstance() override { return ResultOk; }
        ResultCode Send(FourCharCode code, void* record, const char* detail) override {
            if (code == CodeVevt) {
                // Copied inside the call, since the order's own record need not outlive it; the
                // checks below read the copy.
                seen = *static_cast<const hostsim::HostEventRecord*>(record);
                said = detail;
            }
            return ResultOk;
        }
        TargetWindow Window() const override { return {}; }
        void Pump() override {}
        hostsim::HostEventRecord seen{};
        std::string said;
    } channel;
    MessageOrder order(channel);
    TrackRecord track{};
    StreamRecord stream{};
    PlaybackInfo playing{&track, &stream};
    ASSERT_TRUE(order.Start(playing).has_value());
    // In a mouse message the low word of the last parameter is x and the high word y, so
    // 0x0028001E is the point 30, 40.
    order.Event({WM_LBUTTONDOWN, MK_LBUTTON, 0x0028001E, 987654});
    EXPECT_EQ(channel.seen.message, static_cast<uint32_t>(WM_LBUTTONDOWN));
    EXPECT_EQ(channel.seen.wParam, static_cast<uint32_t>(MK_LBUTTON));
    EXPECT_EQ(channel.seen.lParam, 0x0028001Eu);
    EXPECT_EQ(channel.seen.time, 987654u);
    // The message number is padded to four digits, but the two parameters are not: 0x0028001E is
    // written 0x28001E.
    EXPECT_EQ(channel.said, "(HostEventRecord, message 0x0201, 0x1, 0x28001E, time 987654)");
}

// The pause is state of the order, not of an instance: it is set with nothing to send it to, and
// is passed on when an instance starts.
TEST(MessageOrder, APauseHeldWithoutAnInstanceIsKeptForTheNextOne) {
    RecordingChannel channel;
    MessageOrder order(channel);
    TrackRecord track{};
    StreamRecord stream{};
    PlaybackInfo playing{&track, &stream};
    order.Pause();
    EXPECT_TRUE(order.Paused());
    EXPECT_TRUE(channel.log.empty());
    ASSERT_TRUE(order.Start(playing).has_value());
    EXPECT_TRUE(order.Live());
    // A pause does not stop the painting; being minimised does, as the checks below show.
    EXPECT_TRUE(order.Painting());
    // The instance is first told to play and only then paused, so "vpau" follows "vply" even
    // though the pause was held before the start.
    EXPECT_EQ(channel.log, (std::vector<std::string>{"init", "show", "pump", "vply", "vpau"}));
    // The channel's own minimised flag stays false here, so Shown() has to follow from this call
    // and not from the channel's window.
    order.Minimised();
    EXPECT_FALSE(order.Shown());
    EXPECT_FALSE(order.Painting());
    EXPECT_TRUE(order.Live());
}

// A new build's instance is made while the old one plays and joins once the old one has ended;
// an instance that stops answering is sent nothing more, not even the messages that end it; and
// where there is no instance, the next song goes to nobody.
TEST(MessageOrder, NothingGoesWhereNoInstanceAnswers) {
    TrackRecord track{};
    StreamRecord stream{};
    PlaybackInfo playing{&track, &stream};
    RenderData data{};
    RenderInfo render{&data, 0};
    const auto frame = [&](MessageOrder& order, RecordingChannel& channel) {
        order.Frame(render, "", [&] { channel.log.push_back("painted"); });
    };
    {
        SCOPED_TRACE("joined");
        RecordingChannel channel;
        MessageOrder order(channel);
        order.Pause();
        // Join takes an instance that has been made already, so the log begins at "show" with no
        // "init". The pause held from before still follows "vply", as it does with Start.
        order.Join(playing);
        EXPECT_TRUE(order.Live());
        order.Resume();
        frame(order, channel);
        order.Stop();
        EXPECT_EQ(channel.log, Join({{"show", "pump", "vply", "vpau", "vunp"}, OneFrame, Closing}));
    }
    {
        SCOPED_TRACE("lost");
        RecordingChannel channel;
        MessageOrder order(channel);
        ASSERT_TRUE(order.Start(playing).has_value());
        // From here the order must treat the handler as gone. Each call below would send something
        // to a live instance in the right state, and none may add to the log, nor may the frame's
        // callback run.
        order.Lost();
        EXPECT_FALSE(order.Live());
        EXPECT_FALSE(order.Painting());
        frame(order, channel);
        order.NextSong(playing);
        order.Resized();
        order.Repaint();
        order.Pause();
        order.Resume();
        order.Minimised();
        order.Restored();
        order.PlayedOut();
        order.Stop();
        // No closing codes either: Stop and PlayedOut send nothing once the instance is lost.
        EXPECT_EQ(channel.log, Opening);
    }
    {
        SCOPED_TRACE("refused, then the next song");
        RecordingChannel channel;
        channel.initAnswer = ResultNoMemory;
        MessageOrder order(channel);
        const auto started = order.Start(playing);
        // Must hold before the error is read, as there is an error text only where there is no
        // value.
        ASSERT_FALSE(started.has_value());
        EXPECT_EQ(started.error(),
                  "the plug-in refused to create an instance: its handler answered \"init\" with "
                  "-108 (no memory)");
        order.NextSong(playing);
        EXPECT_EQ(channel.log, Codes{"init"});
    }
    {
        SCOPED_TRACE("ended, then the next song");
        RecordingChannel channel;
        MessageOrder order(channel);
        ASSERT_TRUE(order.Start(playing).has_value());
        order.Stop();
        order.NextSong(playing);
        // Nothing follows "clr ", so a song change after the end doesn't reach the closed
        // instance.
        EXPECT_EQ(channel.log, Join({Opening, Closing}));
    }
}

}  // namespace
