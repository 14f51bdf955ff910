#include <cmath>
#include <string>

#include "conversion/conversion_error.h"
#include "fuzz/fuzz_check.h"
#include "conversion/numeric_text.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const long double value = velkor::ParseDecimal(text);
        FUZZ_CHECK(!std::isnan(value) && !std::isinf(value));
        // What it accepts, it can write and read back.
        const std::string written = velkor::FormatFixed(value, 6);
        (void)velkor::ParseDecimal(written);
    } catch (const velkor::ConversionError& error) {
        FUZZ_CHECK(error.Message() == "'" + text + "' ist kein g\xFCltiger Gleitkommawert");
    }
    return 0;
}
