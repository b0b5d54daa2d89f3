// hostsim's command line: every option it takes, and one line for what it does not understand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/hostsim/command_line.h"

namespace {

using hostsim::HostOptions;
using hostsim::ParseCommandLine;

// One command line that must be refused, with the whole text of its error. The text is compared
// exactly, so rewording a message in the parser means changing its rows here. It carries no
// "hostsim: " prefix, because the parser's result is tested directly and not the program's output.
struct BadArgumentsCase {
    std::vector<std::string> arguments;
    const char* error;
};

// clang-format off
const BadArgumentsCase BadArgumentsCases[] = {
    {{"--bogus"}, "unknown option --bogus"},
    {{"--audio"}, "--audio needs a value"},
    {{"--audio", ""}, "--audio needs a value"},
    {{"--wav"}, "--wav needs a value"},
    {{"--wav", ""}, "--wav needs a value"},
    {{"--frames"}, "--frames needs a value"},
    {{"--strip", ""}, "--strip needs a value"},
    {{"--seconds"}, "--seconds needs a value"},
    {{"--strip", "a.png", "--save"}, "--save needs a value"},
    {{"--seconds", "0"}, "--seconds needs a number of seconds above 0 and at most 3600, not \"0\""},
    {{"--seconds", "2x"}, "--seconds needs a number of seconds above 0 and at most 3600, not \"2x\""},
    {{"--seconds", "-1"}, "--seconds needs a number of seconds above 0 and at most 3600, not \"-1\""},
    {{"--strip", "a.png", "--save", "1,,2"}, "--save needs frame numbers from 1, separated by commas, not \"1,,2\""},
    {{"--strip", "a.png", "--save", "0"}, "--save needs frame numbers from 1, separated by commas, not \"0\""},
    {{"--strip", "a.png", "--save", "1,x"}, "--save needs frame numbers from 1, separated by commas, not \"1,x\""},
    {{"--save", "3"}, "--save chooses frames for --frames or --strip, and neither is given"},
    {{"--wav", "a.wav", "--seconds", "3"}, "--seconds sets the length of the test signal and cannot go with --audio or --wav"},
    {{"--seconds", "3", "--audio", "a.mp3"}, "--seconds sets the length of the test signal and cannot go with --audio or --wav"},
    {{"--animation"}, "--animation needs a value"},
    {{"--animation", ""}, "--animation needs a value"},
    {{"--animation", "a.png", "--fps"}, "--fps needs a value"},
    {{"--animation", "a.png", "--fps", "0"}, "--fps needs a whole number of frames a second from 1 to 60, not \"0\""},
    {{"--animation", "a.png", "--fps", "61"}, "--fps needs a whole number of frames a second from 1 to 60, not \"61\""},
    {{"--animation", "a.png", "--fps", "12.5"},
     "--fps needs a whole number of frames a second from 1 to 60, not \"12.5\""},
    {{"--animation", "a.png", "--fps", "-5"}, "--fps needs a whole number of frames a second from 1 to 60, not \"-5\""},
    {{"--animation", "a.png", "--fps", "0025000"},  // too many digits, whatever they add up to
     "--fps needs a whole number of frames a second from 1 to 60, not \"0025000\""},
    {{"--fps", "10"}, "--fps sets the rate of --animation, which is not given"},
    {{"a.dll", "b.dll"}, "more than one plug-in given: a.dll and b.dll"},
    {{"--validate", "--strictness"}, "--strictness needs a value"},
    {{"--validate", "--strictness", "0"}, "--strictness needs a whole number from 1 to 10, not \"0\""},
    {{"--validate", "--strictness", "11"}, "--strictness needs a whole number from 1 to 10, not \"11\""},
    {{"--validate", "--strictness", "5.5"}, "--strictness needs a whole number from 1 to 10, not \"5.5\""},
    {{"--validate", "--seed", "-1"}, "--seed needs a whole number from 0 to 4294967295, not \"-1\""},
    {{"--validate", "--seed", "4294967296"}, "--seed needs a whole number from 0 to 4294967295, not \"4294967296\""},
    {{"--validate", "--report", ""}, "--report needs a value"},
    {{"--validate", "--junit", ""}, "--junit needs a value"},
    {{"--validate", "--timeout", "0"}, "--timeout needs a number of seconds above 0 and at most 3600, not \"0\""},
    {{"--validate", "--timeout", "soon"}, "--timeout needs a number of seconds above 0 and at most 3600, not \"soon\""},
    {{"--junit", "j.xml"}, "--junit goes with --validate"},
    {{"--timeout", "-1"}, "--timeout needs a number of seconds above 0 and at most 3600, not \"-1\""},
    {{"--seed", "3"}, "--seed goes with --validate"},
    {{"--report", "r.json", "--strictness", "2"}, "--report goes with --validate"},
    {{"--validate", "--wav", "a.wav"}, "--validate plays nothing, so it cannot go with --wav"},
    {{"--fast", "--validate"}, "--validate plays nothing, so it cannot go with --fast"},
    {{"--validate", "--mute"}, "--validate plays nothing, so it cannot go with --mute"},
    {{"--timing"}, "--timing needs a value"},
    {{"--audio-output", "alsa"}, "--audio-output needs wasapi or waveout, not \"alsa\""},
    {{"--mute", "--audio-output", "wasapi"},
     "--mute plays without sound and cannot go with --audio-output"},
    {{"--mute", "--fast"},
     "--mute plays in real time without sound and cannot go with --fast, which plays nothing"},
};
// clang-format on

TEST(ParseCommandLine, RefusesWhatItDoesNotUnderstand) {
    // Each row is parsed on its own, and its expected error labels any failure, since the rows
    // have no names.
    for (const BadArgumentsCase& c : BadArgumentsCases) {
        SCOPED_TRACE(c.error);
        const auto parsed = ParseCommandLine(c.arguments);
        // A row that is wrongly accepted ends the whole test here, because there is no error to
        // read from a successful result. A wrong text below is only recorded, and the next rows
        // still run.
        ASSERT_FALSE(parsed.has_value());
        EXPECT_EQ(parsed.error(), c.error);
    }
}

// Gives many options in one command line to show that they do not disturb each other, with the
// plug-in as the one bare argument at the end. Options that refuse each other, such as --fast and
// --mute, have to be tested in separate command lines.
TEST(ParseCommandLine, TakesEveryOption) {
    const auto parsed = ParseCommandLine({"--fast", "--trace", "--quiet", "--frames", "out",
                                          "--strip", "s.png", "--save", "9,2,2", "--seconds", "1.5",
                                          "--animation", "a.png", "--fps", "60", "my.dll"});
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    const HostOptions& o = *parsed;
    EXPECT_TRUE(o.fast && o.trace && o.quiet);
    EXPECT_EQ(o.framesDirectory, "out");
    EXPECT_EQ(o.stripPath, "s.png");
    // The frame numbers come back sorted and without duplicates: "9,2,2" gives 2 and 9.
    EXPECT_EQ(o.saveFrames, (std::vector<size_t>{2, 9}));
    EXPECT_DOUBLE_EQ(o.signalSeconds, 1.5);
    EXPECT_EQ(o.animationPath, "a.png");
    // 60 is the highest rate accepted; the table above holds the refusal of 61.
    EXPECT_EQ(o.animationFps, 60u);
    EXPECT_EQ(o.pluginPath, "my.dll");
    // --seconds is refused together with a song, so the list of songs has to be empty here.
    EXPECT_TRUE(o.audioPaths.empty());
}

// Covers the options for playing in real time, along with the default time limit. It also shows
// that --timeout is accepted without --validate, unlike --seed, --report and --junit, which the
// table above refuses on their own.
TEST(ParseCommandLine, TakesTheRealTimeOptions) {
    const auto parsed = ParseCommandLine({"--mute", "--timing", "t.txt", "--timeout", "0.25"});
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    EXPECT_TRUE(parsed->mute);
    EXPECT_FALSE(parsed->fast);
    EXPECT_EQ(parsed->timingPath, "t.txt");
    // How long a message of the plug-in's may take, playing as in the checks.
    EXPECT_DOUBLE_EQ(parsed->timeoutSeconds, 0.25);
    // Without --timeout the limit is 10 seconds. The result is read without a check, which relies
    // on an empty command line being accepted, as DefaultsToTheTestSignalInRealTime asserts.
    EXPECT_DOUBLE_EQ(ParseCommandLine({})->timeoutSeconds, 10);
    // This needs a command line of its own, because --mute and --audio-output refuse each other.
    const auto chosen = ParseCommandLine({"--audio-output", "waveout"});
    ASSERT_TRUE(chosen.has_value()) << chosen.error();
    EXPECT_EQ(chosen->audioOutput, "waveout");
}

TEST(ParseCommandLine, TakesTheValidatorsOptions) {
    // The strictness and the seed are the largest accepted. One more of either, 11 or 4294967296,
    // is refused in the table above, so together they pin the upper bounds. The seed also needs
    // all 32 bits of an unsigned number.
    const auto parsed =
        ParseCommandLine({"--validate", "--strictness", "10", "--seed", "4294967295", "--report",
                          "r.json", "--junit", "j.xml", "--timeout", "2.5", "my.dll"});
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    EXPECT_TRUE(parsed->validate);
    EXPECT_EQ(parsed->strictness, 10);
    EXPECT_EQ(parsed->seed, 4294967295u);
    EXPECT_EQ(parsed->reportPath, "r.json");
    EXPECT_EQ(parsed->junitPath, "j.xml");
    EXPECT_DOUBLE_EQ(parsed->timeoutSeconds, 2.5);
    EXPECT_EQ(parsed->pluginPath, "my.dll");
    // With --validate alone, the values not given must keep their defaults.
    const auto plain = ParseCommandLine({"--validate"});
    ASSERT_TRUE(plain.has_value()) << plain.error();
    EXPECT_EQ(plain->strictness, 5);
    // No seed is kept apart from a seed of 0, which lies in the accepted range, so the absence
    // cannot be shown by a number.
    EXPECT_FALSE(plain->seed.has_value());
    EXPECT_TRUE(plain->reportPath.empty());
    EXPECT_TRUE(plain->junitPath.empty());
    EXPECT_DOUBLE_EQ(plain->timeoutSeconds, 10);
}

TEST(ParseCommandLine, TakesAnAudioFileUnderEitherName) {
    // Both names fill the same list, and the file's extension does not have to match the name:
    // --wav takes an .mp3 here.
    for (const char* name : {"--audio", "--wav"}) {
        SCOPED_TRACE(name);
        const auto parsed = ParseCommandLine({name, "a.mp3"});
        ASSERT_TRUE(parsed.has_value()) << parsed.error();
        EXPECT_EQ(parsed->audioPaths, std::vector<std::string>{"a.mp3"});
        EXPECT_FALSE(parsed->help);
    }
}

// The help is taken alone, whatever stands beside it: nothing else is read, not even as the
// plug-in, and nothing beside it is refused.
TEST(ParseCommandLine, TakesHelpInEverySpellingAloneWhateverStandsBesideIt) {
    // The last two rows would be refused without the help: --validate cannot go with --fast, and
    // --bogus is unknown, with two plug-ins besides. The rows with "extra" put a bare argument on
    // either side of the help, so its place must not matter.
    const std::vector<std::vector<std::string>> asked = {
        {"--help"},
        {"-h"},
        {"/?"},
        {"--help", "extra"},
        {"extra", "/?"},
        {"--audio", "a.mp3", "-h"},
        {"--validate", "--fast", "--help"},
        {"--bogus", "-h", "a.dll", "b.dll"},
    };
    for (const std::vector<std::string>& arguments : asked) {
        SCOPED_TRACE(arguments.front() + " ... " + arguments.back());
        const auto parsed = ParseCommandLine(arguments);
        ASSERT_TRUE(parsed.has_value()) << parsed.error();
        EXPECT_TRUE(parsed->help);
        // A bare argument such as "extra" or "a.dll" would otherwise be taken as the plug-in, and
        // "a.mp3" as a song, even when it is read before the help is reached.
        EXPECT_TRUE(parsed->pluginPath.empty());
        EXPECT_TRUE(parsed->audioPaths.empty());
    }
    // As the value of an option, it is that value.
    const auto value = ParseCommandLine({"--audio", "-h"});
    ASSERT_TRUE(value.has_value()) << value.error();
    EXPECT_FALSE(value->help);
    EXPECT_EQ(value->audioPaths, std::vector<std::string>{"-h"});
}

// An empty command line is valid: no songs, no plug-in and no animation, with --fast off.
TEST(ParseCommandLine, DefaultsToTheTestSignalInRealTime) {
    const auto parsed = ParseCommandLine({});
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    EXPECT_FALSE(parsed->fast);
    EXPECT_TRUE(parsed->audioPaths.empty());
    EXPECT_TRUE(parsed->pluginPath.empty());
    EXPECT_TRUE(parsed->animationPath.empty());
    // The rate has its default even when no animation is asked for; only giving --fps without
    // --animation is refused.
    EXPECT_EQ(parsed->animationFps, 25u);
    // 1 is the lowest rate accepted, next to the refused 0.
    const auto animated = ParseCommandLine({"--animation", "a.png", "--fps", "1"});
    ASSERT_TRUE(animated.has_value()) << animated.error();
    EXPECT_EQ(animated->animationFps, 1u);
}

TEST(ParseCommandLine, TakesSeveralSongsActionsAndWatch) {
    // Songs are gathered in the order given, across both option names. The folder stays in the
    // list as the one path that was typed.
    const auto parsed =
        hostsim::ParseCommandLine({"--audio", "a.mp3", "--wav", "b.wav", "--audio", "folder",
                                   "--actions", "1:next", "--watch", "my.dll"});
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    EXPECT_EQ(parsed->audioPaths, (std::vector<std::string>{"a.mp3", "b.wav", "folder"}));
    EXPECT_EQ(parsed->actions, "1:next");
    EXPECT_TRUE(parsed->watch);
    EXPECT_EQ(parsed->pluginPath, "my.dll");
    // Neither --watch nor --actions can go with --validate. The messages differ only in the option
    // named at the end, so the check is for the common beginning: rfind with position 0 can match
    // only at the start of the text.
    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{"--validate", "--watch"},
          std::vector<std::string>{"--validate", "--actions", "1:next"}}) {
        const auto refused = hostsim::ParseCommandLine(wrong);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().rfind("--validate plays nothing, so it cannot go with --", 0), 0u)
            << refused.error();
    }
    // As the last argument, --actions has nothing after it to take as its value.
    const auto empty = hostsim::ParseCommandLine({"--actions"});
    ASSERT_FALSE(empty.has_value());
    EXPECT_EQ(empty.error(), "--actions needs a value");
}

}  // namespace
