// hostsim plays the files the user names: a plug-in named from the current folder is the one
// there, not one beside hostsim.exe; and it takes its arguments and opens its files through the
// wide functions, so that a song named outside the ANSI code page plays, and its name comes back
// whole, in UTF-8.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "run_hostsim.h"
#include "win32/utf8.h"

namespace {

TEST(Hostsim, PlaysThePluginNamedFromTheCurrentFolder) {
    // A plug-in whose registration is 120 bytes, under the name of the one beside hostsim.exe.
    const std::string folder = FreshFolder("play-here");
    ASSERT_TRUE(
        CopyFileW(win32::Wide(Joined(BinFolder(), "hostsim_fixture_wrong_size.dll")).c_str(),
                  win32::Wide(Joined(folder, "tintvis.dll")).c_str(), FALSE));
    const HostsimRun run =
        RunProgramIn(folder, "hostsim.exe", {"--fast", "--quiet", "tintvis.dll"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 2u) << run.output << run.errors;
    EXPECT_NE(run.output.find("registration: 120 bytes"), std::string::npos) << run.output;
}

TEST(Hostsim, PlaysASongNamedOutsideTheAnsiCodePage) {
    const std::string folder = FreshFolder("play-wide") + "\\\xE6\x9B\xB2";
    CreateDirectoryW(win32::Wide(folder).c_str(), nullptr);
    const std::string song = folder + "\\\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xB5.wav";
    // A second of 8-bit mono silence.
    std::vector<uint8_t> wav = {'R', 'I', 'F',  'F',  0,   0,   0,    0,    'W',  'A', 'V',
                                'E', 'f', 'm',  't',  ' ', 16,  0,    0,    0,    1,   0,
                                1,   0,   0x40, 0x1F, 0,   0,   0x40, 0x1F, 0,    0,   1,
                                0,   8,   0,    'd',  'a', 't', 'a',  0x40, 0x1F, 0,   0};
    wav.resize(wav.size() + 8000, uint8_t{128});
    const uint32_t riff = static_cast<uint32_t>(wav.size() - 8);
    for (size_t i = 0; i < 4; ++i) wav[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
    std::FILE* file = win32::OpenFile(song, "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(wav.data(), 1, wav.size(), file), wav.size());
    ASSERT_EQ(std::fclose(file), 0);
    const HostsimRun run =
        RunHostsim({"--fast", "--quiet", "--audio", song, "hostsim_fixture_sound.dll"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u) << run.output << run.errors;
    const std::vector<std::string> lines = Lines(run.output);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("audio: " + song + ", 1 channel", 0), 0u) << lines[0];
}

// The pictures it saves, under names outside the code page as well.
TEST(Hostsim, SavesPicturesNamedOutsideTheAnsiCodePage) {
    const std::string folder = FreshFolder("save-wide") + "\\\xE7\x94\xBB";
    const std::string strip = folder + "\\\xE6\x97\xA5.png";
    const std::string animation = folder + "\\\xD0\x96.png";
    const std::string frames = folder + "\\\xE6\x9E\xA0";
    CreateDirectoryW(win32::Wide(folder).c_str(), nullptr);
    const HostsimRun run =
        RunHostsim({"--fast", "--quiet", "--seconds", "0.5", "--strip", strip, "--animation",
                    animation, "--frames", frames, "--save", "1", "tintvis.dll"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u) << run.output << run.errors;
    for (const std::string& path : {strip, animation, frames + "\\frame_0001.bmp"}) {
        const std::wstring wide = win32::Wide(path);
        WIN32_FILE_ATTRIBUTE_DATA data{};
        ASSERT_TRUE(GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) << path;
        EXPECT_GT(data.nFileSizeLow, 100u) << path;
    }
}

}  // namespace
