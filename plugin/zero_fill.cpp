#include "zero_fill.h"

namespace {

// Word stores into memory of any type: may_alias keeps the optimiser from assuming that a word
// written here cannot be the byte array or record that the caller reads next.
using AliasingWord = uint32_t __attribute__((may_alias));

constexpr int32_t WordSize = 4;
constexpr int32_t LongestByteByByteFill = 16;

}  // namespace

void ZeroFill(void* address, int32_t count) {
    if (count <= 0) {
        return;
    }
    auto* cursor = static_cast<unsigned char*>(address);
    if (count > LongestByteByByteFill) {
        while ((reinterpret_cast<uintptr_t>(cursor) % WordSize) != 0) {
            *cursor++ = 0;
            --count;
        }
        while (count >= WordSize) {
            *reinterpret_cast<AliasingWord*>(cursor) = 0;
            cursor += WordSize;
            count -= WordSize;
        }
    }
    while (count > 0) {
        *cursor++ = 0;
        --count;
    }
}
