#include "vcl/form_extended.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <string>
#include <vector>

namespace vcl {
namespace {

static_assert(std::numeric_limits<double>::is_iec559, "doubles are taken apart as IEEE binary64");

constexpr int SignificandBits = 64;
// The scale of the smallest subnormal: significand 1 stands for 2^-16445.
constexpr long SmallestScale = 1 - ExtendedBias - (SignificandBits - 1);
constexpr std::size_t ExactDigits = 800;

// An unsigned integer of any size (32-bit limbs, least significant first), just what an exact
// conversion of a decimal number needs.
class BigUnsigned {
public:
    explicit BigUnsigned(std::uint32_t value = 0) {
        if (value != 0) limbs_.push_back(value);
    }

    bool IsZero() const { return limbs_.empty(); }

    void MultiplyAdd(std::uint32_t factor, std::uint32_t addend) {
        std::uint64_t carry = addend;
        for (std::uint32_t& limb : limbs_) {
            const std::uint64_t product = std::uint64_t{limb} * factor + carry;
            limb = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
        Trim();
    }

    void MultiplyByPowerOfTen(long count) {
        for (; count >= 9; count -= 9) MultiplyAdd(1000000000u, 0);
        std::uint32_t rest = 1;
        for (; count > 0; --count) rest *= 10;
        MultiplyAdd(rest, 0);
    }

    void ShiftLeft(long bits) {
        if (IsZero() || bits <= 0) return;
        const auto whole = static_cast<std::size_t>(bits / 32);
        const auto part = static_cast<unsigned>(bits % 32);
        if (part != 0) {
            std::uint32_t carry = 0;
            for (std::uint32_t& limb : limbs_) {
                const std::uint32_t next = limb >> (32 - part);
                limb = (limb << part) | carry;
                carry = next;
            }
            if (carry != 0) limbs_.push_back(carry);
        }
        limbs_.insert(limbs_.begin(), whole, 0u);
    }

    long BitLength() const {
        if (IsZero()) return 0;
        return static_cast<long>(32 * (limbs_.size() - 1)) +
               static_cast<long>(std::bit_width(limbs_.back()));
    }

    friend int Compare(const BigUnsigned& a, const BigUnsigned& b) {
        if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
        for (std::size_t i = a.limbs_.size(); i-- > 0;) {
            if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
        }
        return 0;
    }

    // *this -= other, with *this >= other.
    void Subtract(const BigUnsigned& other) {
        std::uint64_t borrow = 0;
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            const std::uint64_t take = (i < other.limbs_.size() ? other.limbs_[i] : 0u) + borrow;
            borrow = limbs_[i] < take ? 1 : 0;
            limbs_[i] =
                static_cast<std::uint32_t>((std::uint64_t{1} << 32) * borrow + limbs_[i] - take);
        }
        Trim();
    }

private:
    void Trim() {
        while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
    }

