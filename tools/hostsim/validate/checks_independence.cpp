// Instances that share nothing: three instances each get a seeded sequence of messages of their
// own, as a host sends them, interleaved at random. After each of its messages an instance's
// answer and the picture of its window are kept; then each sequence is replayed alone to a fresh
// instance, and what it answered and drew must be the same. The first difference names the
// message at which the instance was disturbed, and the other instance's message just before it.
#include <algorithm>
#include <array>
#include <optional>

#include "checks.h"
#include "seeded_random.h"
#include "text_format/text_format.h"

namespace hostsim {

using text_format::Grouped;
using text_format::Quoted;

namespace {

constexpr size_t InstanceCount = 3;

struct Message {
    FourCharCode code;
    uint32_t choice;  // the render record of a "vrnd"; the rectangle of a "show" or "swin"
};

// A sequence as a host sends one: "show" and "vply" first; renders while playing; a pause ends
// in "vunp" or "vstp"; "hide" is followed by "show".
std::vector<Message> SequenceOf(SeededRandom& random, size_t length) {
    std::vector<Message> messages = {{CodeShow, 0}, {CodeVply, 0}};
    enum { Playing, Paused, Stopped } state = Playing;
    while (messages.size() < length) {
        const uint32_t roll = random.Below(100);
        const uint32_t choice = random.Below(64);
        FourCharCode code = CodeNull;
        if (state == Playing) {
            code = roll < 45   ? CodeVrnd
                   : roll < 65 ? CodeNull
                   : roll < 70 ? CodeVupd
                   : roll < 76 ? CodeVpau
                   : roll < 81 ? CodeVstp
                   : roll < 86 ? CodeCtrk
                   : roll < 91 ? CodeSwin
                   : roll < 95 ? CodeHide
                   : roll < 97 ? CodeSetp
                   : roll < 99 ? CodeVon
                               : CodeVoff;
        } else if (state == Paused) {
            code = roll < 40 ? CodeNull : roll < 55 ? CodeVupd : roll < 85 ? CodeVunp : CodeVstp;
        } else {
            code = roll < 40 ? CodeNull : roll < 55 ? CodeVupd : roll < 90 ? CodeVply : CodeSwin;
        }
        if (code == CodeVpau) state = Paused;
        if (code == CodeVunp || code == CodeVply) state = Playing;
        if (code == CodeVstp) state = Stopped;
        messages.push_back({code, choice});
        if (code == CodeHide && messages.size() < length) messages.push_back({CodeShow, choice});
    }
    return messages;
}

ResultCode SendMessage(const Instance& instance, const Message& message, HWND window,
                       uint32_t stamp) {
    const HostRect rect = message.choice % 2 ? OtherRect : InnerRect;
    switch (message.code) {
        case CodeShow:
        case CodeSwin:
            return instance.Show(window, message.code == CodeShow ? InnerRect : rect, message.code);
        case CodeVrnd:
            return instance.Render(&SampleRender(message.choice), stamp);
        case CodeVply:
        case CodeCtrk:
            return instance.Play(true, message.choice % 4 != 0, message.code);
        default:
            return instance.Send(message.code);
    }
}

// What an instance showed after one message: its answer, and its window's picture in short.
struct Seen {
    ResultCode answer;
    uint64_t picture;  // FNV-1a of the pixels
    bool operator==(const Seen&) const = default;
};

uint64_t PictureHash(const PaintWindow& window) {
    const imagefiles::RgbImage picture = window.Picture();
    uint64_t hash = 0xCBF29CE484222325ull;
    for (const uint8_t byte : picture.pixels) hash = (hash ^ byte) * 0x100000001B3ull;
    return hash;
}

Seen SendAndLook(const Instance& instance, const Message& message, const PaintWindow& window,
                 size_t index) {
    const ResultCode answer =
        SendMessage(instance, message, window.Handle(), static_cast<uint32_t>(index + 1) * 11);
    return {answer, PictureHash(window)};
}

}  // namespace

CheckOutcome CheckRobustIndependentInstances(CheckContext& context) {
    if (auto skip = WithoutHandler(context)) return *skip;
    SeededRandom random(context.seed ^ 0x1D1D1D1D1D1D1D1Dull);
    const size_t length = std::clamp<size_t>(context.settings.randomMessages / 200, 50, 400);
    const std::array<PaintWindow*, InstanceCount> windows = {
        &context.FirstWindow(), &context.SecondWindow(), &context.ThirdWindow()};
    std::array<std::vector<Message>, InstanceCount> sequences;
    for (auto& sequence : sequences) sequence = SequenceOf(random, length);

    // The run: the instances' messages interleaved at random.
    struct Sent {
        size_t instance;
        size_t index;  // in its sequence
    };
    std::vector<Sent> run;
    std::array<std::vector<Seen>, InstanceCount> together;
    std::array<Instance, InstanceCount> instances{};
    for (size_t k = 0; k < InstanceCount; ++k) {
        ResultCode created = ResultOk;
        instances[k] = {&context, context.host.CreateInstance(&created)};
        if (!instances[k].ref) return Failed(NoInstance(created));
        windows[k]->Fill(Background);
    }
    for (size_t left = InstanceCount * length; left > 0; --left) {
        size_t k = random.Below(InstanceCount);
        while (together[k].size() == length) k = (k + 1) % InstanceCount;
        const size_t index = together[k].size();
        together[k].push_back(SendAndLook(instances[k], sequences[k][index], *windows[k], index));
        run.push_back({k, index});
    }
    for (const Instance& instance : instances) instance.Clear();

    // Each alone, in a fresh instance; the first difference anywhere in the run is the one told.
    size_t firstAt = run.size();
    Seen aloneSeen{};
    std::string difference;
    for (size_t k = 0; k < InstanceCount; ++k) {
        ResultCode created = ResultOk;
        const Instance alone{&context, context.host.CreateInstance(&created)};
        if (!alone.ref) return Failed("for the replay alone, " + NoInstance(created));
        windows[k]->Fill(Background);
        for (size_t index = 0; index < length; ++index) {
            const Seen seen = SendAndLook(alone, sequences[k][index], *windows[k], index);
            if (seen == together[k][index]) continue;
            size_t at = 0;
            while (run[at].instance != k || run[at].index != index) ++at;
            if (at < firstAt) {
                firstAt = at;
                aloneSeen = seen;
                difference =
                    seen.answer != together[k][index].answer
                        ? "it answered " + plugin_host::AnswerText(together[k][index].answer) +
                              " where alone it answered " + plugin_host::AnswerText(seen.answer)
                        : std::string("its drawing differed from what it drew alone");
            }
            break;
        }
        alone.Clear();
    }
    const std::string seed = "seed " + std::to_string(context.seed);
    if (firstAt == run.size())
        return Passed(std::to_string(InstanceCount) + " instances in three windows, " +
                      Grouped(length) + " messages each, interleaved (" + seed +
                      "): each answered and drew as a fresh instance given its messages alone");
    const Sent& disturbed = run[firstAt];
    std::string text = "instance " + std::to_string(disturbed.instance + 1) +
                       " was disturbed at its message " + Grouped(disturbed.index + 1) + " (" +
                       Quoted(sequences[disturbed.instance][disturbed.index].code) + ", message " +
                       Grouped(firstAt + 1) + " of the run): " + difference;
    // Which message of another instance did it: the run again to fresh instances up to the
    // disturbed message, leaving out the others' messages from one on, that one further back each
    // time, until the disturbed instance answers and draws as it did alone: the last one left
    // out is the one that disturbed it (with those after it gone).
    const auto replayWithout = [&](size_t from) -> std::optional<Seen> {
        std::array<Instance, InstanceCount> fresh{};
        for (size_t k = 0; k < InstanceCount; ++k) {
            fresh[k] = {&context, context.host.CreateInstance()};
            windows[k]->Fill(Background);
        }
        std::optional<Seen> seen;
        if (std::all_of(fresh.begin(), fresh.end(), [](const Instance& i) { return i.ref; })) {
            for (size_t at = 0; at < firstAt; ++at)
                if (at < from || run[at].instance == disturbed.instance)
                    SendMessage(fresh[run[at].instance], sequences[run[at].instance][run[at].index],
                                windows[run[at].instance]->Handle(),
                                static_cast<uint32_t>(run[at].index + 1) * 11);
            seen = SendAndLook(fresh[disturbed.instance],
                               sequences[disturbed.instance][disturbed.index],
                               *windows[disturbed.instance], disturbed.index);
        }
        for (const Instance& instance : fresh)
            if (instance.ref) instance.Clear();
        return seen;
    };
    constexpr size_t MostTried = 24;
    std::optional<size_t> culprit;
    std::optional<size_t> lastOther;
    size_t tried = 0;
    for (size_t at = firstAt; at-- > 0 && tried < MostTried;) {
        if (run[at].instance == disturbed.instance) continue;
        if (!lastOther) lastOther = at;
        ++tried;
        if (replayWithout(at) == aloneSeen) {
            culprit = at;
            break;
        }
    }
    const auto describe = [&](size_t at) {
        return "instance " + std::to_string(run[at].instance + 1) + "'s " +
               Quoted(sequences[run[at].instance][run[at].index].code) + " (message " +
               Grouped(at + 1) + " of the run)";
    };
    if (culprit)
        text += ", disturbed by " + describe(*culprit);
    else if (lastOther)
        text += ", some time after " + describe(*lastOther);
    return Failed(text + "; " + seed);
}

}  // namespace hostsim
