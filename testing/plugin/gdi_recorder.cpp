/*
 * Stands between a module and five drawing functions. The constructor points the module's imports
 * at the free functions here; each finds the current recorder through one file-wide pointer, calls
 * the original through its patch and hands a filled GdiCall to Record, which counts and optionally
 * stores it. System callbacks carry no recorder argument, hence the shared pointer: it must be set
 * before the first patch goes in and cleared after the last comes out.
 */
#include "gdi_recorder.h"

namespace tintvis_test {

using plugin_probe::ImportPatch;

namespace {

GdiRecorder* activeRecorder = nullptr;

// The patch keeps the original as a plain void*, and the cast is not checked: `Function` must be
// the exact type, calling convention included, of the function that `kind` names.
template <typename Function>
Function OriginalOf(GdiCallKind kind) {
    return reinterpret_cast<Function>(activeRecorder->Original(kind));
}

HDC WINAPI RecordGetDC(HWND window) {
    // A forced failure is recorded like a real call, with a null context and result 0.
    HDC context = activeRecorder->failGetDC
                      ? nullptr
                      : OriginalOf<decltype(&GetDC)>(GdiCallKind::GetDC)(window);
    GdiCall call{};
    call.kind = GdiCallKind::GetDC;
    call.window = window;
    call.context = context;
    call.result = reinterpret_cast<intptr_t>(context);
    activeRecorder->Record(call);
    return context;
}

HBRUSH WINAPI RecordCreateSolidBrush(COLORREF colour) {
    HBRUSH brush =
        activeRecorder->failCreateSolidBrush
            ? nullptr
            : OriginalOf<decltype(&CreateSolidBrush)>(GdiCallKind::CreateSolidBrush)(colour);
    GdiCall call{};
    call.kind = GdiCallKind::CreateSolidBrush;
    call.colour = colour;
    call.brush = brush;
    call.result = reinterpret_cast<intptr_t>(brush);
    activeRecorder->Record(call);
    return brush;
}

int WINAPI RecordFillRect(HDC context, const RECT* rect, HBRUSH brush) {
    GdiCall call{};
    call.kind = GdiCallKind::FillRect;
    call.context = context;
    // A null rect is recorded as all zeros but still passed on as null.
    if (rect != nullptr) {
        call.rect = *rect;
    }
    call.brush = brush;
    const int result = OriginalOf<decltype(&FillRect)>(GdiCallKind::FillRect)(context, rect, brush);
    call.result = result;
    activeRecorder->Record(call);
    return result;
}

BOOL WINAPI RecordDeleteObject(HGDIOBJ object) {
    GdiCall call{};
    call.kind = GdiCallKind::DeleteObject;
    call.object = object;
    const BOOL result = OriginalOf<decltype(&DeleteObject)>(GdiCallKind::DeleteObject)(object);
    // Recorded after the call, since the result is part of the record. The stored handle is then
    // only a value to compare, as a successful delete has ended the object.
    call.result = result;
    activeRecorder->Record(call);
    return result;
}

int WINAPI RecordReleaseDC(HWND window, HDC context) {
    GdiCall call{};
    call.kind = GdiCallKind::ReleaseDC;
    call.window = window;
    call.context = context;
    const int result = OriginalOf<decltype(&ReleaseDC)>(GdiCallKind::ReleaseDC)(window, context);
    call.result = result;
    activeRecorder->Record(call);
    return result;
}

struct Replacement {
    const char* dllName;
    const char* functionName;
    void* function;
};

}  // namespace

// A row's position is its kind: FillRect has value 2 and so must be the third row. A row out of
// place would make OriginalOf cast one function's address to another's type.
GdiRecorder::GdiRecorder(HMODULE module) {
    // In the order of GdiCallKind.
    const Replacement replacements[GdiCallKinds] = {
        {"user32.dll", "GetDC", reinterpret_cast<void*>(RecordGetDC)},
        {"gdi32.dll", "CreateSolidBrush", reinterpret_cast<void*>(RecordCreateSolidBrush)},
        {"user32.dll", "FillRect", reinterpret_cast<void*>(RecordFillRect)},
        {"gdi32.dll", "DeleteObject", reinterpret_cast<void*>(RecordDeleteObject)},
        {"user32.dll", "ReleaseDC", reinterpret_cast<void*>(RecordReleaseDC)},
    };
    activeRecorder = this;
    for (int kind = 0; kind < GdiCallKinds; ++kind) {
        const Replacement& replacement = replacements[kind];
        patches_[kind] = std::make_unique<ImportPatch>(
            module, replacement.dllName, replacement.functionName, replacement.function);
    }
}

// The patches are reset by hand because members are destroyed only after this body. Left to that,
// they would still lead the module here once activeRecorder was null.
GdiRecorder::~GdiRecorder() {
    for (auto& patch : patches_) {
        patch.reset();
    }
    activeRecorder = nullptr;
}

bool GdiRecorder::Installed() const {
    for (const auto& patch : patches_) {
        if (!patch->Installed()) {
            return false;
        }
    }
    return true;
}

// Sums the counters, not the stored calls, so it holds with keepCalls off.
std::size_t GdiRecorder::TotalCount() const {
    std::size_t total = 0;
    for (std::size_t count : counts_) {
        total += count;
    }
    return total;
}

// Restarts the balances as well, so call it with nothing open: a context taken before and released
// after would leave openContexts_ at -1. The patches stay installed.
void GdiRecorder::Clear() {
    calls_.clear();
    for (std::size_t& count : counts_) {
        count = 0;
    }
    openContexts_ = 0;
    liveBrushes_ = 0;
}

void GdiRecorder::Record(const GdiCall& call) {
    ++counts_[static_cast<int>(call.kind)];
    switch (call.kind) {
        case GdiCallKind::GetDC:
            ++openContexts_;
            break;
        case GdiCallKind::ReleaseDC:
            --openContexts_;
            break;
        case GdiCallKind::CreateSolidBrush:
            ++liveBrushes_;
            break;
        case GdiCallKind::DeleteObject:
            --liveBrushes_;
            break;
        case GdiCallKind::FillRect:
            break;
    }
    // Only the storing is optional; counts and balances above are kept either way, so a long run
    // does not grow the vector.
    if (keepCalls) {
        calls_.push_back(call);
    }
}

void* GdiRecorder::Original(GdiCallKind kind) const {
    return patches_[static_cast<int>(kind)]->Original();
}

}  // namespace tintvis_test
