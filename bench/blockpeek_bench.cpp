// The viewer under a moving block: blockpub rewrites "VELDRIXJUKORA" every millisecond while
// blockpeek.exe is pressed 2,000 times. Prints whether it stayed up, how many groups of twelve
// lines were well formed, and the handles on the block and the viewer's mapped views from the
// first press to the last. It never fails on a figure; it says what it saw.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "viewer/info_block.h"
#include "win32/program_folder.h"
#include "win32/unique_handle.h"
#include "win32/wait_until.h"
#include "testing/viewer/viewer_testing.h"

namespace {

using viewer_driver::PressOutcome;
using viewer_driver::Viewer;
using viewer_testing::MappedViews;
using viewer_testing::ObjectHandleCount;
using win32::ChildProcess;

// Enough presses that a handle or view leaked by each one would stand out between the first
// figures and the last.
constexpr int Presses = 2000;
const char* const Texts[4] = {"first text", "second text", "third text", "fourth text"};

const char* Verdict(bool met) { return met ? "met" : "NOT met"; }

// A number line as "%i" writes it: an optional minus, then digits without leading zeros.
bool IsDecimal(const std::string& line) {
    // `at` is where the digits start. A lone "-" is only one character long, so it is not taken as
    // a sign and fails the digit test below.
    size_t at = line.size() > 1 && line[0] == '-' ? 1 : 0;
    // Turns away an empty line, leading zeros such as "007" or "-05", and "-0"; a plain "0"
    // passes.
    if (at == line.size() || (line[at] == '0' && line.size() > at + 1) || (at == 1 && line == "-0"))
        return false;
    for (; at < line.size(); ++at)
        if (line[at] < '0' || line[at] > '9') return false;
    // The longest 32-bit number is "-2147483648", 11 characters.
    return line.size() <= 11;
}

// The viewer shows text[0], text[2], text[1], text[3], then the eight numbers.
bool WellFormed(const std::vector<std::string>& lines) {
    if (lines.size() != 12) return false;
    const int order[4] = {0, 2, 1, 3};
    for (int i = 0; i < 4; ++i)
        if (lines[static_cast<size_t>(i)] != Texts[order[i]]) return false;
    for (size_t i = 4; i < 12; ++i)
        if (!IsDecimal(lines[i])) return false;
    return true;
}

// Tries to open the block until it exists or the time is up; the handle is empty after a timeout,
// which the caller must test.
win32::UniqueHandle WaitForBlock(DWORD timeoutMs) {
    win32::UniqueHandle block;
    win32::WaitUntil(
        [&] {
            // A failed open gives null, which leaves `block` empty, so the next try starts afresh.
            block.reset(OpenFileMappingA(FILE_MAP_READ, FALSE, InfoBlockName));
            return static_cast<bool>(block);
        },
        timeoutMs, 20);
    return block;
}

// What kept the benchmark from running, on stderr, and its exit status.
int Fail(const std::string& why) {
    std::fprintf(stderr, "blockpeek_bench: %s\n", why.c_str());
    return 2;
}

// An absent count is printed as words, so that it cannot be mistaken for a count of 0.
std::string Count(const std::optional<unsigned long>& value) {
    return value ? std::to_string(*value) : std::string("not answered");
}

}  // namespace

