#include <cmath>
#include <cstring>
#include <string>

#include "conversion/numeric_text.h"
#include "fuzz/fuzz_check.h"
#include "tests/conversion/oracle/x87_reference.h"

// 8 bytes taken as a double, then one byte for the count of decimals.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size < 9) return 0;
    double value = 0;
    std::memcpy(&value, data, 8);
    const int decimals = data[8] % 19;
    const std::string text = velkor::FormatFixed(value, decimals);
    FUZZ_CHECK(text.size() < 64);
    // The x87 unit writes the same text, where there is one.
    if constexpr (velkor::x87::kAvailable) {
        FUZZ_CHECK(text == velkor::x87::FormatFixed(static_cast<long double>(value), decimals));
    }
    if (!std::isfinite(value)) return 0;
    FUZZ_CHECK(text.find_first_not_of("-0123456789.E") == std::string::npos);
    // Written, read and written again with the same decimals: the same text.
    const std::string again = velkor::FormatFixed(velkor::ParseDecimal(text), decimals);
    FUZZ_CHECK(again == text);
    return 0;
}
