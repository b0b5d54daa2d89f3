// ZeroFill: the one routine through which the plug-in clears memory.
#pragma once

#include <cstdint>

// Sets `count` bytes from `address` on to zero; a count of 0 or less does nothing.
// Above 16 bytes it clears single bytes up to the next 4-byte boundary, then whole 32-bit words
// while at least 4 bytes remain, then the rest byte by byte; 16 bytes or fewer go byte by byte.
void ZeroFill(void* address, int32_t count);
