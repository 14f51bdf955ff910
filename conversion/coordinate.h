#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "conversion/byte_scan.h"
#include "conversion/decimal_in_window.h"
#include "conversion/decimal_separator.h"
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

// A whole number K such that every short decimal x with |x| < K, and its
// double, lies strictly inside a box's two bounds on one axis; as limits on
// the decimal's digits, since |x| < K just when M < K * 10^decimals. A
// coordinate below it is inside without a comparison of doubles. K is 0
// (none is known inside) where the box reaches less than 1 from 0 on a side.
struct SureInside {
    std::uint64_t digitLimits[8] = {};
    static SureInside Of(const BoxBound& lower, const BoxBound& upper);
};

// A coordinate of one record, read from its field. The run compares its
// double with the location box and writes it with fixed decimals; for the
// common short texts neither needs that double: a close enough value decides
// the comparisons unless one comes too near to call, and the text comes
// from the decimal's own digits. The results are those of the double.
class Coordinate {
public:
    // False where the text is no decimal (see TryParseDecimal).
    bool Read(std::string_view text);
    // The same, where the kShortDecimalWindow bytes from text.data() may be
    // read. Inline: it runs twice for every record.
    bool ReadInWindow(std::string_view text) {
        haveExact_ = false;
        text_ = text;
        isShort_ = ReadShortDecimalInWindow(text, short_);
        return isShort_ || ReadOther(text);
    }
    // Beyond the range of doubles (only a text not of the short shape can be).
    bool Overflowed() const { return !isShort_ && std::isinf(exact_); }
    // The double lies strictly above, or strictly below, the bound.
    bool Above(const BoxBound& bound) { return AtLeast(bound.above); }
    bool Below(const BoxBound& bound) { return AtMost(bound.below); }
    // double >= limit, and double <= limit.
    bool AtLeast(double limit);
    bool AtMost(double limit);
    // Known cheaply to lie inside the bounds the range was made of (so does
    // its double); false says nothing.
    bool SurelyInside(const SureInside& range) const {
        return isShort_ && short_.m < range.digitLimits[short_.decimals];
    }
    // The double itself.
    double Value() { return Exact(); }
    // The double, or for a short text a value within |x| * 2^-50 of it,
    // without the exact conversion: for an output line's point (the page's
    // plot, far below the written decimals) and tests with a margin of their own.
    double Close() const { return haveExact_ ? exact_ : CloseValue(short_); }
    // WriteFixed(to, double, decimals): to has room for kMaxFixedLength bytes.
    // Inline: it runs twice for every line written.
    char* Write(char* to, int decimals) {
        // The text as it stands, with zeros for the decimals it lacks: what
        // WriteFixed(to, short_, decimals) writes, copied.
        if (isShort_ && short_.asWritten && short_.decimals <= decimals && decimals <= 8) {
            to = byte_scan::CopyShort(to, text_);  // at most 16 bytes
            if (short_.decimals == 0 && decimals > 0) *to++ = DecimalSeparator();
            std::memcpy(to, "00000000", 8);
            return to + (decimals - short_.decimals);
        }
        return WriteRounded(to, decimals);
    }

private:
    double Exact();
    bool ReadOther(std::string_view text);
    // A short text's value to within |x| * 2^-50, made where it is asked for.
    static double CloseValue(const ShortDecimal& d);
    // Write's other texts: rounded from the digits, or from the double.
    char* WriteRounded(char* to, int decimals);

    std::string_view text_;  // the field's text, for the time of the record
    bool isShort_ = false;
    ShortDecimal short_{};
    bool haveExact_ = false;
    double exact_ = 0;
};

}  // namespace velkor
