/*
 * Multiplies or divides a number by a power of ten, combining at most three table entries instead
 * of needing one for each exponent.
 */
#include "conversion/powers_of_ten.h"

namespace velkor::powers {

Extended ScaleByPowerOfTen(Extended m, long long scale) {
    const long long a = scale < 0 ? -scale : scale;
    const Extended units = kPow10Units[a % 32];
    // A scale of 1000 splits into 8 + 15 * 32 + 1 * 512.
    const long long thirty2s = (a / 32) % 16;
    const long long fiveTwelves = a / 512;
    if (scale >= 0) {
        m = m * units;
        if (thirty2s != 0) m = m * kPow10Thirty2s[thirty2s];
        if (fiveTwelves != 0) m = m * kPow10FiveTwelves[fiveTwelves];
    } else {
        m = DivideByKnown(m, units, kPow10UnitsReciprocals[a % 32]);
        if (thirty2s != 0) m = m / kPow10Thirty2s[thirty2s];
        if (fiveTwelves != 0) m = m / kPow10FiveTwelves[fiveTwelves];
    }
    return m;
}

}  // namespace velkor::powers
