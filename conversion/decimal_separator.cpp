#include "conversion/decimal_separator.h"

namespace velkor {

// Set before a conversion starts (by the user-interface thread, which runs
// the window's conversions, or before the batch converter starts any worker);
// read while conversions run.
char detail::g_decimalSeparator = '.';

void SetDecimalSeparator(char separator) { detail::g_decimalSeparator = separator; }

}  // namespace velkor
