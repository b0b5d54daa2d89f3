#include "block_reader.h"

#include <windows.h>

#include <cstdio>

namespace {

// Another process writes the block: read through volatile so that each field is fetched once,
// when asked for, and the reads are not merged or repeated.
const volatile unsigned char* BlockBytes(const InfoBlock* block) {
    return reinterpret_cast<const volatile unsigned char*>(block);
}

bool IsReadableProtection(DWORD protection) {
    if ((protection & (PAGE_GUARD | PAGE_NOACCESS)) != 0) return false;
    const DWORD access = protection & 0xFFu;
    return access == PAGE_READONLY || access == PAGE_READWRITE || access == PAGE_WRITECOPY ||
           access == PAGE_EXECUTE_READ || access == PAGE_EXECUTE_READWRITE ||
           access == PAGE_EXECUTE_WRITECOPY;
}

}  // namespace

std::string ReadBlockText(const InfoBlock* block, int index) {
    const volatile unsigned char* field =
        BlockBytes(block) + InfoTextOffset(static_cast<std::size_t>(index));
    std::string text;
    for (std::size_t i = 0; i < InfoTextSize; ++i) {
        const unsigned char byte = field[i];
        if (byte == 0) break;
        text.push_back(static_cast<char>(byte));
    }
    return text;
}

std::string ReadBlockNumber(const InfoBlock* block, int index) {
    // One aligned 32-bit load, never four byte loads: the publisher may store a new number while
    // it is read, and bytes taken at different moments can make a number it never stored. The
    // numbers start at offset 0x400 of a view that starts on a page, so each is 4-byte aligned,
    // and an aligned 32-bit load is whole on every x86 processor. The volatile access makes the
    // compiler emit exactly that one load, neither split nor repeated.
    const auto* field = reinterpret_cast<const volatile std::uint32_t*>(
        BlockBytes(block) + InfoValueOffset(static_cast<std::size_t>(index)));
    const std::uint32_t raw = *field;  // little-endian, as the processor reads it
    char line[16];
    std::snprintf(line, sizeof line, "%i", static_cast<int>(static_cast<std::int32_t>(raw)));
    return line;
}

bool IsBlockReadable(const void* block) {
    const auto* at = static_cast<const unsigned char*>(block);
    const unsigned char* end = at + InfoBlockSize;
    while (at < end) {
        MEMORY_BASIC_INFORMATION region{};
        if (VirtualQuery(at, &region, sizeof region) != sizeof region) return false;
        if (region.State != MEM_COMMIT || !IsReadableProtection(region.Protect)) return false;
        const unsigned char* regionEnd =
            static_cast<const unsigned char*>(region.BaseAddress) + region.RegionSize;
        if (regionEnd <= at) return false;
        at = regionEnd;
    }
    return true;
}
