// ZeroFill clears exactly the bytes it is given, whatever their alignment, and nothing around.
#include <cstdint>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "plugin/zero_fill.h"

namespace {

constexpr uint8_t Guard = 0xEE;
constexpr int GuardBytes = 8;
constexpr int LargestCount = 40;

// Room for the guards on both sides of the largest count at any of the four alignments.
struct alignas(4) GuardedBuffer {
    uint8_t bytes[GuardBytes + 3 + LargestCount + GuardBytes];
};

TEST(ZeroFill, ClearsExactlyCountBytesAtEveryAlignment) {
    for (int alignment = 0; alignment <= 3; ++alignment) {
        for (int count = -1; count <= LargestCount; ++count) {
            SCOPED_TRACE(testing::Message() << "alignment " << alignment << ", count " << count);
            GuardedBuffer buffer;
            std::memset(buffer.bytes, Guard, sizeof buffer.bytes);
            const int start = GuardBytes + alignment;
            ASSERT_EQ(reinterpret_cast<uintptr_t>(&buffer.bytes[start]) % 4,
                      static_cast<uintptr_t>(alignment));

            ZeroFill(&buffer.bytes[start], count);

            const int end = start + (count > 0 ? count : 0);
            for (int index = 0; index < static_cast<int>(sizeof buffer.bytes); ++index) {
                const uint8_t expected = index >= start && index < end ? 0 : Guard;
                ASSERT_EQ(buffer.bytes[index], expected) << "byte " << index - start;
            }
        }
    }
}

TEST(ZeroFill, NegativeCountsOfAnySizeTouchNothing) {
    // Counts that would be large were they read as unsigned.
    const int32_t counts[] = {-4, -16, -17, -1000, std::numeric_limits<int32_t>::min()};
    for (int32_t count : counts) {
        SCOPED_TRACE(count);
        uint8_t bytes[32];
        std::memset(bytes, Guard, sizeof bytes);
        ZeroFill(&bytes[8], count);
        for (uint8_t byte : bytes) {
            ASSERT_EQ(byte, Guard);
        }
    }
}

}  // namespace
