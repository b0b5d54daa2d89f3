#include "raw_block.h"

#include <cstring>

#include <windows.h>

namespace blockpub_test {
namespace {

constexpr DWORD WaitMs = 20000;

}  // namespace

uint32_t WordAt(std::span<const std::byte> block, std::size_t offset) {
    return std::to_integer<uint32_t>(block[offset]) | std::to_integer<uint32_t>(block[offset + 1]) << 8 |
           std::to_integer<uint32_t>(block[offset + 2]) << 16 |
           std::to_integer<uint32_t>(block[offset + 3]) << 24;
}

std::string BytesAt(std::span<const std::byte> block, std::size_t offset, std::size_t count) {
    return std::string(reinterpret_cast<const char*>(block.data() + offset), count);
}

std::optional<std::vector<std::byte>> CopyPublishedBlock() {
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, "VELDRIXJUKORA");
    if (mapping == nullptr) return std::nullopt;
    std::optional<std::vector<std::byte>> copy;
    if (const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0)) {
        copy.emplace(1056);
        std::memcpy(copy->data(), view, 1056);
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
    return copy;
}

std::optional<std::vector<std::byte>> WaitForPublishedBlock() {
    const ULONGLONG deadline = GetTickCount64() + WaitMs;
    do {
        if (auto block = CopyPublishedBlock()) return block;
        Sleep(10);
    } while (GetTickCount64() < deadline);
    return std::nullopt;
}

bool WaitForBlockGone() {
    const ULONGLONG deadline = GetTickCount64() + WaitMs;
    do {
        HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, "VELDRIXJUKORA");
        if (mapping == nullptr) return true;
        CloseHandle(mapping);
        Sleep(10);
    } while (GetTickCount64() < deadline);
    return false;
}

}  // namespace blockpub_test
