/*
 * Routes a module's HeapAlloc and HeapFree through the current HeapRecorder. The patched imports
 * lead to two free functions, which forward to the recorder's methods through a file-wide pointer;
 * those do the real heap work, count it and optionally store it. The pointer must be valid as long
 * as either patch is in place.
 */
#include "heap_recorder.h"

#include <cstring>

namespace tintvis_test {

using plugin_probe::ImportPatch;

namespace {

HeapRecorder* activeRecorder = nullptr;

constexpr unsigned char Poison = 0xA5;

LPVOID WINAPI RecordHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
    return activeRecorder->Allocate(heap, flags, size);
}

BOOL WINAPI RecordHeapFree(HANDLE heap, DWORD flags, LPVOID block) {
    return activeRecorder->Release(heap, flags, block);
}

}  // namespace

HeapRecorder::HeapRecorder(HMODULE module) {
    activeRecorder = this;
    allocPatch_ = std::make_unique<ImportPatch>(module, "kernel32.dll", "HeapAlloc",
                                                reinterpret_cast<void*>(RecordHeapAlloc));
    freePatch_ = std::make_unique<ImportPatch>(module, "kernel32.dll", "HeapFree",
                                               reinterpret_cast<void*>(RecordHeapFree));
}

HeapRecorder::~HeapRecorder() {
    // Both imports are restored before the pointer is cleared, as the replacements use it
    // unchecked.
    allocPatch_.reset();
    freePatch_.reset();
    activeRecorder = nullptr;
}

void HeapRecorder::Clear() {
    allocationCount_ = 0;
    releaseCount_ = 0;
    allocations_.clear();
    releases_.clear();
}

void* HeapRecorder::Allocate(HANDLE heap, DWORD flags, SIZE_T size) {
    // Counts attempts, so a failed allocation counts too and is stored with a null block.
    ++allocationCount_;
    void* block = nullptr;
    if (!failAllocations) {
        // The zeroing flag is withheld from the system and carried out below, after the poison;
        // the stored flags remain the caller's own.
        block = HeapAlloc(heap, flags & ~static_cast<DWORD>(HEAP_ZERO_MEMORY), size);
        if (block != nullptr) {
            std::memset(block, Poison, size);
            if ((flags & HEAP_ZERO_MEMORY) != 0) {
                std::memset(block, 0, size);
            }
        }
    }
    if (keepCalls) {
        allocations_.push_back({heap, flags, size, block});
    }
    return block;
}

BOOL HeapRecorder::Release(HANDLE heap, DWORD flags, void* block) {
    ++releaseCount_;
    const BOOL result = HeapFree(heap, flags, block);
    if (keepCalls) {
        // After a successful free the block is only an address to match against allocations.
        releases_.push_back({heap, flags, block, result});
    }
    return result;
}

}  // namespace tintvis_test
