#pragma once

namespace velkor {

// The one decimal separator of the whole process, read by ParseDecimal and
// FormatFixed each time they run. The main program seeds it from the system's
// regional settings; the window makes it "." when first shown.
void SetDecimalSeparator(char separator);
namespace detail {
extern char g_decimalSeparator;
}
// Inline: every number read or written asks for it.
inline char DecimalSeparator() { return detail::g_decimalSeparator; }

}  // namespace velkor
