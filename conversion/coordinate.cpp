#include "conversion/coordinate.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "conversion/byte_scan.h"
#include "conversion/decimal_separator.h"

namespace velkor {

namespace {

// 10^-k, each the double nearest to it.
constexpr double kTenths[8] = {1, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7};

// Far more than the close value's distance from the double (at most
// |x| * 2^-50, about 9e-16 |x|), and than the rounding of the tests' sums.
constexpr double kMargin = 1e-12;

}  // namespace

bool TryParseBoxBound(std::string_view text, BoxBound& bound) {
    Extended value;
    if (!TryParseDecimal(text, value)) return false;
    // The nearest double, and the next one on the far side where it is not
    // strictly on the near side itself (no double lies between the two).
    const double nearest = value.ToDouble();
    bound.above = Extended::FromDouble(nearest) > value ? nearest : std::nextafter(nearest, INFINITY);
    bound.below = Extended::FromDouble(nearest) < value ? nearest : std::nextafter(nearest, -INFINITY);
    return true;
}

SureInside SureInside::Of(const BoxBound& lower, const BoxBound& upper) {
    // A short decimal below K lies 10^-7 or more inside it, its double
    // within 2^-32 of it: so K may pass the bounds by half of 10^-7 (a strict
    // bound of 180 gives 180). Capped where K * 10^7 still fits and the
    // doubles near K are that fine.
    constexpr double kMost = 1e6;
    const double k = std::floor(std::fmin(std::fmin(-lower.above, upper.below), kMost) + 5e-8);
    SureInside range;
    if (!(k >= 1)) return range;
    std::uint64_t limit = static_cast<std::uint64_t>(k);
    for (std::uint64_t& digits : range.digitLimits) {
        digits = limit;
        limit *= 10;
    }
    return range;
}

bool Coordinate::Read(std::string_view text) {
    haveExact_ = false;
    text_ = text;
    isShort_ = ReadShortDecimal(text, short_);
    return isShort_ || ReadOther(text);
}

bool Coordinate::ReadOther(std::string_view text) {
    haveExact_ = TryParseDecimalAsDouble(text, exact_);
    return haveExact_;
}

// A short text's value to within |x| * 2^-50, from one multiplication
// (for a line's point and for tests): M below 10^14 is exact as a
// double; two roundings of 2^-53 each. The sign is set as a bit, not chosen
// by a branch that would mispredict.
double Coordinate::CloseValue(const ShortDecimal& d) {
    const double magnitude = static_cast<double>(d.m) * kTenths[d.decimals];
    return BitCast<double>(BitCast<std::uint64_t>(magnitude) | static_cast<std::uint64_t>(d.negative) << 63);
}

double Coordinate::Exact() {
    if (!haveExact_) {
        exact_ = ToDouble(short_);
        haveExact_ = true;
    }
    return exact_;
}

bool Coordinate::AtLeast(double limit) {
    if (!haveExact_) {
        const double close = CloseValue(short_);
        const double margin = std::fabs(close) * kMargin;
        if (close - margin >= limit) return true;
        if (close + margin < limit) return false;
    }
    return Exact() >= limit;
}

bool Coordinate::AtMost(double limit) {
    if (!haveExact_) {
        const double close = CloseValue(short_);
        const double margin = std::fabs(close) * kMargin;
        if (close + margin <= limit) return true;
        if (close - margin > limit) return false;
    }
    return Exact() <= limit;
}

char* Coordinate::WriteRounded(char* to, int decimals) {
    if (isShort_) {
        if (char* end = WriteFixed(to, short_, decimals)) return end;
    }
    return WriteFixed(to, Exact(), decimals);
}

}  // namespace velkor
