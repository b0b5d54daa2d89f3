/*
 * Computes CRC-32 with one lookup per byte in a table built at compile time, and Adler-32 from two
 * running sums. Both take an earlier result as their starting state, so data can be summed in
 * pieces, provided the pieces come in order.
 */
#include "checksums.h"

#include <array>

namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> CrcTable = MakeCrcTable();

}  // namespace

uint32_t Crc32(const uint8_t* bytes, size_t count, uint32_t crc) {
    // Undoes the closing inversion of the previous call, so the pieces chain; a first call with 0
    // starts from all ones.
    crc = ~crc;
    for (size_t i = 0; i < count; ++i) crc = CrcTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

uint32_t Adler32(const uint8_t* bytes, size_t count, uint32_t adler) {
    constexpr uint32_t Modulus = 65521;
    uint32_t a = adler & 0xFFFF;
    uint32_t b = adler >> 16;
    while (count > 0) {
        // 5552 bytes is the longest run whose sums cannot overflow 32 bits before the modulo.
        const size_t run = count < 5552 ? count : 5552;
        for (size_t i = 0; i < run; ++i) {
            a += bytes[i];
            b += a;
        }
        a %= Modulus;
        b %= Modulus;
        bytes += run;
        count -= run;
    }
    return (b << 16) | a;
}
