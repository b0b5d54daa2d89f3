// A publisher caught mid-write, as often as it can be: a thread that rewrites all eight numbers
// of a block, flipping them between two words as fast as it can until it is stopped. Each number
// is written with one aligned 32-bit store, so a reader that takes a number whole only ever sees
// one of the two words.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <span>

#include <windows.h>

#include "result/result.h"
#include "win32/unique_handle.h"

namespace viewer_testing {

// The pairs of words the tests flip the numbers between: all four bytes differ between the two
// words of a pair, so a number put together from bytes of both is neither.
struct FlipCase {
    const char* name;
    uint32_t first, second;
};

inline void PrintTo(const FlipCase& row, std::ostream* out) { *out << row.name; }

inline constexpr FlipCase FlipCases[] = {
    {"ZeroAndAllOnes", 0x00000000u, 0xFFFFFFFFu},
    {"TwoPatterns", 0x01020304u, 0x7F7E7D7Cu},
};

class NumberFlipper {
public:
    // Starts flipping. `block` holds the block's 1056 bytes from a 4-byte aligned start (a view
    // is page-aligned; a shorter or misaligned block is a programming error and throws). Its
    // numbers hold `first` when it returns, or the line that says why the thread cannot start.
    static result::Result<std::unique_ptr<NumberFlipper>> Start(std::span<std::byte> block,
                                                                uint32_t first, uint32_t second);
    NumberFlipper(const NumberFlipper&) = delete;
    NumberFlipper& operator=(const NumberFlipper&) = delete;
    // Stops the thread and waits for it.
    ~NumberFlipper();

    // How many times all eight numbers have been rewritten so far.
    uint64_t Rounds() const { return rounds_.load(); }

private:
    NumberFlipper(std::span<std::byte> block, uint32_t first, uint32_t second);
    static DWORD WINAPI Run(void* self);

    volatile uint32_t* numbers_;
    const uint32_t words_[2];
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> rounds_{0};
    win32::UniqueHandle thread_;
};

}  // namespace viewer_testing
