#pragma once

#include <cfloat>
#include <string>
#include <string_view>

namespace velkor::x87 {

// Whether long double is the x87 80-bit extended format here.
inline constexpr bool kAvailable = LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384;

// The reference of the same name, in long double: only meaningful where
// kAvailable holds.
long double ParseDecimal(std::string_view text);
std::string FormatFixed(long double value, int decimals);
void AppendFixed(std::string& out, long double value, int decimals);

}  // namespace velkor::x87
