// The shipped hostsim.exe playing a song that comes as it is made: a WAV song written into a
// named pipe at the speed of the music, by a streaming writer that left its sizes unwritten
// (0x7FFFF000). It plays as it comes, its frames going out as they come, its length unknown (the
// title shows "--:--"), and its end is no cut.
#include <gtest/gtest.h>

#include "testing/test_helpers.h"

#include <algorithm>
#include <string>
#include <vector>

#include "live_hostsim.h"
#include "tools/hostsim/songs/tests/wav_builder.h"
#include "tools/hostsim/tests/run_hostsim.h"
#include "win32/unique_handle.h"

namespace {

constexpr char Fixture[] = "hostsim_fixture_sound.dll";
constexpr uint32_t Rate = 8000;
constexpr DWORD Seconds = 3;

size_t FramesLogged(const std::string& log) {
    const std::vector<std::string> lines = Lines(ReadFileText(log));
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("handler vrnd", 0) == 0;
    }));
}

// The pipe's end that a test writes into, with the waits bounded: a hostsim that does not come
// leaves the test failing, not hanging.
class PipeWriter {
public:
    explicit PipeWriter(const std::string& name)
        : pipe_(CreateNamedPipeA(name.c_str(), PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED,
                                 PIPE_TYPE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0, nullptr)),
          event_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

    bool Made() const { return pipe_ && event_; }

    bool Connect() {
        OVERLAPPED overlapped{};
        overlapped.hEvent = event_.get();
        if (ConnectNamedPipe(pipe_.get(), &overlapped)) return true;
        if (GetLastError() == ERROR_PIPE_CONNECTED) return true;
        return GetLastError() == ERROR_IO_PENDING && Finish(overlapped);
    }

    bool Write(const uint8_t* bytes, size_t count) {
        OVERLAPPED overlapped{};
        overlapped.hEvent = event_.get();
        if (WriteFile(pipe_.get(), bytes, static_cast<DWORD>(count), nullptr, &overlapped))
            return true;
        return GetLastError() == ERROR_IO_PENDING && Finish(overlapped);
    }

    void Close() { pipe_.reset(); }

private:
    bool Finish(OVERLAPPED& overlapped) {
        DWORD done = 0;
        if (WaitForSingleObject(event_.get(), Patience) != WAIT_OBJECT_0) {
            CancelIo(pipe_.get());
            return false;
        }
        return GetOverlappedResult(pipe_.get(), &overlapped, &done, FALSE) != 0;
    }

    win32::UniqueHandle pipe_;
    win32::UniqueHandle event_;
};

TEST(HostsimNamedPipe, PlaysAStreamingWritersSongAsItComes) {
    const std::string folder = FreshFolder("named_pipe");
    const std::string log = Joined(folder, "log.txt");
    const std::string name = "\\\\.\\pipe\\hostsim-test-" + std::to_string(GetCurrentProcessId());
    WavShape shape;
    shape.sampleRate = Rate;
    shape.channels = 1;
    shape.data = Samples16(std::vector<int16_t>(Seconds * Rate, 8192));
    shape.riffSizeField = 0x7FFFF000 + 36;
    shape.dataSizeField = 0x7FFFF000;
    const std::vector<uint8_t> song = BuildWav(shape);
    const size_t header = song.size() - shape.data.size();

    PipeWriter pipe(name);
    ASSERT_TRUE(pipe.Made()) << GetLastError();
    win32::ChildProcess hostsim = StartHostsim({"--quiet", "--mute", "--audio", name, Fixture},
                                               {"HOSTSIM_FIXTURE_LOG=" + log});
    ASSERT_TRUE(pipe.Connect());
    ASSERT_TRUE(pipe.Write(song.data(), header));

    // A twentieth of a second at a time, when it is due; half way, the window has been showing
    // the frames as they came, and a length it does not know.
    const size_t piece = 2 * Rate / 20;
    const ULONGLONG began = GetTickCount64();
    size_t framesHalfWay = 0;
    std::string titleHalfWay;
    for (size_t at = header, sent = 0; at < song.size(); at += piece, ++sent) {
        const ULONGLONG due = began + sent * 50;
        const ULONGLONG now = GetTickCount64();
        if (due > now) Sleep(static_cast<DWORD>(due - now));
        ASSERT_TRUE(pipe.Write(song.data() + at, std::min(piece, song.size() - at)));
        if (sent == Seconds * 10) {
            framesHalfWay = FramesLogged(log);
            if (HWND window = WindowOf(hostsim.ProcessId())) titleHalfWay = TitleOf(window);
        }
    }
    pipe.Close();
    const auto exitCode = hostsim.WaitForExit(Patience);
    ASSERT_TRUE(exitCode.has_value());
    EXPECT_EQ(*exitCode, 0u) << hostsim.Errors();

    // 1.5 s of 8000 samples a second is 23 frames of 512; most had gone out by then.
    EXPECT_GE(framesHalfWay, 15u);
    EXPECT_NE(titleHalfWay.find(" / --:-- - hostsim: Fixture"), std::string::npos) << titleHalfWay;
    EXPECT_EQ(FramesLogged(log), 47u);  // 24000 samples
    EXPECT_NE(hostsim.Output().find("of a length not known before its end"), std::string::npos)
        << hostsim.Output();
    for (const std::string& line : Lines(hostsim.Errors()))
        EXPECT_NE(line.rfind("hostsim: ", 0), 0u) << line;  // no warning
}

}  // namespace
