// Named shared memory: a section of the system's paging file under a name by which other
// processes open it, and a view of all of it, owned by one object: the view is unmapped and the
// handle closed when it goes. The section lives while any process holds a handle or a view.
//
//   auto made = win32::SharedMemory::Create("hostsim-validate-12", sizeof(Block));
//   if (!made) return Failure(made.error().message);   // one line, the system's words in it
//   auto* block = static_cast<Block*>(made->View());  // zero-filled
//   auto seen = win32::SharedMemory::Open("hostsim-validate-12");  // another process, by name
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

#include "result/result.h"
#include "unique_handle.h"

namespace win32 {

// Why shared memory could not be made or opened: the kind for callers that act on it, and one
// line for people.
struct SharedMemoryError {
    enum class Kind { AlreadyExists, NotFound, Failed };
    Kind kind;
    std::string message;
};

class SharedMemory {
public:
    // Committed: every page can be read and written. ReserveOnly: the pages are only reserved,
    // never committed, so a view of them maps but none of its bytes may be touched.
    enum class Pages { Committed, ReserveOnly };

    // Makes the memory `name` of `size` bytes, zero-filled, and maps all of it. Fails
    // AlreadyExists when some process holds memory of that name already (the new handle would
    // only alias it), Failed otherwise.
    static result::Result<SharedMemory, SharedMemoryError> Create(const std::string& name,
                                                                  std::size_t size,
                                                                  Pages pages = Pages::Committed);
    // Opens the memory `name` with all access and maps all of it. Fails NotFound or Failed.
    static result::Result<SharedMemory, SharedMemoryError> Open(const std::string& name);

    // None: no memory, no view.
    SharedMemory() = default;

    HANDLE Mapping() const { return mapping_.get(); }
    void* View() const { return view_.get(); }
    // The bytes from the view's start that may be read and written: the whole section rounded up
    // to pages where it is committed, none where its pages are only reserved.
    std::size_t CommittedBytes() const;

private:
    SharedMemory(UniqueHandle mapping, UniqueView view);

    // The view goes before the handle.
    UniqueHandle mapping_;
    UniqueView view_;
};

}  // namespace win32
