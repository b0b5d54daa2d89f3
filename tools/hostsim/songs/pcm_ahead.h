// Samples that a stream has read before they were asked for, given out in the order they came
// and in whole frames: what a stream that reads in larger pieces than it is asked for (a WAV
// file's blocks, the system decoder's buffers) keeps between its reads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "result/result.h"

namespace hostsim {

class PcmAhead {
public:
    // The bytes not yet given out.
    size_t Ready() const { return bytes_.size() - at_; }
    // Where a read puts what it reads: onto the end.
    std::vector<uint8_t>& Bytes() { return bytes_; }

    // Reads on until `wanted` bytes are ready or `ended` holds, which the reads set at the end of
    // the stream: `more(into)` reads onto the end of `into` and returns a result::Result, whose
    // failure stops the reading and is given back.
    template <typename More>
    result::Result<void> Fill(size_t wanted, const bool& ended, More&& more) {
        if (Ready() >= wanted || ended) return {};
        bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(at_));
        at_ = 0;
        while (bytes_.size() < wanted && !ended)
            if (auto read = more(bytes_); !read) return result::Failure(std::move(read).error());
        return {};
    }

    // Gives out at most `wanted` bytes, whole frames of `frameBytes` each, as the whole of
    // `pcm`; returns how many. A part of a frame is not given.
    size_t Take(size_t wanted, size_t frameBytes, std::vector<uint8_t>& pcm) {
        const size_t take = std::min(wanted, Ready() / frameBytes * frameBytes);
        const auto from = bytes_.begin() + static_cast<std::ptrdiff_t>(at_);
        pcm.assign(from, from + static_cast<std::ptrdiff_t>(take));
        at_ += take;
        return take;
    }

private:
    std::vector<uint8_t> bytes_;
    size_t at_ = 0;  // of the bytes, those before this have been given out
};

}  // namespace hostsim
