#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/extended.h"

// Number text is read into, and written from, the 80-bit extended format
// (64-bit significand), computed in software so that every platform gives
// the same bits.
namespace velkor {

// Decimal text to an extended number. Accepts leading and trailing spaces,
// one sign, digits with the decimal separator (a lone separator reads as 0)
// and an optional exponent. Throws ConversionError
// "'text' ist kein gültiger Gleitkommawert" for anything else or on overflow.
Extended ParseDecimal(std::string_view text);

// The same without the exception, for the per-record path: false where
// ParseDecimal would fail (result is then left alone).
bool TryParseDecimal(std::string_view text, Extended& result);
// TryParseDecimal's value narrowed to a double (an infinity beyond the
// doubles' range).
bool TryParseDecimalAsDouble(std::string_view text, double& result);
// The common shape of a decimal, "[sign]digits[.digits]" with at most seven
// digits on either side of the separator, read but not yet converted: its
// value is M / 10^decimals, negative where the sign says so.
struct ShortDecimal {
    bool negative;
    std::uint64_t m;
    int decimals;  // 0 to 7
    // The text is what WriteFixed writes for its value with its own
    // decimals: no plus sign, no zero leading another whole digit, a whole
    // digit at all, a separator only before decimals, and not zero.
    bool asWritten;
};
// Reads text where it has that shape (TryParseDecimal reads the same value);
// false otherwise.
bool ReadShortDecimal(std::string_view text, ShortDecimal& result);
// TryParseDecimal's value of the same text, narrowed to a double.
double ToDouble(const ShortDecimal& d);
// ParseDecimal's message for text: "'text' ist kein gültiger Gleitkommawert".
std::string DecimalFailureMessage(std::string_view text);

// Decimal (-2147483648 .. 2147483647) or hexadecimal ($, x, X, 0x, 0X; up to
// eight significant digits, taken as a 32-bit pattern) integer text. Throws
// ConversionError "'text' ist kein gültiger Integerwert".
std::int32_t ParseInteger(std::string_view text);
bool TryParseInteger(std::string_view text, std::int32_t& result);
// "'text' ist kein gültiger Integerwert"
std::string IntegerFailureMessage(std::string_view text);

// value with `decimals` (0..18) places after the separator, from at most 18
// significant digits; halfway rounds away from zero, a result of zero has no
// sign, 1e18 and more use the exponent form ("1E18"). Never fails.
std::string FormatFixed(Extended value, int decimals);

std::string FormatFixed(double value, int decimals);  // the double widened exactly

// Appends FormatFixed(value, decimals) to out, for callers that reuse a buffer.
void AppendFixed(std::string& out, Extended value, int decimals);
void AppendFixed(std::string& out, double value, int decimals);

// The longest text FormatFixed gives.
constexpr std::size_t kMaxFixedLength = 64;
// Writes FormatFixed(value, decimals) at to, which has room for
// kMaxFixedLength bytes, and returns the end of the text.
char* WriteFixed(char* to, Extended value, int decimals);
char* WriteFixed(char* to, double value, int decimals);
// WriteFixed(to, ToDouble(d), decimals) from the decimal's own digits, which
// that double lies too close to for any other text; null (nothing written)
// where the digits dropped are exactly one half, or for more than eight
// decimals, whose text depends on the double.
char* WriteFixed(char* to, const ShortDecimal& d, int decimals);

}  // namespace velkor
