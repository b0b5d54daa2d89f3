/*
 * Reads the published block through its shared memory name and decodes it by offset, without the
 * writer's code. Waiting has two signals: the publisher's line on stdout says that the block is
 * filled, and a failed open of the name says that it is gone. Each access opens and closes its own
 * handle.
 */
#include "raw_block.h"

#include <cstring>

#include <windows.h>

#include "viewer/info_block.h"
#include "win32/unique_handle.h"
#include "win32/wait_until.h"

namespace blockpub_test {
namespace {

constexpr DWORD WaitMs = 20000;

}  // namespace

// Little-endian: bytes EF BE AD DE give 0xDEADBEEF. The caller keeps offset + 3 inside the block.
uint32_t WordAt(std::span<const std::byte> block, std::size_t offset) {
    return std::to_integer<uint32_t>(block[offset]) |
           std::to_integer<uint32_t>(block[offset + 1]) << 8 |
           std::to_integer<uint32_t>(block[offset + 2]) << 16 |
           std::to_integer<uint32_t>(block[offset + 3]) << 24;
}

// The explicit count keeps the NULs that pad a field.
std::string BytesAt(std::span<const std::byte> block, std::size_t offset, std::size_t count) {
    return std::string(reinterpret_cast<const char*>(block.data() + offset), count);
}

std::optional<std::vector<std::byte>> CopyPublishedBlock() {
    const win32::UniqueHandle mapping(OpenFileMappingA(FILE_MAP_READ, FALSE, InfoBlockName));
    if (!mapping) return std::nullopt;
    const win32::UniqueView view(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0));
    if (!view) return std::nullopt;
    std::vector<std::byte> copy(InfoBlockSize);
    std::memcpy(copy.data(), view.get(), copy.size());
    return copy;
}

std::optional<std::vector<std::byte>> WaitForPublishedBlock(const win32::ChildProcess& publisher) {
    const bool ready = win32::WaitUntil(
        [&] { return publisher.Output().find("blockpub: publishing") != std::string::npos; },
        WaitMs, 10);
    if (!ready) return std::nullopt;
    return CopyPublishedBlock();
}

bool WaitForBlockGone() {
    // The probe's handle closes at once; held open, it would itself keep the block alive.
    return win32::WaitUntil(
        [] { return !win32::UniqueHandle(OpenFileMappingA(FILE_MAP_READ, FALSE, InfoBlockName)); },
        WaitMs, 10);
}

}  // namespace blockpub_test
