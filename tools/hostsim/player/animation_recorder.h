// Records a playback as an animated PNG while it plays: after each render frame the host asks
// whether the animation takes a picture of it (see animation_clock.h for which frames do) and
// hands over the window's picture, which goes to the file at once, as often as the animation
// shows it. Only the writer's last frame stays in memory, however long the playback.
#pragma once

#include <cstdint>
#include <string>

#include "imagefiles/apng_file.h"
#include "result/result.h"
#include "imagefiles/rgb_image.h"

namespace hostsim {

class AnimationRecorder {
public:
    // Creates the file for pictures of `width` x `height` of a playback of `samples` samples at
    // `sampleRate`, at `fps` frames a second,
    // or says in one line why it cannot.
    result::Result<void> Open(const std::string& path, unsigned fps, uint64_t samples,
                              uint32_t sampleRate, int width, int height);

    // Whether the animation shows render frame `renderFrame` (from 0) at all; false once a
    // write has failed.
    bool Wants(size_t renderFrame) const;

    // Writes `picture`, the window after render frame `renderFrame`, as every animation frame
    // that shows it. A failure is kept for Finish, and nothing more is written.
    void Add(size_t renderFrame, const imagefiles::RgbImage& picture);

    // Completes the file, or says in one line why it could not be written (the file is then
    // gone). The playback may have ended early, closed by the user: the animation ends there.
    result::Result<void> Finish();

    size_t FramesWritten() const { return next_; }

private:
    imagefiles::ApngWriter writer_;
    uint32_t sampleRate_ = 0;
    unsigned fps_ = 0;
    size_t frameCount_ = 0;  // the animation's frames for the whole playback
    size_t next_ = 0;        // the next animation frame to write
    std::string error_;      // the first failure to write
};

}  // namespace hostsim
