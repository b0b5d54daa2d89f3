// Result<T, E>: a value of T, or an error of E that says why there is none. What our tools return
// where a call can fail for a reason outside the program (a command line, a file, the system), so
// that the caller has to look before it uses the value. A programming error (an index out of
// range) is not a result: it still throws.
//
//   result::Result<Audio> Decode(std::span<const uint8_t> bytes) {
//       if (bytes.empty()) return result::Failure("the file is empty");
//       return audio;
//   }
//   const auto audio = Decode(bytes);
//   if (!audio) return Report(audio.error());
//   Play(*audio);
//
// The error is by default a std::string holding one line that says what went wrong, without the
// program's name; a caller that must tell failures apart gets a struct with a kind instead. A
// failure is built only through Failure(...), never from a bare error, so even a
// Result<std::string> cannot take a message for its value. Result<void> carries no value:
// `return {};` is its success. The names are those of C++23's std::expected (has_value, value,
// error), which this stands in for until the compilers have it.
#pragma once

#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace result {

// The error of a failed Result, on its way to it: `return Failure("cannot be opened");`.
template <typename E>
class Failure {
public:
    explicit Failure(E error) : error_(std::move(error)) {}

    E& error() & noexcept { return error_; }
    E&& error() && noexcept { return std::move(error_); }

private:
    E error_;
};

// A message in quotes is a std::string error.
Failure(const char*)->Failure<std::string>;

template <typename T, typename E = std::string>
class [[nodiscard]] Result {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    template <typename U>
    static constexpr bool IsResult = std::is_same_v<std::remove_cvref_t<U>, Result>;

public:
    // The success of a Result<void>.
    Result() noexcept requires std::is_void_v<T> {}

    // A success holding `value`.
    template <typename U>
    requires(!std::is_void_v<T> && !IsResult<U> && std::is_constructible_v<Value, U>)
        Result(U&& value)
        : state_(std::in_place_index<0>, std::forward<U>(value)) {}

    // A failure holding the error that `failure` carries.
    template <typename F>
    requires std::is_constructible_v<E, F> Result(Failure<F> failure)
        : state_(std::in_place_index<1>, std::move(failure).error()) {}

    bool has_value() const noexcept { return state_.index() == 0; }
    explicit operator bool() const noexcept { return has_value(); }

    // The value. Asking a failure for it is a programming error: std::logic_error, whose text
    // carries the failure's message where it has one.
    Value& value() & requires(!std::is_void_v<T>) {
        RequireValue();
        return std::get<0>(state_);
    }
    const Value& value() const& requires(!std::is_void_v<T>) {
        RequireValue();
        return std::get<0>(state_);
    }
    Value&& value() && requires(!std::is_void_v<T>) {
        RequireValue();
        return std::get<0>(std::move(state_));
    }
    Value& operator*() & requires(!std::is_void_v<T>) { return value(); }
    const Value& operator*() const& requires(!std::is_void_v<T>) { return value(); }
    Value&& operator*() && requires(!std::is_void_v<T>) { return std::move(*this).value(); }
    Value* operator->() requires(!std::is_void_v<T>) { return &value(); }
    const Value* operator->() const requires(!std::is_void_v<T>) { return &value(); }

    // Why there is no value. Asking a success for it is a programming error: std::logic_error.
    const E& error() const& {
        if (has_value()) throw std::logic_error("a successful result was asked for its error");
        return std::get<1>(state_);
    }
    E&& error() && {
        if (has_value()) throw std::logic_error("a successful result was asked for its error");
        return std::get<1>(std::move(state_));
    }

private:
    void RequireValue() const {
        if (has_value()) return;
        const E& error = std::get<1>(state_);
        std::string text = "a failed result was asked for its value";
        if constexpr (std::is_convertible_v<const E&, std::string>)
            text += ": " + std::string(error);
        else if constexpr (requires { std::string(error.message); })
            text += ": " + std::string(error.message);
        throw std::logic_error(text);
    }

    std::variant<Value, E> state_;
};

}  // namespace result
