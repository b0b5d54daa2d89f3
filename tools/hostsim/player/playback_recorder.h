// What a playback keeps and shows of its frames besides the messages: the progress line on stderr,
// the timing log (--timing) and, of the first song, the chosen frames (--frames, --strip) and the
// animation (--animation). The loop hands it each frame on the frame's way to the plug-in; the
// pictures are saved when the playback ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "animation_recorder.h"
#include "host_window.h"
#include "imagefiles/rgb_image.h"
#include "player_options.h"
#include "result/result.h"
#include "timing_log.h"
#include "tools/hostsim/songs/song_frames.h"

namespace hostsim {

class PlaybackRecorder {
public:
    PlaybackRecorder(const PlayerOptions& options, HostWindow& window)
        : options_(options), window_(window) {}
    PlaybackRecorder(const PlaybackRecorder&) = delete;
    PlaybackRecorder& operator=(const PlaybackRecorder&) = delete;

    // Creates the animation and the timing log before `first`, the first song, plays; or says in
    // one line why one of them cannot be written.
    result::Result<void> Open(const SongFrames& first);

    // Song `index` (from 0) of the playlist begins.
    void BeginSong(size_t index) { songIndex_ = index; }
    // Whether every frame of the song must reach the plug-in, none skipped for falling behind the
    // sound: its pictures are kept, and they name frames.
    bool KeepsEveryFrame() const;

    // The frame's steps, `frame` counted from 1. Sending: its "vrnd" goes now, with `heard` (asked
    // only for the timing log) the song's sample frames heard by then. Painted: the plug-in has
    // painted it. Passed: the frame, taken from `song`, is over, whether it went to the plug-in
    // or not.
    void Sending(size_t frame, const std::function<uint64_t()>& heard);
    void Painted(size_t frame);
    void Passed(size_t frame, const SongFrames& song);

    // Ends the progress line, so that a line can follow on stderr or stdout.
    void EndProgressLine();

    // Saves the chosen frames and completes the animation, printing a line for each file saved;
    // the lines of those that could not be written (the others still are).
    std::vector<std::string> Finish();

private:
    struct SavedFrame {
        size_t frame;
        imagefiles::RgbImage picture;
    };
    bool ShowsProgress() const { return !options_.quiet && !options_.trace; }
    bool Chosen(size_t frame) const;
    void SavePictures(std::vector<std::string>& failures) const;

    const PlayerOptions& options_;
    HostWindow& window_;
    size_t songIndex_ = 0;
    bool progressShown_ = false;
    TimingLog timing_;

    // The pictures, of the first song.
    AnimationRecorder animation_;
    bool recording_ = false;
    std::vector<size_t> chosen_;
    std::vector<SavedFrame> saved_;
    size_t nextChosen_ = 0;
};

}  // namespace hostsim
