// How a window of this library finds the object it belongs to, for the control classes and the
// application object alike. CreateWindowEx is given the object as its create parameter; on
// WM_NCCREATE the window procedure binds the two: the object takes the window into its handle,
// and the window keeps the object in a property named for the object's kind, which windows of
// other code do not have. On WM_NCDESTROY, a window's last message, both let go. A message that
// comes before WM_NCCREATE (WM_GETMINMAXINFO does, to a top-level window) finds no object.
#pragma once

#include <windows.h>

#include "win32/unique_handle.h"

namespace vcl {

// The object bound to `window` under `property`, or null.
template <typename Object>
Object* BoundObject(HWND window, const char* property) {
    if (window == nullptr) return nullptr;
    return static_cast<Object*>(GetPropA(window, property));
}

// Called first in the window procedure, for every message: the object of `window`, or null
// before WM_NCCREATE. Binds on WM_NCCREATE and lets go on WM_NCDESTROY, for which it still
// returns the object, whose handle no longer holds the window by then.
template <typename Object>
Object* BindWindow(HWND window, UINT message, LPARAM lParam, const char* property,
                   win32::UniqueWindow Object::*handle) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        auto* object = static_cast<Object*>(create->lpCreateParams);
        if (object == nullptr) return nullptr;
        (object->*handle).reset(window);
        SetPropA(window, property, object);
        return object;
    }
    Object* object = BoundObject<Object>(window, property);
    if (object != nullptr && message == WM_NCDESTROY) {
        RemovePropA(window, property);
        (object->*handle).release();  // the window is gone: nothing left to destroy
    }
    return object;
}

}  // namespace vcl
