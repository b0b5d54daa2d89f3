// The form stream's floating-point value: the 10-byte extended-precision format of the x87 unit,
// built and taken apart bit by bit, so that nothing here depends on the compiler's long double
// (64 bits on some compilers, 80 on others) or on the processor.
//
//   OFFSET  SIZE  DESCRIPTION
//   0       8     significand, little-endian; bit 63 is the integer bit, stored explicitly
//                 (1 for every normal number, 0 for zero and the subnormal numbers)
//   8       2     little-endian: bit 15 the sign, bits 0-14 the exponent biased by 16383;
//                 0 for zero and subnormals (which then scale like exponent 1), 0x7FFF for
//                 infinity and NaN
//
// A normal value is significand * 2^(exponent - 16383 - 63).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vcl {

struct Extended {
    std::uint64_t significand = 0;      // bytes 0-7
    std::uint16_t signAndExponent = 0;  // bytes 8-9

    friend bool operator==(const Extended&, const Extended&) = default;
};

inline constexpr int ExtendedBias = 16383;
inline constexpr std::uint16_t ExtendedSignBit = 0x8000;
inline constexpr std::uint16_t ExtendedExponentMask = 0x7FFF;

// The value of a decimal number, "-1.5E-3" (an optional '-' or '+', digits with an optional '.'
// and more digits, at least one digit in all, then an optional exponent: 'E' or 'e', an optional
// sign, digits), rounded to the nearest extended value, ties to the even significand. The first
// 800 significant digits are taken exactly; any further ones only decide a rounding that falls
// exactly between two values. Nothing when the text is not such a number, or when its magnitude
// is too large for the format or so small that it rounds to zero (zero itself is fine).
std::optional<Extended> ExtendedFromDecimal(std::string_view text);

// The exact extended value of a double (every double has one).
Extended ExtendedFromDouble(double value);

// The nearest double to an extended value: infinity where it is beyond the double's range.
double ExtendedToDouble(Extended value);

}  // namespace vcl
