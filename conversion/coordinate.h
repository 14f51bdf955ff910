#pragma once

#include <cmath>
#include <string_view>

#include "conversion/numeric_text.h"

namespace velkor {

// A bound of the location box, kept as the doubles nearest to it on either
// side: a strict test of a double against the bound's full extended
// precision is then one comparison of doubles.
struct BoxBound {
    double above;  // the least double above the bound
    double below;  // the greatest double below it
};
// Reads a bound's text as TryParseDecimal does; false where it fails.
bool TryParseBoxBound(std::string_view text, BoxBound& bound);

// A coordinate of one record, read from its field. The run compares its
// double with the location box and writes it with fixed decimals; for the
// common short texts neither needs that double: a close enough value decides
// the comparisons unless one comes too near to call, and the text comes
// from the decimal's own digits. The results are those of the double.
class Coordinate {
public:
    // False where the text is no decimal (see TryParseDecimal).
    bool Read(std::string_view text);
    // Beyond the range of doubles (only a text not of the short shape can be).
    bool Overflowed() const { return !isShort_ && std::isinf(exact_); }
    // The double lies strictly above, or strictly below, the bound.
    bool Above(const BoxBound& bound) { return AtLeast(bound.above); }
    bool Below(const BoxBound& bound) { return AtMost(bound.below); }
    // double >= limit, and double <= limit.
    bool AtLeast(double limit);
    bool AtMost(double limit);
    // Known cheaply to lie strictly between -100 and 100 (so do its double
    // and every close value); false says nothing.
    bool WithinHundred() const {
        static constexpr std::uint64_t kHundreds[8] = {100,     1000,     10000,     100000,
                                                       1000000, 10000000, 100000000, 1000000000};
        return isShort_ && short_.m < kHundreds[short_.decimals];
    }
    // The double itself.
    double Value() { return Exact(); }
    // The double, or for a short text a value within |x| * 2^-50 of it,
    // without the exact conversion: for tests with a margin of their own.
    double Close() const { return haveExact_ ? exact_ : close_; }
    // WriteFixed(to, double, decimals): to has room for kMaxFixedLength bytes.
    char* Write(char* to, int decimals);

private:
    double Exact();

    std::string_view text_;  // the field's text, for the time of the record
    bool isShort_ = false;
    ShortDecimal short_{};
    // For a short text: its value to within |x| * 2^-50, from one
    // multiplication.
    double close_ = 0;
    bool haveExact_ = false;
    double exact_ = 0;
};

}  // namespace velkor
