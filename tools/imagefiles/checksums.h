// The two checksums of a PNG file: CRC-32 over each chunk, Adler-32 over the zlib stream's data.
#pragma once

#include <cstddef>
#include <cstdint>

// CRC-32 with the reflected polynomial 0xEDB88320, initial value and final xor all ones.
// Pass the previous result as `crc` to continue over more bytes (0 to start).
uint32_t Crc32(const uint8_t* bytes, size_t count, uint32_t crc = 0);

// Adler-32: two 16-bit sums modulo 65521. Pass the previous result to continue (1 to start).
uint32_t Adler32(const uint8_t* bytes, size_t count, uint32_t adler = 1);
