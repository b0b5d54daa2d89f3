#include "number_flipper.h"

#include <stdexcept>
#include <string>

#include "viewer/info_block.h"
#include "win32/system_message.h"

namespace viewer_testing {

NumberFlipper::NumberFlipper(std::span<std::byte> block, uint32_t first, uint32_t second)
    : numbers_(reinterpret_cast<volatile uint32_t*>(block.data() + InfoValueOffset(0))),
      words_{first, second} {
    if (block.size() < InfoBlockSize)
        throw std::runtime_error("NumberFlipper: the block is shorter than 1056 bytes");
    // Aligned 32-bit stores are not split on Windows, so a single number is always one of the two
    // words.
    if (reinterpret_cast<uintptr_t>(numbers_) % 4 != 0)
        throw std::runtime_error("NumberFlipper: the numbers are not 4-byte aligned");
    // The block holds the first word from the start, before the thread begins to flip.
    for (std::size_t i = 0; i < InfoValueCount; ++i) numbers_[i] = first;
}

result::Result<std::unique_ptr<NumberFlipper>> NumberFlipper::Start(std::span<std::byte> block,
                                                                    uint32_t first,
                                                                    uint32_t second) {
    std::unique_ptr<NumberFlipper> flipper(new NumberFlipper(block, first, second));
    flipper->thread_.reset(
        CreateThread(nullptr, 0, &NumberFlipper::Run, flipper.get(), 0, nullptr));
    if (!flipper->thread_)
        return result::Failure("NumberFlipper: no thread: " +
                               win32::SystemErrorText(GetLastError()));
    return flipper;
}

// Waits for the thread to end before the members it uses go. The caller's block must outlive this
// object.
NumberFlipper::~NumberFlipper() {
    stop_ = true;
    if (thread_) WaitForSingleObject(thread_.get(), INFINITE);
}

DWORD WINAPI NumberFlipper::Run(void* self) {
    auto& flipper = *static_cast<NumberFlipper*>(self);
    for (uint64_t round = 0; !flipper.stop_.load(std::memory_order_relaxed); ++round) {
        // Even rounds write the first word and odd ones the second, so the block first changes in
        // round 1.
        const uint32_t word = flipper.words_[round & 1u];
        for (std::size_t i = 0; i < InfoValueCount; ++i) flipper.numbers_[i] = word;
        flipper.rounds_.store(round + 1, std::memory_order_relaxed);
        // Leaves the processor to the reader now and then, should the two have only one to share.
        if (round % 256 == 0) SwitchToThread();
    }
    return 0;
}

}  // namespace viewer_testing
