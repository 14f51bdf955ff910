/*
 * Gives any bytes to the integer parser as text. An accepted text must hold only the listed
 * characters and give a number that survives being written and read again; a refused one must be
 * quoted whole in the message.
 */
#include <string>

#include "conversion/conversion_error.h"
#include "conversion/numeric_text.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const std::int32_t value = velkor::ParseInteger(text);
        // Its decimal text reads back as the same number.
        FUZZ_CHECK(velkor::ParseInteger(std::to_string(value)) == value);
        FUZZ_CHECK(text.find_first_not_of(" +-0123456789abcdefABCDEF$xX") == std::string::npos);
    } catch (const velkor::ConversionError& error) {
        FUZZ_CHECK(error.message() == "'" + text + "' ist kein g\xFCltiger Integerwert");
    }
    return 0;
}
