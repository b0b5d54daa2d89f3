// hostsim --timing FILE: when each frame was sent and where the song's clock stood then, one line
// a frame, for measuring how the pictures keep step with the sound. The times are the
// performance counter's ticks (the same clock a recorder on the machine can stamp its reads with).
//   hostsim timing: counter 10000000 ticks a second
//   song 1 frame 1 sent 8123456789 heard 0
#pragma once

#include <cstdint>
#include <string>

#include "result/result.h"
#include "owner/unique_file.h"

namespace hostsim {

class TimingLog {
public:
    // Creates the file and writes its first line, or says in one line why it cannot.
    result::Result<void> Open(const std::string& path);
    bool IsOpen() const { return static_cast<bool>(file_); }
    // Frame `frame` (from 1) of song `song` (from 1) sent at counter value `sentTicks`, with
    // `heardFrames` of the song heard by then.
    void Frame(size_t song, size_t frame, int64_t sentTicks, uint64_t heardFrames);

private:
    owner::UniqueFile file_;
};

}  // namespace hostsim
