// The shipped hostsim.exe against fixture plug-ins: what it says and how it ends when something
// is wrong, and the messages it sends when all is well.
#include <gtest/gtest.h>

#include <cstdio>

#include "run_hostsim.h"
#include "wav_builder.h"

namespace {

struct FailureCase {
    const char* name;
    std::vector<std::string> arguments;
    unsigned long exitCode;
    std::string error;  // the one line on stderr
};

TEST(Hostsim, RefusesWithOneLineAndItsExitStatus) {
    const std::string folder = FreshFolder("failures");
    const std::string notALibrary = folder + "\\not_a_library.dll";
    ASSERT_TRUE(WriteFileBytes(notALibrary, {'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't'}));
    const std::string bigEndian = folder + "\\big_endian.wav";
    WavShape rifx;
    rifx.riff[3] = 'X';
    rifx.data = Samples16({1, 2});
    ASSERT_TRUE(WriteFileBytes(bigEndian, BuildWav(rifx)));
    const std::string noSamples = folder + "\\no_samples.wav";
    WavShape empty;
    ASSERT_TRUE(WriteFileBytes(noSamples, BuildWav(empty)));

    const FailureCase cases[] = {
        {"unknown option", {"--colour"}, 2, "hostsim: unknown option --colour (hostsim --help shows the options)"},
        {"missing plug-in", {"no_such_plugin.dll"}, 2, "hostsim: no plug-in at no_such_plugin.dll"},
        {"a folder", {folder}, 2, "hostsim: " + folder + " is a folder, not a plug-in"},
        {"no export", {"hostsim_fixture_no_export.dll"}, 2,
         "hostsim: hostsim_fixture_no_export.dll has no export JukoraPluginMain: it is not a plug-in of this protocol"},
        {"record of the wrong size", {"hostsim_fixture_wrong_size.dll"}, 2,
         "hostsim: the registration record says it is 120 bytes; the layout has 124"},
        {"wrong header numbers", {"hostsim_fixture_wrong_header.dll"}, 2,
         "hostsim: the registration header carries the numbers 9 and 5; the layout has 10 and 5"},
        {"no registration", {"hostsim_fixture_no_registration.dll"}, 2,
         "hostsim: the plug-in sent no registration: it did not call the host procedure during \"init\""},
        {"missing WAV file", {"--wav", folder + "\\none.wav", "hostsim_fixture_sound.dll"}, 2,
         "hostsim: " + folder + "\\none.wav: cannot be opened"},
        {"big-endian WAV file", {"--wav", bigEndian, "hostsim_fixture_sound.dll"}, 2,
         "hostsim: " + bigEndian + ": not a RIFF file (it starts with \"RIFX\")"},
        {"WAV file without samples", {"--wav", noSamples, "hostsim_fixture_sound.dll"}, 2,
         "hostsim: " + noSamples + ": its \"data\" chunk holds no samples"},
        {"instance refused", {"--fast", "--seconds", "0.1", "hostsim_fixture_refuses_instance.dll"}, 1,
         "hostsim: the plug-in refused to create an instance: its handler answered \"init\" with -108 (no memory)"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const HostsimRun run = RunHostsim(c.arguments);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(Lines(run.errors), std::vector<std::string>{c.error});
    }

    SCOPED_TRACE("a file that is no library");
    const HostsimRun run = RunHostsim({notALibrary});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 2u);
    const std::vector<std::string> errors = Lines(run.errors);
    ASSERT_EQ(errors.size(), 1u) << run.errors;
    EXPECT_EQ(errors[0].rfind("hostsim: cannot load " + notALibrary + ": ", 0), 0u) << errors[0];
}

TEST(Hostsim, PrintsTheRegistrationItComplainsAbout) {
    const HostsimRun run = RunHostsim({"hostsim_fixture_wrong_size.dll"});
    const std::vector<std::string> lines = Lines(run.output);
    ASSERT_GE(lines.size(), 3u) << run.output;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "registration: 120 bytes, header numbers 10 and 5"), lines.end())
        << run.output;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  display name      \"Fixture\" (7 characters)"), lines.end())
        << run.output;
}

struct PlayCase {
    const char* name;
    WavShape wav;
    std::vector<std::pair<unsigned, unsigned>> frameSums;  // per frame: sums of the 512 samples of each channel
    std::vector<unsigned> stamps;                          // milliseconds from the start
};

std::vector<uint8_t> Ramp8(size_t count) {
    std::vector<uint8_t> samples;
    for (size_t i = 0; i < count; ++i) samples.push_back(static_cast<uint8_t>(20 + (i * 7) % 200));
    return samples;
}

// Sum of frame `frame` of an 8-bit channel, filled up with silence (128) past its end.
unsigned FrameSum(const std::vector<uint8_t>& samples, size_t frame) {
    unsigned sum = 0;
    for (size_t i = frame * 512; i < frame * 512 + 512; ++i) sum += i < samples.size() ? samples[i] : 128u;
    return sum;
}

