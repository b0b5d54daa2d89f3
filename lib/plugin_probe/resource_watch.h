// Counts what a loaded module takes from the system and gives back: heap memory, the device
// contexts of windows, and GDI objects (brushes, pens, fonts, bitmaps, regions, palettes and
// memory device contexts). Every import of the module that takes or gives back one of them is
// replaced, in the module's import address table, by a function that calls the system's own and
// counts what it did; calls of the rest of the process are not seen.
//
// Memory is watched through the kernel's heap, local and global allocators and the C runtime's
// malloc family, from the first C runtime DLL the module imports it from (msvcrt.dll,
// ucrtbase.dll or the api-ms-win-crt heap set); a C runtime linked into the module calls the
// kernel's heap, which is watched. A call counts once it has succeeded: a failed allocation
// takes nothing, and releasing nothing gives nothing back.
//
// The module's own threads call through the same table. What they take is counted with the
// rest, but for the device contexts of windows: those are asked for on the thread that made the
// watch (the host's) or on another, and another thread's requests are kept apart, as a fault of
// their own, and counted nowhere else. The counts are kept under a lock, whichever thread calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <windows.h>

#include "import_patch.h"

namespace plugin_probe {

enum class ResourceKind {
    HeapBlock,  // HeapAlloc, LocalAlloc, GlobalAlloc, malloc and kin; their frees
    WindowDc,   // GetDC, GetDCEx, GetWindowDC, BeginPaint; ReleaseDC, EndPaint
    GdiObject,  // Create* of gdi32 and CreateCompatibleDC, CreateDC; DeleteObject, DeleteDC
};
constexpr int ResourceKinds = 3;

struct ResourceTally {
    std::size_t taken = 0;      // calls that took one (a reallocation takes one and gives one back)
    std::size_t givenBack = 0;  // calls that gave one back
    std::size_t refused = 0;    // allocations turned down on request
    std::size_t failed = 0;     // calls that the system answered with nothing (none was left)
    long Outstanding() const { return static_cast<long>(taken) - static_cast<long>(givenBack); }
};

// The calls of one watched import so far.
struct ImportCalls {
    std::string function;  // as imported, e.g. "CreateSolidBrush"
    ResourceKind kind;
    std::size_t calls;  // every call, successful or not
};

// Installs on construction (one ResourceWatch at a time), restores the imports on destruction.
class ResourceWatch {
public:
    explicit ResourceWatch(HMODULE module);
    ~ResourceWatch();
    ResourceWatch(const ResourceWatch&) = delete;
    ResourceWatch& operator=(const ResourceWatch&) = delete;

    // On: every watched allocation of the module fails, as when memory has run out.
    bool failAllocations = false;
    // From now on the allocation of number `number` (the first is 1) fails, and every other one
    // goes through, as when memory ran short for a moment; 0 refuses none. A runtime linked into
    // the module that allocates on its way to report the failure (a C++ exception) then can.
    void RefuseAllocationNumber(std::size_t number);
    // Whether the allocation about to be made is to fail; counts it.
    bool Refusing();

    const ResourceTally& Tally(ResourceKind kind) const { return tallies_[static_cast<int>(kind)]; }
    // The watched imports that the module has, with their calls; those of `kind` only.
    std::vector<ImportCalls> Calls() const;
    std::vector<ImportCalls> Calls(ResourceKind kind) const;
    // Forgets every count and request (the imports stay watched, and so do the holdings).
    void Clear();

    // The device contexts of windows asked for (GetDC and kin, BeginPaint among them; CreateDC
    // asks for the display's, as GetDC of no window does), whether the system granted them or
    // not: each function and window once, in the order first asked, since the last Clear or
    // ForgetDcRequests.
    struct DcRequest {
        const char* function;
        HWND window;       // null: the screen
        DWORD thread = 0;  // the thread that asked, for one of another thread than the host's
    };
    // Those of the host's thread (read on that thread only).
    const std::vector<DcRequest>& DcRequests() const { return dcRequests_; }
    // Those of other threads: each function, window and thread once.
    std::vector<DcRequest> DcRequestsOfOtherThreads() const;
    void ForgetDcRequests();

    // What the module holds now: the blocks, device contexts and objects it took while watched
    // and has not given back. Each holding is numbered as it is taken.
    std::uint64_t Sequence() const { return sequence_; }
    std::size_t Held(ResourceKind kind) const { return holdings_[static_cast<int>(kind)].size(); }
    std::size_t HeldBytes() const;  // the sizes of the blocks held
    // Releases the device contexts, or deletes the GDI objects, that the module took after
    // holding number `since` and still holds, as the system would when it ended; answers how
    // many. Heap blocks are never given back (the module may still use them).
    std::size_t GiveBack(ResourceKind kind, std::uint64_t since);

    // For the replacement functions.
    void* Original(int function) const;
    void Count(int function, bool took, bool gaveBack);
    void Refuse(int function);
    void Hold(int function, void* handle, std::uintptr_t detail);
    void Drop(int function, const void* handle);
    void Fail(int function);
    void AskedForDc(int function, HWND window);

private:
    // Whether a call of `function` on this thread is a device context of another thread's.
    bool ElsewhereDc(int function) const;

    const DWORD home_;               // the thread that made the watch: the host's
    mutable CRITICAL_SECTION lock_;  // over everything below
    std::vector<std::unique_ptr<ImportPatch>> patches_;  // by function, null when not imported
    std::vector<std::size_t> calls_;                     // by function
    ResourceTally tallies_[ResourceKinds];
    struct Holding {
        std::uintptr_t detail;  // a block's size, a device context's window
        int function;           // the call that took it
        std::uint64_t sequence;
    };
    std::unordered_map<void*, Holding> holdings_[ResourceKinds];
    std::uint64_t sequence_ = 0;
    std::size_t refuseNumber_ = 0;     // RefuseAllocationNumber's
    std::size_t allocationsMade_ = 0;  // since it was called
    std::vector<DcRequest> dcRequests_;
    std::vector<DcRequest> elsewhereDcRequests_;
};

}  // namespace plugin_probe
