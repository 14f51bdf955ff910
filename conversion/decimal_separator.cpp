#include "conversion/decimal_separator.h"

namespace velkor {

namespace {
// Written only on the user-interface thread; every reader runs there too.
char g_decimalSeparator = '.';
}  // namespace

char DecimalSeparator() { return g_decimalSeparator; }

void SetDecimalSeparator(char separator) { g_decimalSeparator = separator; }

}  // namespace velkor