    std::vector<std::uint32_t> limbs_;
};

BigUnsigned Shifted(BigUnsigned value, long bits) {
    value.ShiftLeft(bits);
    return value;
}

// floor(numerator / denominator), which must be below 2^64; numerator becomes the remainder.
std::uint64_t DivideIntoWord(BigUnsigned& numerator, const BigUnsigned& denominator) {
    std::uint64_t quotient = 0;
    for (int bit = 63; bit >= 0; --bit) {
        const BigUnsigned step = Shifted(denominator, bit);
        if (Compare(numerator, step) >= 0) {
            numerator.Subtract(step);
            quotient |= std::uint64_t{1} << bit;
        }
    }
    return quotient;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number taken apart: value = digits * 10^exponent, digits without leading zeros.
struct Decimal {
    bool negative = false;
    std::string digits;
    long exponent = 0;
};

std::optional<Decimal> SplitDecimal(std::string_view text) {
    Decimal decimal;
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        decimal.negative = text[at++] == '-';
    std::size_t digitCount = 0;
    long fractionDigits = 0;
    bool inFraction = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '.' && !inFraction) {
            inFraction = true;
        } else if (IsDigit(c)) {
            ++digitCount;
            if (inFraction) ++fractionDigits;
            // Leading zeros are dropped; after the point they still count as fraction digits.
            if (c != '0' || !decimal.digits.empty()) decimal.digits.push_back(c);
        } else {
            break;
        }
    }
    if (digitCount == 0) return std::nullopt;
    long exponent = 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        bool negativeExponent = false;
        if (at < text.size() && (text[at] == '-' || text[at] == '+'))
            negativeExponent = text[at++] == '-';
        if (at == text.size() || !IsDigit(text[at])) return std::nullopt;
        for (; at < text.size() && IsDigit(text[at]); ++at) {
            // Far beyond any value the format holds; saturating keeps the sums below in range.
            exponent = std::min(exponent * 10 + (text[at] - '0'), 1000000L);
        }
        if (negativeExponent) exponent = -exponent;
    }
    if (at != text.size()) return std::nullopt;
    decimal.exponent = exponent - fractionDigits;
    return decimal;
}

}  // namespace

std::optional<Extended> ExtendedFromDecimal(std::string_view text) {
    std::optional<Decimal> split = SplitDecimal(text);
    if (!split) return std::nullopt;
    Decimal& decimal = *split;
    const std::uint16_t sign = decimal.negative ? ExtendedSignBit : std::uint16_t{0};
    if (decimal.digits.empty()) return Extended{0, sign};

    if (decimal.digits.size() > ExactDigits) {
        // Digits past the exact ones can only move the value off a tie: one nonzero digit in
        // the next place stands for all of them.
        const bool anyNonZero =
            decimal.digits.find_first_not_of('0', ExactDigits) != std::string::npos;
        decimal.exponent += static_cast<long>(decimal.digits.size() - ExactDigits);
        decimal.digits.resize(ExactDigits);
        if (anyNonZero) {
            decimal.digits.push_back('1');
            --decimal.exponent;
        }
    }
    // value < 10^magnitude. The largest extended value is about 1.19E4932, the smallest
    // subnormal about 3.6E-4951: outside these bounds there is nothing exact to work out.
    const long magnitude = static_cast<long>(decimal.digits.size()) + decimal.exponent;
    if (magnitude > 4933 || magnitude < -4952) return std::nullopt;

    // value = numerator / denominator, both integers.
    BigUnsigned numerator;
    for (char digit : decimal.digits)
        numerator.MultiplyAdd(10, static_cast<std::uint32_t>(digit - '0'));
    BigUnsigned denominator(1);
    if (decimal.exponent >= 0) {
        numerator.MultiplyByPowerOfTen(decimal.exponent);
    } else {
        denominator.MultiplyByPowerOfTen(-decimal.exponent);
    }

    // The binary exponent: 2^binary <= value < 2^(binary + 1).
    long binary = numerator.BitLength() - denominator.BitLength();
    const bool atLeast = binary >= 0 ? Compare(numerator, Shifted(denominator, binary)) >= 0
                                     : Compare(Shifted(numerator, -binary), denominator) >= 0;
    if (!atLeast) --binary;

    // The significand counts units of 2^scale: 64 bits for a normal value, fewer below that.
    long scale = std::max(binary - (SignificandBits - 1), SmallestScale);
    numerator.ShiftLeft(-scale);
    denominator.ShiftLeft(scale);
    std::uint64_t significand = DivideIntoWord(numerator, denominator);
    numerator.ShiftLeft(
        1);  // twice the remainder, against the denominator: past, at or before half
    const int half = Compare(numerator, denominator);
    if (half > 0 || (half == 0 && (significand & 1) != 0)) {
        if (significand == std::numeric_limits<std::uint64_t>::max()) {
            significand = std::uint64_t{1} << 63;
            ++scale;
        } else {
            ++significand;
        }
    }
    if (significand == 0) return std::nullopt;
    const long exponent =
        (significand >> 63) != 0 ? scale + (SignificandBits - 1) + ExtendedBias : 0;
    if (exponent >= ExtendedExponentMask) return std::nullopt;
    return Extended{significand, static_cast<std::uint16_t>(sign | exponent)};
}

