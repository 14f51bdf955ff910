// Each operation of the software extended type against MPFR set to the
// format (64-bit precision, its exponent range, subnormals emulated): an
// exact oracle that needs no x87 hardware, and a second opinion beside it.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cmath>

#include "conversion/extended.h"
#include "tests/conversion/oracle/extended_operands.h"

namespace velkor::test {
namespace {

constexpr int kOperations = 400000;

// MPFR numbers of the extended format: x = m * 2^e with 1/2 <= m < 1, so the
// smallest subnormal 2^-16445 has e = -16444 and the largest finite number
// e = 16384.
class Mpfr {
public:
    Mpfr() {
        mpfr_set_emin(-16444);
        mpfr_set_emax(16384);
        mpfr_inits2(64, a_, b_, r_, static_cast<mpfr_ptr>(nullptr));
    }
    ~Mpfr() { mpfr_clears(a_, b_, r_, static_cast<mpfr_ptr>(nullptr)); }

    template <typename Operation>
    Extended Apply(const Extended& x, const Extended& y, Operation operation) {
        Set(a_, x);
        Set(b_, y);
        int inexact = operation(r_, a_, b_, MPFR_RNDN);
        inexact = mpfr_check_range(r_, inexact, MPFR_RNDN);
        mpfr_subnormalize(r_, inexact, MPFR_RNDN);
        return Get(r_);
    }

    Extended RoundToWhole(const Extended& x) {
        Set(a_, x);
        mpfr_rint(r_, a_, MPFR_RNDN);
        return Get(r_);
    }

    double ToDouble(const Extended& x) {
        Set(a_, x);
        return mpfr_get_d(a_, MPFR_RNDN);
    }

private:
    static void Set(mpfr_ptr target, const Extended& x) {
        if (x.IsNaN()) {
            mpfr_set_nan(target);
        } else if (x.IsInfinity()) {
            mpfr_set_inf(target, x.Negative() ? -1 : 1);
        } else if (x.IsZero()) {
            mpfr_set_zero(target, x.Negative() ? -1 : 1);
        } else {
            const long exponent = x.BiasedExponent() == 0 ? 1 - 16383 : x.BiasedExponent() - 16383;
            mpfr_set_ui_2exp(target, x.Significand(), exponent - 63, MPFR_RNDN);  // exact
            if (x.Negative()) mpfr_neg(target, target, MPFR_RNDN);
        }
    }

    static Extended Get(mpfr_srcptr value) {
        const bool negative = mpfr_signbit(value) != 0;
        if (mpfr_nan_p(value)) return Extended::FromBits(false, 0x7FFF, 0xC000000000000000ULL);
        if (mpfr_inf_p(value)) return Extended::Infinity(negative);
        if (mpfr_zero_p(value)) return Extended::FromBits(negative, 0, 0);
        // The top bit of the 64-bit significand stands for 2^(e - 1).
        const long top = mpfr_get_exp(value) - 1;
        mpfr_t scaled;
        mpfr_init2(scaled, 64);
        mpfr_abs(scaled, value, MPFR_RNDN);
        mpfr_mul_2si(scaled, scaled, 63 - top, MPFR_RNDN);  // now in [2^63, 2^64), exact
        const std::uint64_t significand = mpfr_get_uj(scaled, MPFR_RNDN);
        mpfr_clear(scaled);
        const long biased = top + 16383;
        if (biased >= 1) return Extended::FromBits(negative, static_cast<std::uint16_t>(biased), significand);
        return Extended::FromBits(negative, 0, significand >> (1 - biased));
    }

    mpfr_t a_, b_, r_;
};

TEST(ExtendedMpfrTest, EveryOperationRoundsAsMpfrDoes) {
    Mpfr mpfr;
    OperandSource source(11);
    for (int i = 0; i < kOperations; ++i) {
        const Extended a = source.Next();
        Extended b = source.Next();
        ASSERT_PRED2(SameBits, a * b, mpfr.Apply(a, b, mpfr_mul)) << Show(a) << " * " << Show(b);
        ASSERT_PRED2(SameBits, a / b, mpfr.Apply(a, b, mpfr_div)) << Show(a) << " / " << Show(b);
        if (b.Negative() != a.Negative()) b = -b;
        if (!(a.IsInfinity() && b.IsInfinity())) {
            ASSERT_PRED2(SameBits, a + b, mpfr.Apply(a, b, mpfr_add)) << Show(a) << " + " << Show(b);
        }
        if (a.IsFinite()) {
            ASSERT_PRED2(SameBits, a.RoundToWhole(), mpfr.RoundToWhole(a)) << Show(a);
        }
        ASSERT_EQ(std::bit_cast<std::uint64_t>(a.ToDouble()), std::bit_cast<std::uint64_t>(mpfr.ToDouble(a)))
            << Show(a);
    }
}

}  // namespace
}  // namespace velkor::test
