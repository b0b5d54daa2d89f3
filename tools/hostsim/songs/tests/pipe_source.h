// The bytes of a span as a pipe gives them to the WAV parser: no size beforehand, and at most a
// given number of bytes a read, so that reads end inside headers and frames.
#pragma once

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>

#include "tools/hostsim/songs/wav_reader.h"

class PipeSource final : public hostsim::ByteSource {
public:
    PipeSource(std::span<const uint8_t> bytes, size_t piece) : bytes_(bytes), piece_(piece) {}
    result::Result<size_t> Read(std::span<uint8_t> into) override {
        const size_t count = std::min({into.size(), piece_, bytes_.size() - at_});
        if (count) std::memcpy(into.data(), bytes_.data() + at_, count);
        at_ += count;
        return count;
    }
    std::optional<uint64_t> Size() const override { return std::nullopt; }

private:
    std::span<const uint8_t> bytes_;
    size_t piece_;
    size_t at_ = 0;
};