Extended ExtendedFromDouble(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const std::uint16_t sign = (bits >> 63) != 0 ? ExtendedSignBit : std::uint16_t{0};
    const auto exponent = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (exponent == 0x7FF) {
        // Infinity has only the integer bit; a NaN keeps its payload, quiet bit included.
        return {(std::uint64_t{1} << 63) | (fraction << 11),
                static_cast<std::uint16_t>(sign | ExtendedExponentMask)};
    }
    if (exponent == 0) {
        if (fraction == 0) return {0, sign};
        // A subnormal double, fraction * 2^-1074, is a normal extended value.
        const auto width = static_cast<int>(std::bit_width(fraction));
        return {fraction << (64 - width),
                static_cast<std::uint16_t>(sign | (width - 1 - 1074 + ExtendedBias))};
    }
    return {(std::uint64_t{1} << 63) | (fraction << 11),
            static_cast<std::uint16_t>(sign | (exponent - 1023 + ExtendedBias))};
}

// Built bit by bit rather than with ldexp: the result is then a double in memory, with no
// excess precision that an x87 unit could keep in a register and compare with.
double ExtendedToDouble(Extended value) {
    const std::uint64_t sign =
        (value.signAndExponent & ExtendedSignBit) != 0 ? std::uint64_t{1} << 63 : 0;
    const int exponent = value.signAndExponent & ExtendedExponentMask;
    constexpr std::uint64_t FractionMask = (std::uint64_t{1} << 52) - 1;
    constexpr std::uint64_t Infinity = std::uint64_t{0x7FF} << 52;
    if (exponent == ExtendedExponentMask) {
        // Infinity, or a NaN that keeps the top of its payload (and stays a NaN).
        std::uint64_t fraction = (value.significand >> 11) & FractionMask;
        if ((value.significand << 1) != 0 && fraction == 0) fraction = std::uint64_t{1} << 51;
        return std::bit_cast<double>(sign | Infinity | fraction);
    }
    if (value.significand == 0) return std::bit_cast<double>(sign);

    // value = significand * 2^(unbiased - 63), with bit 63 of the significand set.
    const int leadingZeros = std::countl_zero(value.significand);
    const std::uint64_t significand = value.significand << leadingZeros;
    const long unbiased = (exponent == 0 ? 1 : exponent) - ExtendedBias - leadingZeros;
    const long biased = unbiased + 1023;
    if (biased >= 0x7FF) return std::bit_cast<double>(sign | Infinity);
    // A double keeps 53 bits, fewer below its smallest normal value (biased exponent 1).
    const long drop = 11 + (biased >= 1 ? 0 : 1 - biased);
    if (drop > 64) return std::bit_cast<double>(sign);  // below half the smallest subnormal
    const std::uint64_t kept = drop == 64 ? 0 : significand >> drop;
    const std::uint64_t rest = drop == 64 ? significand : significand << (64 - drop);
    constexpr std::uint64_t Half = std::uint64_t{1} << 63;
    const bool up = rest > Half || (rest == Half && (kept & 1) != 0);
    // kept carries the integer bit as bit 52, so adding it to (biased - 1) << 52 sets the
    // exponent, and a carry out of rounding moves it up by itself; below the normal range
    // kept is the whole encoding.
    const std::uint64_t magnitude =
        (biased >= 1 ? static_cast<std::uint64_t>(biased - 1) << 52 : 0) + kept + (up ? 1 : 0);
    return std::bit_cast<double>(sign | std::min(magnitude, Infinity));
}

}  // namespace vcl
