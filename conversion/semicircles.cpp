#include "conversion/semicircles.h"

#include <array>
#include <cstddef>
#include <limits>

#include "conversion/wide_integer.h"

namespace velkor {

namespace {

constexpr std::uint64_t kHalfTurnBits = std::uint64_t{1} << 30;  // 2^30 units are 90 degrees

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

constexpr std::array<std::uint64_t, 20> kPowersOfTen = [] {
    std::array<std::uint64_t, 20> powers{};
    std::uint64_t p = 1;
    for (auto& power : powers) {
        power = p;
        p *= 10;
    }
    return powers;
}();

// floor(f * 2^30) for the fraction f = 0.digits. Only the first 30 digits
// can matter: j / 2^30 has at most 30 decimals, so it is at most f exactly
// when it is at most f cut after 30 digits.
std::uint64_t FractionUnits(std::string_view digits) {
    if (digits.size() <= 9) {
        // Most texts: digits * 2^30 fits 64 bits.
        std::uint64_t d = 0;
        for (char c : digits) d = d * 10 + static_cast<std::uint64_t>(c - '0');
        if (digits.size() == 7) return (d << 30) / 10000000;  // the POI line's own decimals
        return (d << 30) / kPowersOfTen[digits.size()];
    }
    if (digits.size() <= 19) {
        std::uint64_t d = 0;
        for (char c : digits) d = d * 10 + static_cast<std::uint64_t>(c - '0');
        std::uint64_t remainder = 0;
        // The quotient is below 2^30, so the division cannot overflow.
        return wide::Divide(wide::Multiply(d, kHalfTurnBits), kPowersOfTen[digits.size()], remainder);
    }
    // Longer: the binary digits of the decimal fraction, by doubling it.
    std::array<unsigned char, 30> decimal{};
    for (std::size_t i = 0; i < decimal.size() && i < digits.size(); ++i) {
        decimal[i] = static_cast<unsigned char>(digits[i] - '0');
    }
    std::uint64_t units = 0;
    for (int bit = 0; bit < 30; ++bit) {
        unsigned carry = 0;
        for (std::size_t i = decimal.size(); i-- > 0;) {
            const unsigned doubled = decimal[i] * 2u + carry;
            decimal[i] = static_cast<unsigned char>(doubled % 10);
            carry = doubled / 10;
        }
        units = (units << 1) | carry;
    }
    return units;
}

}  // namespace

bool TextToSemicircles(std::string_view text, int limitDegrees, std::int32_t& semicircles) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) ++i;
    const std::size_t wholeStart = i;
    std::uint64_t whole = 0;
    const auto limit = static_cast<std::uint64_t>(limitDegrees);
    while (i < text.size() && IsDigit(text[i])) {
        whole = whole * 10 + static_cast<std::uint64_t>(text[i] - '0');
        if (whole > limit) return false;
        ++i;
    }
    if (i == wholeStart) return false;
    std::string_view fraction;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fractionStart = ++i;
        while (i < text.size() && IsDigit(text[i])) ++i;
        fraction = text.substr(fractionStart, i - fractionStart);
    }
    if (i != text.size()) return false;
    if (whole == limit && fraction.find_first_not_of('0') != std::string_view::npos) return false;

    // round(x * 2^31 / 180) = floor((x * 2^30 + 45) / 90), and with
    // x = whole + f only floor(f * 2^30) matters: the rest of f * 2^30 is
    // below one, and cannot carry an integer past a multiple of 90.
    const std::uint64_t magnitude = (whole * kHalfTurnBits + FractionUnits(fraction) + 45) / 90;
    const std::int64_t value =
        negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    semicircles = value == std::int64_t{1} << 31 ? std::numeric_limits<std::int32_t>::min()
                                                 : static_cast<std::int32_t>(value);
    return true;
}

}  // namespace velkor
