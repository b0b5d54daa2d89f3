// Numbers in byte buffers, least significant byte first, as the Windows file formats (BMP, ICO,
// WAV) store them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace little_endian {

inline void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// The caller makes sure that the bytes at `at` lie inside `in`.
inline std::uint16_t Get16(std::span<const std::uint8_t> in, std::size_t at) {
    return static_cast<std::uint16_t>(in[at] | (in[at + 1] << 8));
}

inline std::uint32_t Get32(std::span<const std::uint8_t> in, std::size_t at) {
    return std::uint32_t{Get16(in, at)} | (std::uint32_t{Get16(in, at + 2)} << 16);
}

}  // namespace little_endian