PlayCase MonoRamp() {
    PlayCase c{"8-bit mono at 8000 Hz feeds both channels", {}, {}, {0, 64, 128}};
    c.wav.channels = 1;
    c.wav.bitsPerSample = 8;
    c.wav.sampleRate = 8000;
    c.wav.data = Ramp8(1100);
    for (size_t f = 0; f < 3; ++f) c.frameSums.push_back({FrameSum(c.wav.data, f), FrameSum(c.wav.data, f)});
    return c;
}

PlayCase StereoLevels() {
    // Left +16384 is render sample 192, right -16384 is 64; 600 samples make two frames.
    PlayCase c{"16-bit stereo at 44100 Hz keeps left as channel 0", {}, {}, {0, 11}};
    std::vector<int16_t> samples;
    for (int i = 0; i < 600; ++i) samples.insert(samples.end(), {16384, -16384});
    c.wav.data = Samples16(samples);
    c.frameSums = {{192 * 512, 64 * 512}, {192 * 88 + 128 * 424, 64 * 88 + 128 * 424}};
    return c;
}

TEST(Hostsim, SendsTheMessagesOfARunInOrder) {
    for (const PlayCase& c : {MonoRamp(), StereoLevels()}) {
        SCOPED_TRACE(c.name);
        const std::string folder = FreshFolder("play");
        const std::string wavPath = folder + "\\audio.wav", logPath = folder + "\\log.txt";
        ASSERT_TRUE(WriteFileBytes(wavPath, BuildWav(c.wav)));
        const HostsimRun run = RunHostsim({"--fast", "--quiet", "--wav", wavPath, "hostsim_fixture_sound.dll"},
                                          {"HOSTSIM_FIXTURE_LOG=" + logPath});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0u) << run.errors;

        std::FILE* file = std::fopen(logPath.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        std::string text;
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
        std::fclose(file);
        std::vector<std::string> log;
        std::string showLine;
        for (const std::string& line : Lines(text)) {
            if (line == "handler vupd") continue;  // the window's repaints come when the system says
            if (line.rfind("handler show", 0) == 0) {
                showLine = line;
                log.push_back("handler show");
                continue;
            }
            log.push_back(line);
        }

        std::vector<std::string> expected = {"entry init", "handler init", "handler show",
                                             "handler vply track given stream given"};
        for (size_t f = 0; f < c.frameSums.size(); ++f) {
            expected.push_back("handler vrnd stamp " + std::to_string(c.stamps[f]) + " sums " +
                               std::to_string(c.frameSums[f].first) + " " + std::to_string(c.frameSums[f].second));
            expected.push_back("handler null");
        }
        for (const char* tail : {"handler vpau", "handler vunp", "handler vstp", "handler hide", "handler clr ", "entry clr "})
            expected.push_back(tail);
        EXPECT_EQ(log, expected);

        // The drawing rectangle lies inside the window's client area and is not empty.
        int top, left, bottom, right;
        long width, height;
        ASSERT_EQ(std::sscanf(showLine.c_str(), "handler show rect %d %d %d %d in a client area of %ld x %ld", &top, &left,
                              &bottom, &right, &width, &height),
                  6)
            << showLine;
        EXPECT_TRUE(0 <= left && left < right && right <= width) << showLine;
        EXPECT_TRUE(0 <= top && top < bottom && bottom <= height) << showLine;
    }
}

TEST(Hostsim, TracesEveryMessageWithItsAnswer) {
    const HostsimRun run = RunHostsim({"--fast", "--trace", "--seconds", "0.02", "hostsim_fixture_sound.dll"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u) << run.errors;
    std::vector<std::string> traced;
    for (const std::string& line : Lines(run.output))
        if (line.rfind("trace: ", 0) == 0 && line.find("\"vupd\"") == std::string::npos) traced.push_back(line);
    // 0.02 s at 44100 Hz is 882 samples: two frames.
    const std::vector<std::string> expected = {
        "trace: host    \"rvis\" (record) -> 0 (ok)",
        "trace: entry   \"init\" (PluginInitInfo) -> 0 (ok)",
        "trace: handler \"init\" (VisualInitInfo) -> 0 (ok)",
        "trace: handler \"show\" (WindowInfo) -> 0 (ok)",
        "trace: handler \"vply\" (PlaybackInfo) -> 0 (ok)",
        "trace: handler \"vrnd\" (frame 1, stamp 0) -> 0 (ok)",
        "trace: handler \"null\" -> 0 (ok)",
        "trace: handler \"vrnd\" (frame 2, stamp 11) -> 0 (ok)",
        "trace: handler \"null\" -> 0 (ok)",
        "trace: handler \"vpau\" -> 0 (ok)",
        "trace: handler \"vunp\" -> 0 (ok)",
        "trace: handler \"vstp\" -> 0 (ok)",
        "trace: handler \"hide\" -> 0 (ok)",
        "trace: handler \"clr \" -> 0 (ok)",
        "trace: entry   \"clr \" -> 0 (ok)",
    };
    EXPECT_EQ(traced, expected);
}

}  // namespace
