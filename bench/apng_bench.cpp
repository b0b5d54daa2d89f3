// Figures of the animated PNG writer on what hostsim records, a 240 x 150 window at 25 frames a
// second: the time to encode and write one frame, and the file's size, for a playback's solid
// rectangles, for a frame that does not change, and for pictures that change everywhere: noise
// (nothing to compress) and smooth ramps (the slowest to compress). Recording keeps up with a
// playback while a frame takes well under its 40 ms. It never fails on a speed target.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "imagefiles/apng_file.h"
#include "bench_timing.h"
#include "testing/png/sample_pictures.h"

namespace {

using imagefiles::ApngWriter;
using imagefiles::RgbImage;

struct Figures {
    double secondsPerFrame = 1e30;
    uintmax_t bytes = 0;
};

// Writes the frames to `path` `repeats` times; the fastest run's time a frame and the size.
Figures WriteRepeatedly(const std::string& path, const std::vector<RgbImage>& frames, int repeats) {
    Figures figures;
    for (int r = 0; r < repeats; ++r) {
        ApngWriter writer;
        const double start = SecondsNow();
        result::Result<void> written = writer.Open(path, frames[0].width, frames[0].height);
        for (const RgbImage& frame : frames)
            if (written) written = writer.AddFrame(frame, {1, 25});
        if (written) written = writer.Finish();
        const double seconds = (SecondsNow() - start) / static_cast<double>(frames.size());
        if (!written) {
            std::printf("apng_bench: %s\n", written.error().c_str());
            return figures;
        }
        figures.secondsPerFrame = std::min(figures.secondsPerFrame, seconds);
    }
    figures.bytes = std::filesystem::file_size(path);
    std::filesystem::remove(path);
    return figures;
}

// Colours that grow steadily along rows and columns, shifted with `frame`.
RgbImage RampPicture(int width, int height, int frame) {
    RgbImage picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.SetRgb(
                x, y,
                (static_cast<uint32_t>(x * 7919 + y * 104729 + frame * 15485863) * 2654435761u) >>
                    8);
    return picture;
}

void Print(const char* what, const Figures& f, size_t frames, const char* goal) {
    std::printf("%-58s %7.2f ms a frame, %8ju bytes (%5.0f a frame)   %s\n", what,
                f.secondsPerFrame * 1000, f.bytes,
                static_cast<double>(f.bytes) / static_cast<double>(frames), goal);
}

}  // namespace

int main() {
    const std::string path = (std::filesystem::temp_directory_path() / "apng_bench.png").string();
    std::vector<RgbImage> playback, unchanged, noise, ramps;
    for (int i = 0; i < 75; ++i) {
        playback.push_back(HostWindowFrame(i));
        noise.push_back(NoisePicture(240, 150, i));
        ramps.push_back(RampPicture(240, 150, i));
    }
    unchanged.assign(75, HostWindowFrame(0));

    std::printf(
        "Animated PNG writer, 75 frames of 240 x 150 (three seconds at 25 frames a second)\n");
    Print("a playback: solid rectangle and label change every frame",
          WriteRepeatedly(path, playback, 9), 75, "goal: under 1,000,000 bytes; well under 40 ms");
    Print("the same frame 75 times", WriteRepeatedly(path, unchanged, 9), 75,
          "goal: under 100 bytes a frame");
    Print("noise that changes everywhere", WriteRepeatedly(path, noise, 3), 75,
          "goal: well under 40 ms");
    Print("smooth ramps that change everywhere", WriteRepeatedly(path, ramps, 3), 75,
          "goal: well under 40 ms");
    return 0;
}
