// Records the five drawing calls of the plug-in (GetDC, CreateSolidBrush, FillRect,
// DeleteObject, ReleaseDC) by patching its imports. The calls still reach the system, so the
// window is painted as usual, unless a failure is asked for.
// Beside lib/plugin_probe's ResourceWatch, which only counts what any plug-in takes and gives
// back: the painter's tests need each call in order with its arguments (colour, rectangle).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <windows.h>

#include "plugin_probe/import_patch.h"

namespace tintvis_test {

enum class GdiCallKind { GetDC, CreateSolidBrush, FillRect, DeleteObject, ReleaseDC };
constexpr int GdiCallKinds = 5;

// One call with the arguments it took; fields that the kind does not have stay zero.
struct GdiCall {
    GdiCallKind kind;
    HWND window;      // GetDC, ReleaseDC
    HDC context;      // FillRect, ReleaseDC; GetDC: the context it returned
    COLORREF colour;  // CreateSolidBrush
    RECT rect;        // FillRect: the rectangle as passed
    HBRUSH brush;     // FillRect; CreateSolidBrush: the brush it returned
    HGDIOBJ object;   // DeleteObject
    intptr_t result;  // what the call returned, as an integer
};

// Installs on construction (one GdiRecorder at a time), restores the imports on destruction.
class GdiRecorder {
public:
    explicit GdiRecorder(HMODULE module);
    ~GdiRecorder();
    GdiRecorder(const GdiRecorder&) = delete;
    GdiRecorder& operator=(const GdiRecorder&) = delete;

    // False when the module does not import all five functions.
    bool Installed() const;

    // Off: only the counts are kept (for long runs).
    bool keepCalls = true;
    // On: GetDC returns null without asking the system; CreateSolidBrush likewise.
    bool failGetDC = false;
    bool failCreateSolidBrush = false;

    const std::vector<GdiCall>& Calls() const { return calls_; }
    std::size_t Count(GdiCallKind kind) const { return counts_[static_cast<int>(kind)]; }
    std::size_t TotalCount() const;
    // Contexts taken and not released, brushes created and not deleted, at this moment.
    long OpenContexts() const { return openContexts_; }
    long LiveBrushes() const { return liveBrushes_; }
    void Clear();

    // For the replacement functions.
    void Record(const GdiCall& call);
    void* Original(GdiCallKind kind) const;

private:
    std::vector<GdiCall> calls_;
    std::size_t counts_[GdiCallKinds] = {};
    long openContexts_ = 0;
    long liveBrushes_ = 0;
    std::unique_ptr<plugin_probe::ImportPatch> patches_[GdiCallKinds];
};

}  // namespace tintvis_test
