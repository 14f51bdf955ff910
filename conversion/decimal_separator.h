#pragma once

namespace velkor {

// The one decimal separator of the whole process, read by ParseDecimal and
// FormatFixed each time they run. The main program seeds it from the system's
// regional settings; the window makes it "." when first shown.
char DecimalSeparator();
void SetDecimalSeparator(char separator);

}  // namespace velkor
