/*
 * Keeps a playback's pictures, timing log and progress line. Open must come first, since it
 * decides what is kept: it starts the animation and the log and fills the list of chosen frames.
 * For a frame sent to the plug-in, Painted captures the window and Passed then moves on; a skipped
 * frame gets only Passed. The captures stay in memory until Finish writes them, and songIndex_
 * limits them to the first song.
 */
#include "playback_recorder.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "frame_capture.h"
#include "imagefiles/bmp_file.h"
#include "imagefiles/png_file.h"
#include "tools/hostsim/songs/frame_timing.h"

namespace hostsim {

// The animation takes the window's client size as it is at this moment. The first output that
// cannot be opened ends the method, with its error handed on as it came.
result::Result<void> PlaybackRecorder::Open(const SongFrames& first) {
    recording_ = !options_.animationPath.empty();
    if (recording_) {
        if (auto opened =
                animation_.Open(options_.animationPath, options_.animationFps, first.SampleFrames(),
                                first.SampleRate(), window_.ClientWidth(), window_.ClientHeight());
            !opened)
            return opened;
    }
    if (!options_.timingPath.empty()) {
        if (auto opened = timing_.Open(options_.timingPath); !opened) return opened;
    }
    // Without a folder or a strip to write, the list stays empty, so Chosen is false for every
    // frame and nothing is captured for it.
    if (!options_.framesDirectory.empty() || !options_.stripPath.empty())
        chosen_ = ChosenFrames(options_.saveFrames, first.FrameCount());
    return {};
}

// The chosen list is not shortened as frames go by, so this holds to the end of the first song,
// even after the last chosen frame.
bool PlaybackRecorder::KeepsEveryFrame() const {
    return songIndex_ == 0 && (!chosen_.empty() || recording_);
}

// Compares with one entry only, the next one due. With 5 and 20 chosen, 20 cannot match until
// Passed(5) has moved nextChosen_ on, so every frame must be reported to Passed, in order.
bool PlaybackRecorder::Chosen(size_t frame) const {
    return songIndex_ == 0 && nextChosen_ < chosen_.size() && chosen_[nextChosen_] == frame;
}

void PlaybackRecorder::Sending(size_t frame, const std::function<uint64_t()>& heard) {
    if (timing_.IsOpen()) timing_.Frame(songIndex_ + 1, frame, PerformanceNow(), heard());
}

void PlaybackRecorder::Painted(size_t frame) {
    if (Chosen(frame)) {
        window_.Pump();
        saved_.push_back({frame, CaptureClientArea(window_.Handle())});
    }
    // The animation counts frames from 0, the player from 1: frame 1 is asked for and added as 0.
    if (songIndex_ == 0 && recording_ && animation_.Wants(frame - 1)) {
        window_.Pump();
        animation_.Add(frame - 1, CaptureClientArea(window_.Handle()));
    }
}

// Must follow Painted for the same frame: once the cursor has moved, Chosen no longer matches it
// and its picture would be lost.
void PlaybackRecorder::Passed(size_t frame, const SongFrames& song) {
    if (Chosen(frame)) ++nextChosen_;
    // Redraws at every eighth frame and at the song's last, so a song of 21 frames shows 8, 16 and
    // 21.
    if (!ShowsProgress() || !(frame % 8 == 0 || (song.Ended() && !song.HasFrame()))) return;
    const double at = FrameDueSeconds(song.SampleRate(), frame);
    progressShown_ = true;
    // The carriage return draws each state over the one before, with no line end. The smaller of
    // the two times keeps the display from passing the song's length.
    if (song.LengthKnown())
        std::fprintf(stderr, "\rhostsim: frame %u of %u, %.2f s of %.2f s",
                     static_cast<unsigned>(frame), static_cast<unsigned>(song.FrameCount()),
                     std::min(at, song.Seconds()), song.Seconds());
    else
        std::fprintf(stderr, "\rhostsim: frame %u, %.2f s", static_cast<unsigned>(frame), at);
}

void PlaybackRecorder::EndProgressLine() {
    // Clearing the flag makes a second call print nothing until progress is drawn again.
    if (progressShown_) std::fprintf(stderr, "\n");
    progressShown_ = false;
}

void PlaybackRecorder::SavePictures(std::vector<std::string>& failures) const {
    if (!options_.framesDirectory.empty()) {
        for (const SavedFrame& one : saved_) {
            char name[32];
            // Pads to four digits, so frame 7 becomes frame_0007.bmp; a longer number keeps all
            // its digits and still fits the buffer.
            std::snprintf(name, sizeof name, "frame_%04u.bmp", static_cast<unsigned>(one.frame));
            const std::string path = options_.framesDirectory + "\\" + name;
            if (!imagefiles::SaveBmp(path, one.picture)) failures.push_back("cannot write " + path);
        }
        std::printf("saved %u frames in %s\n", static_cast<unsigned>(saved_.size()),
                    options_.framesDirectory.c_str());
    }
    if (!options_.stripPath.empty()) {
        std::vector<imagefiles::RgbImage> pictures;
        for (const SavedFrame& one : saved_) pictures.push_back(one.picture);
        if (!imagefiles::SavePng(options_.stripPath,
                                 imagefiles::JoinSideBySide(pictures, 6, 0x181818))) {
            failures.push_back("cannot write " + options_.stripPath);
        } else {
            std::printf("saved a strip of %u frames as %s\n", static_cast<unsigned>(saved_.size()),
                        options_.stripPath.c_str());
        }
    }
}

// Collects failures instead of stopping at one, so a picture that cannot be written does not keep
// the animation from being completed.
std::vector<std::string> PlaybackRecorder::Finish() {
    std::vector<std::string> failures;
    SavePictures(failures);
    if (recording_) {
        if (const auto finished = animation_.Finish(); !finished) {
            failures.push_back(finished.error());
        } else {
            std::printf("saved an animation of %u frames at %u a second as %s\n",
                        static_cast<unsigned>(animation_.FramesWritten()), options_.animationFps,
                        options_.animationPath.c_str());
        }
    }
    return failures;
}

}  // namespace hostsim
