#pragma once

// A short decimal read by words where the bytes after the text may be read
// too: a field of a line split in its window. Inline, since it runs twice
// for every record of an export and a call costs a third of it.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "conversion/decimal_separator.h"
#include "conversion/numeric_text.h"
#include "conversion/powers_of_ten.h"
#include "conversion/swar.h"

namespace velkor {

// How many bytes from a text's start ReadShortDecimalInWindow may read,
// whatever the text's size.
constexpr std::size_t kShortDecimalWindow = 17;

// ReadShortDecimal(text, result), where the kShortDecimalWindow bytes from
// text.data() may be read: the text is then read as two words at once, the
// separator found in them, and the whole digits and the decimals valued
// side by side instead of one after the other.
inline bool ReadShortDecimalInWindow(std::string_view text, ShortDecimal& result) {
    constexpr std::uint64_t kZeros = 0x3030303030303030ULL;
    const std::size_t size = text.size();
    if (size == 0 || size > kShortDecimalWindow - 1) return false;
    const char* const start = text.data();
    const bool plus = *start == '+', negative = *start == '-';
    const std::size_t sign = plus || negative ? 1 : 0;
    // The digits and the separator: at most seven on either side and the separator.
    const std::size_t rest = size - sign;
    if (rest == 0 || rest > 15) return false;
    // The sixteen bytes after the sign, some of them past the text's end.
    const std::uint64_t low = swar::Load(start + sign), high = swar::Load(start + sign + 8);
    const std::uint64_t lowNoDigit = swar::NoDigitFlags(low);
    const std::size_t run = lowNoDigit == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(lowNoDigit)) / 8;
    const std::size_t whole = run < rest ? run : rest;  // digits past the end are none of the text's
    if (whole > 7) return false;
    // The values of the first n digits of a word, with zeros leading them.
    const auto value = [](std::uint64_t word, std::size_t n) {
        return n == 0 ? 0 : swar::EightDigitsValue((word - kZeros) << (8 * (8 - n)));
    };
    std::uint64_t m = value(low, whole);
    int decimals = 0;
    const bool separator = whole < rest;
    if (separator) {
        if (static_cast<char>(low >> (8 * whole)) != DecimalSeparator()) return false;
        const std::size_t count = rest - whole - 1;  // every byte after the separator is a decimal
        if (count > 7) return false;
        if (count > 0) {
            // The eight bytes after the separator, from both words.
            const std::uint64_t after = ((low >> (8 * whole)) >> 8) | (high << (8 * (7 - whole)));
            if ((swar::NoDigitFlags(after) & ((std::uint64_t{1} << (8 * count)) - 1)) != 0) return false;
            m = m * powers::kPow10Int[count] + value(after, count);
            decimals = static_cast<int>(count);
        }
    }
    const bool leadingZero = whole > 1 && start[sign] == '0';
    const bool asWritten = !plus && !leadingZero && whole > 0 && separator == (decimals > 0) && m != 0;
    result = {negative, m, decimals, asWritten};
    return true;
}

}  // namespace velkor