// The order matters: the publisher starts first and the block must exist before the viewer is
// started and pressed. Status 2 means that the run could not be set up or stopped; poor figures
// still end in 0.
int main() {
    std::vector<std::string> publisherArguments = {"--tick", "1"};
    for (int i = 0; i < 4; ++i) {
        // Each text goes in as a pair of arguments, such as "--text" and "0=first text"; the index
        // is the place in the block, not the order in which the viewer shows it.
        publisherArguments.push_back("--text");
        publisherArguments.push_back(std::to_string(i) + "=" + Texts[i]);
    }
    auto publisher = ChildProcess::Start(win32::PathBeside("blockpub.exe"), publisherArguments,
                                         {.captureOutput = true});
    if (!publisher) return Fail(publisher.error());
    // Held until main returns: ObjectHandleCount needs a handle to the block to ask about. This
    // handle is open at both counts, so it does not change their comparison.
    const win32::UniqueHandle block = WaitForBlock(30000);
    if (!block) {
        std::fprintf(stderr, "blockpeek_bench: blockpub did not publish the block: %s\n",
                     publisher->Errors().c_str());
        return 2;
    }
    auto started = Viewer::Start();
    if (!started) return Fail(started.error());
    Viewer& viewer = *started;

    int wellFormed = 0, malformed = 0, boxes = 0, unsettled = 0;
    std::optional<unsigned long> handlesFirst, handlesLast;
    size_t viewsFirst = 0, viewsLast = 0;
    std::vector<std::string> firstBad;
    const double start = SecondsNow();
    // Ends early when the viewer is gone. The last figures then keep their starting values, an
    // empty count and 0 views.
    for (int press = 1; press <= Presses && viewer.Running(); ++press) {
        const PressOutcome outcome = viewer.Press();
        if (outcome.box) ++boxes;
        if (!outcome.settled) ++unsettled;
        if (WellFormed(outcome.newLines)) {
            ++wellFormed;
        } else {
            ++malformed;
            // Keeps the first bad group that has lines in it. A press that brought no lines counts
            // as malformed but leaves the place free for a later group that can be shown.
            if (firstBad.empty()) firstBad = outcome.newLines;
        }
        // The baseline is taken after the first press, not before it, so what the viewer sets up
        // once on that press does not look like growth.
        if (press == 1 || press == Presses) {
            const std::optional<unsigned long> handles = ObjectHandleCount(block.get());
            const size_t views = MappedViews(viewer.Process()).size();
            (press == 1 ? handlesFirst : handlesLast) = handles;
            (press == 1 ? viewsFirst : viewsLast) = views;
        }
    }
    const double seconds = SecondsNow() - start;
    const bool alive = viewer.Running();
    // Only a viewer that is still running is closed and asked for its exit code; otherwise "-" is
    // printed.
    const std::optional<DWORD> exitCode = alive ? viewer.Close() : std::nullopt;

    // A second blockpub is run to stop the first. Both are waited for, 20 seconds each at most.
    auto stopper = ChildProcess::Start(win32::PathBeside("blockpub.exe"), {"--stop"}, {});
    if (!stopper) return Fail(stopper.error());
    stopper->WaitForExit(20000);
    publisher->WaitForExit(20000);

    std::printf(
        "blockpeek.exe benchmark: %d presses of Button1 while blockpub rewrites the block "
        "every 1 ms (%.1f s)\n",
        Presses, seconds);
    std::printf(
        "   viewer still running after the presses          %s (%s); closed with exit code "
        "%s\n",
        alive ? "yes" : "no", Verdict(alive), exitCode ? std::to_string(*exitCode).c_str() : "-");
    // Measured against the presses planned, not those made: if the viewer dies after 500 good
    // groups, 500 of 2000 is not met.
    std::printf("   groups of twelve lines well formed              %d of %d (%s)\n", wellFormed,
                Presses, Verdict(wellFormed == Presses));
    std::printf("   presses answered with a message box / unsettled %d / %d\n", boxes, unsettled);
    // Both counts must be there to compare; two missing answers are not taken as equal.
    std::printf(
        "   handles on the block, all processes             after press 1: %s, after press %d: "
        "%s (%s)\n",
        Count(handlesFirst).c_str(), Presses, Count(handlesLast).c_str(),
        Verdict(handlesFirst && handlesLast && *handlesFirst == *handlesLast));
    std::printf(
        "   mapped views in the viewer                      after press 1: %zu, after press "
        "%d: %zu (%s)\n",
        viewsFirst, Presses, viewsLast, Verdict(viewsFirst == viewsLast));
    if (!firstBad.empty()) {
        std::printf("   the first group that was not well formed (%zu lines):\n", firstBad.size());
        for (const std::string& line : firstBad) std::printf("      %s\n", line.c_str());
    }
    return 0;
}
