/*
 * Creates or opens a named section, maps all of it and hands handle and view to one SharedMemory.
 * Both ways take the handle first and the view second, and a failure at either step returns a kind
 * with a line of text. The local owners give back whatever was obtained by then.
 */
#include "shared_memory.h"

#include <cstring>
#include <utility>

#include "system_message.h"

namespace win32 {

using result::Failure;

namespace {

// "cannot open the shared memory NAME: The system cannot find the file specified (error 2)"
Failure<SharedMemoryError> Refused(SharedMemoryError::Kind kind, const char* what,
                                   const std::string& name, DWORD error) {
    return Failure(SharedMemoryError{kind, std::string("cannot ") + what + " the shared memory " +
                                               name + ": " + SystemErrorText(error)});
}

}  // namespace

result::Result<SharedMemory, SharedMemoryError> SharedMemory::Create(const std::string& name,
                                                                     std::size_t size,
                                                                     Pages pages) {
    using Kind = SharedMemoryError::Kind;
    const DWORD protection =
        PAGE_READWRITE | (pages == Pages::ReserveOnly ? SEC_RESERVE : SEC_COMMIT);
    UniqueHandle mapping(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, protection, 0,
                                            static_cast<DWORD>(size), name.c_str()));
    // Read at once, on success too: for a name already in use CreateFileMappingA still returns a
    // valid handle, to the existing section, and only the last error tells. The early return below
    // closes that handle.
    const DWORD error = GetLastError();
    if (!mapping) return Refused(Kind::Failed, "create", name, error);
    if (error == ERROR_ALREADY_EXISTS)
        return Failure(SharedMemoryError{Kind::AlreadyExists,
                                         "the shared memory " + name + " exists already"});
    UniqueView view(MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (!view) return Refused(Kind::Failed, "map", name, GetLastError());
    // Only committed pages may be written; touching a merely reserved one would raise an access
    // violation.
    if (pages == Pages::Committed) std::memset(view.get(), 0, size);
    return SharedMemory(std::move(mapping), std::move(view));
}

result::Result<SharedMemory, SharedMemoryError> SharedMemory::Open(const std::string& name) {
    using Kind = SharedMemoryError::Kind;
    UniqueHandle mapping(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str()));
    if (!mapping) {
        const DWORD error = GetLastError();
        // Only a missing name is NotFound; a denied access, for one, is Failed.
        return Refused(error == ERROR_FILE_NOT_FOUND ? Kind::NotFound : Kind::Failed, "open", name,
                       error);
    }
    UniqueView view(MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (!view) return Refused(Kind::Failed, "map", name, GetLastError());
    return SharedMemory(std::move(mapping), std::move(view));
}

SharedMemory::SharedMemory(UniqueHandle mapping, UniqueView view)
    : mapping_(std::move(mapping)), view_(std::move(view)) {}

std::size_t SharedMemory::CommittedBytes() const {
    // The size and the state of the pages come from the view itself, not from the name.
    MEMORY_BASIC_INFORMATION info{};
    // An empty owner answers 0 here, before the system is asked about a null address.
    if (!view_ || VirtualQuery(view_.get(), &info, sizeof info) == 0) return 0;
    // RegionSize counts whole pages: with 4096-byte pages, a section made with 100 bytes gives
    // 4096.
    return info.State == MEM_COMMIT ? info.RegionSize : 0;
}

}  // namespace win32
