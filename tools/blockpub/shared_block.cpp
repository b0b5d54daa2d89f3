/*
 * Creates or opens the named section, maps it whole, and hands both handle and view to one
 * SharedBlock. Until then they sit in owning locals, so an early return on failure releases what
 * was acquired. Both ways also settle whether the pages may be touched, and Bytes() relies on that
 * answer before it gives out any memory.
 */
#include "shared_block.h"

#include <cstring>
#include <utility>

namespace info_block {

using result::Failure;

namespace {

std::string SystemMessage(const char* what, DWORD error) {
    return std::string(what) + " (error " + std::to_string(error) + ")";
}

}  // namespace

result::Result<SharedBlock, BlockError> SharedBlock::Create(const BlockOptions& options) {
    // SEC_RESERVE leaves the pages without storage, so touching them faults; SEC_COMMIT makes them
    // usable at once.
    const DWORD protection = PAGE_READWRITE | (options.reserveOnly ? SEC_RESERVE : SEC_COMMIT);
    const auto size = static_cast<DWORD>(options.size);
    win32::UniqueHandle mapping(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, protection, 0,
                                                   size, options.name.c_str()));
    // Read straight away and on success too, because CreateFileMapping returns a valid handle even
    // when the name exists and tells the difference only through this code.
    const DWORD error = GetLastError();
    if (!mapping)
        return Failure(
            BlockError{BlockError::Kind::Failed, SystemMessage("cannot create the block", error)});
    // Returning closes the new handle, and the other publisher's block has been neither mapped nor
    // zeroed.
    if (error == ERROR_ALREADY_EXISTS) {
        return Failure(BlockError{BlockError::Kind::AlreadyExists,
                                  options.name + " already exists: another publisher is running"});
    }
    // A length of 0 maps the section from the offset to its end.
    win32::UniqueView view(MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (!view)
        return Failure(BlockError{BlockError::Kind::Failed,
                                  SystemMessage("cannot map the block", GetLastError())});
    // Skipped for a reserve-only block, where the first write would fault.
    if (!options.reserveOnly) std::memset(view.get(), 0, options.size);
    return SharedBlock(std::move(mapping), std::move(view), options.size, !options.reserveOnly);
}

result::Result<SharedBlock, BlockError> SharedBlock::Open(const std::string& name) {
    win32::UniqueHandle mapping(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str()));
    if (!mapping) {
        const DWORD error = GetLastError();
        return Failure(BlockError{
            error == ERROR_FILE_NOT_FOUND ? BlockError::Kind::NotFound : BlockError::Kind::Failed,
            SystemMessage("cannot open the block", error)});
    }
    win32::UniqueView view(MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (!view)
        return Failure(BlockError{BlockError::Kind::Failed,
                                  SystemMessage("cannot map the block", GetLastError())});
    // The size and the state of the pages come from the view itself, not from the name.
    MEMORY_BASIC_INFORMATION info{};
    // If the query fails, `info` stays zeroed, its state is not MEM_COMMIT, and the block counts
    // as inaccessible.
    VirtualQuery(view.get(), &info, sizeof info);
    // RegionSize is in whole pages, so a block of 1056 bytes shows as 4096 with 4 KB pages. That
    // is why the size kept is InfoBlockSize and not the region's.
    const bool committed = info.State == MEM_COMMIT && info.RegionSize >= InfoBlockSize;
    return SharedBlock(std::move(mapping), std::move(view), committed ? InfoBlockSize : 0,
                       committed);
}

SharedBlock::SharedBlock(win32::UniqueHandle mapping, win32::UniqueView view, std::size_t size,
                         bool accessible)
    : mapping_(std::move(mapping)), view_(std::move(view)), size_(size), accessible_(accessible) {}

std::span<std::byte> SharedBlock::Bytes() {
    // For an inaccessible block the empty span makes Write() throw std::length_error from the
    // Writer's size check, before any page is touched.
    if (!accessible_ || !view_) return {};
    return {static_cast<std::byte*>(view_.get()), size_};
}

std::span<const std::byte> SharedBlock::Bytes() const {
    if (!accessible_ || !view_) return {};
    return {static_cast<const std::byte*>(view_.get()), size_};
}

}  // namespace info_block
