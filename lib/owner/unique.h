// One move-only owner for resources of any kind, which a Traits type describes: what the resource
// is, what holds nothing, and how it is given back. Platform-free; win32/unique_handle.h builds
// the Win32 owners on it, unique_file.h the owner of C streams.
//
// An owner holds one resource or none; it cannot be copied, only moved. get() lends the value,
// reset() closes what it holds (and takes a new one), release() hands the value over without
// closing it. Closing a resource that is already gone is the caller's fault, as with the plain
// calls.
#pragma once

#include <utility>

namespace owner {

// Traits: `Value`, the type of the resource; Empty(), the value that holds nothing; IsHeld(v),
// whether v is a resource to close; Close(v), which gives it back to the system.
template <typename Traits>
class Unique {
public:
    using Value = typename Traits::Value;

    Unique() noexcept = default;
    explicit Unique(Value value) noexcept : value_(value) {}
    Unique(Unique&& other) noexcept : value_(other.release()) {}
    Unique& operator=(Unique&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    Unique(const Unique&) = delete;
    Unique& operator=(const Unique&) = delete;
    ~Unique() { reset(); }

    Value get() const noexcept { return value_; }
    explicit operator bool() const noexcept { return Traits::IsHeld(value_); }

    // Closes what is held, if anything, and holds `value` instead. While it closes, get() still
    // answers the old value: a window's last messages (WM_DESTROY) find their handle, and one
    // that the window procedure release()s on WM_NCDESTROY is not closed twice.
    void reset(Value value = Traits::Empty()) noexcept {
        if (const Value held = value_; Traits::IsHeld(held)) Traits::Close(held);
        value_ = value;
    }
    Value release() noexcept { return std::exchange(value_, Traits::Empty()); }

private:
    Value value_ = Traits::Empty();
};

namespace traits {

// Kinds whose "nothing" is a null value.
template <typename T, auto CloseFunction>
struct NullIsEmpty {
    using Value = T;
    static constexpr Value Empty() noexcept { return nullptr; }
    static bool IsHeld(Value value) noexcept { return value != nullptr; }
    static void Close(Value value) noexcept { CloseFunction(value); }
};

}  // namespace traits

}  // namespace owner
