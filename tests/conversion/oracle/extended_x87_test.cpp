// Each operation of the software extended type against the x87 unit, which
// rounds to 64 bits in hardware: the same bits for millions of operands.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "conversion/extended.h"
#include "tests/conversion/oracle/extended_operands.h"
#include "tests/conversion/oracle/x87_bits.h"
#include "tests/conversion/oracle/x87_reference.h"

namespace velkor::test {
namespace {

using test::SameBits;
using x87::FromX87;
using x87::ToX87;

// Skipping in SetUp keeps the test body from running, so no comparison is made against a long
// double of another format or against a unit rounding to a shorter precision.
class ExtendedX87Test : public testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp, so the precision is only queried once the format is known
        // to be available.
        if (!x87::kAvailable) GTEST_SKIP() << "long double is not the x87 extended format on this platform";
        if (!x87::RoundsToSixtyFourBits())
            GTEST_SKIP() << "the x87 unit is set to round to fewer than 64 bits";
    }
};

constexpr int kOperations = 1500000;

TEST_F(ExtendedX87Test, MultiplicationAndDivision) {
    // Each test owns a source with its own fixed seed, so a failing pair comes back on every run,
    // whichever other tests run.
    OperandSource source(1);
    for (int i = 0; i < kOperations; ++i) {
        const Extended a = source.Next(), b = source.Next();
        // Because they are volatile, the operands are reloaded at each use, and the compiler can't
        // assume their values and work out the results itself.
        volatile long double x = ToX87(a), y = ToX87(b);
        // Zero times infinity, 0/0 and infinity over infinity can all be drawn. They give NaN,
        // which SameBits accepts whatever its sign and payload.
        const Extended product = FromX87(x * y), quotient = FromX87(x / y);
        ASSERT_PRED2(SameBits, a * b, product) << Show(a) << " * " << Show(b);
        ASSERT_PRED2(SameBits, a / b, quotient) << Show(a) << " / " << Show(b);
        // Division by a normal divisor through its reciprocal, as by the powers of ten.
        if (b.IsFinite() && b.BiasedExponent() != 0) {
            // Only b is restricted: a may still be zero, subnormal or infinite, and the result
            // must equal the plain quotient bit for bit.
            ASSERT_PRED2(SameBits, DivideByKnown(a, b, wide::ReciprocalOf(b.Significand())), quotient)
                << Show(a) << " / " << Show(b) << " by its reciprocal";
        }
    }
}

TEST_F(ExtendedX87Test, AdditionOfTheSameSign) {
    OperandSource source(2);
    for (int i = 0; i < kOperations; ++i) {
        const Extended a = source.Next();
        Extended b = source.Next();
        // Matching the signs also means infinities of opposite sign never meet, so no sum here is
        // NaN.
        if (b.Negative() != a.Negative()) b = -b;
        volatile long double x = ToX87(a), y = ToX87(b);
        const Extended sum = FromX87(x + y);
        ASSERT_PRED2(SameBits, a + b, sum) << Show(a) << " + " << Show(b);
    }
}

// m * 10 + digit, the way long digit strings are read, near every size.
TEST_F(ExtendedX87Test, TimesTenPlusADigit) {
    OperandSource source(3);
    const Extended ten = Extended::FromUint64(10);
    for (int i = 0; i < kOperations / 3; ++i) {
        // The random shift of 0 to 63 spreads the starting values over all bit lengths, down to 0
        // or 1.
        Extended m = Extended::FromUint64(source.Bits() >> (source.Bits() % 64));
        volatile long double x = ToX87(m);
        for (int step = 0; step < 3; ++step) {
            const std::uint64_t digit = source.Bits() % 10;
            const Extended before = m;
            // Product and sum each round, and x takes the same two roundings. From m = 2^64 - 1
            // the product needs 68 bits, so it is already rounded before the digit is added.
            m = m * ten + Extended::FromUint64(digit);
            x = x * 10.0L + static_cast<long double>(digit);
            ASSERT_PRED2(SameBits, m, FromX87(x)) << Show(before) << " * 10 + " << digit;
        }
    }
}

TEST_F(ExtendedX87Test, RoundingToAWholeNumberAndComparing) {
    OperandSource source(4);
    for (int i = 0; i < kOperations; ++i) {
        const Extended a = source.Next();
        volatile long double x = ToX87(a);
        // nearbyint follows the current rounding mode, by default to nearest with ties to even, so
        // 2.5 becomes 2.
        ASSERT_PRED2(SameBits, a.RoundToWhole(), FromX87(std::nearbyint(x))) << Show(a);
        const Extended b = source.Next();
        volatile long double y = ToX87(b);
        ASSERT_EQ(a < b, x < y) << Show(a) << " < " << Show(b);
        // Independent draws seldom coincide, but the small table of special values makes equal
        // pairs recur, among them +0 and -0, which are equal though their bits differ.
        ASSERT_EQ(a == b, x == y) << Show(a) << " == " << Show(b);
        ASSERT_EQ(a >= b, x >= y) << Show(a) << " >= " << Show(b);
    }
}

TEST_F(ExtendedX87Test, ConversionsToAndFromDoubles) {
    OperandSource source(5);
    for (int i = 0; i < kOperations; ++i) {
        const Extended a = source.Next();
        volatile long double x = ToX87(a);
        const double narrowed = static_cast<double>(x);
        // Comparing bits tells -0 from +0, which == would not. The source yields no NaN, so no
        // payload can differ.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(a.ToDouble()), std::bit_cast<std::uint64_t>(narrowed))
            << Show(a);
        // Doubles of every kind, subnormals, zeros and infinities included, widen exactly.
        const double d = std::bit_cast<double>(source.Bits());
        ASSERT_PRED2(SameBits, Extended::FromDouble(d), FromX87(static_cast<long double>(d))) << d;
        // Random bits form a NaN about once in 2048 draws. The widening check above tolerates it,
        // while the ordering checks leave it out.
        if (!std::isnan(d)) {
            ASSERT_EQ(a < d, x < static_cast<long double>(d)) << Show(a) << " < " << d;
            ASSERT_EQ(a > d, x > static_cast<long double>(d)) << Show(a) << " > " << d;
        }
        const std::uint64_t n = source.Bits() >> (source.Bits() % 64);
        // Any 64-bit integer fits the 64-bit significand, so this conversion is exact, even for
        // 2^64 - 1.
        ASSERT_PRED2(SameBits, Extended::FromUint64(n), FromX87(static_cast<long double>(n))) << n;
    }
}

TEST_F(ExtendedX87Test, NegationKeepsTheSignOfZero) {
    EXPECT_TRUE((-Extended()).Negative());
    EXPECT_PRED2(SameBits, -Extended(), FromX87(-0.0L));
    // Equality goes by value, so the two zeros match here although SameBits would tell them apart.
    EXPECT_TRUE(-Extended() == Extended());
}

}  // namespace
}  // namespace velkor::test
