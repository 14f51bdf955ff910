#include <cmath>
#include <cstdint>
#include <string>

#include "conversion/conversion_error.h"
#include "conversion/coordinate.h"
#include "conversion/decimal_in_window.h"
#include "conversion/numeric_text.h"
#include "fuzz/fuzz_check.h"
#include "tests/conversion/oracle/extended_operands.h"
#include "tests/conversion/oracle/x87_bits.h"
#include "tests/conversion/oracle/x87_reference.h"

namespace {

// The x87 unit's answer for the same text, where there is one: the same
// bits, or the same refusal.
void CompareWithX87(const std::string& text, const velkor::Extended* value) {
    if constexpr (velkor::x87::kAvailable) {
        try {
            const velkor::Extended expected = velkor::x87::FromX87(velkor::x87::ParseDecimal(text));
            FUZZ_CHECK(value != nullptr);
            FUZZ_CHECK(velkor::test::SameBits(*value, expected));
        } catch (const velkor::ConversionError&) {
            FUZZ_CHECK(value == nullptr);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The double of a text is its extended value narrowed, whichever way it
    // is got.
    double narrowed = 0;
    velkor::Extended extended;
    const bool read = velkor::TryParseDecimalAsDouble(text, narrowed);
    FUZZ_CHECK(read == velkor::TryParseDecimal(text, extended));
    if (read) {
        FUZZ_CHECK(velkor::BitCast<std::uint64_t>(narrowed) ==
                   velkor::BitCast<std::uint64_t>(extended.ToDouble()));
    }
    // Read by words in a window, the text is read as the plain reader reads
    // it, whatever bytes follow it (here the text again).
    {
        const std::string window = text + text + std::string(velkor::kShortDecimalWindow, '7');
        velkor::ShortDecimal plain{}, words{};
        const bool plainRead = velkor::ReadShortDecimal(text, plain);
        FUZZ_CHECK(velkor::ReadShortDecimalInWindow(std::string_view(window).substr(0, size), words) ==
                   plainRead);
        FUZZ_CHECK(!plainRead || (plain.negative == words.negative && plain.m == words.m &&
                                  plain.decimals == words.decimals && plain.asWritten == words.asWritten));
        velkor::Coordinate inWindow;
        FUZZ_CHECK(inWindow.ReadInWindow(std::string_view(window).substr(0, size)) == read);
    }
    // A coordinate compares and writes as its double, however it gets there.
    velkor::Coordinate coordinate;
    FUZZ_CHECK(coordinate.Read(text) == read);
    if (read && !std::isinf(narrowed)) {
        for (const double limit : {narrowed, std::nextafter(narrowed, INFINITY),
                                   std::nextafter(narrowed, -INFINITY), 0.0, narrowed * (1 + 1e-13)}) {
            FUZZ_CHECK(coordinate.AtLeast(limit) == (narrowed >= limit));
            FUZZ_CHECK(coordinate.AtMost(limit) == (narrowed <= limit));
        }
        for (int decimals = 0; decimals <= 10; ++decimals) {
            char quick[velkor::kMaxFixedLength], exact[velkor::kMaxFixedLength];
            FUZZ_CHECK(std::string_view(
                           quick, static_cast<std::size_t>(coordinate.Write(quick, decimals) - quick)) ==
                       std::string_view(exact, static_cast<std::size_t>(
                                                   velkor::WriteFixed(exact, narrowed, decimals) - exact)));
        }
    }
    try {
        const velkor::Extended value = velkor::ParseDecimal(text);
        FUZZ_CHECK(value.IsFinite());
        CompareWithX87(text, &value);
        // What it accepts, it can write and read back.
        const std::string written = velkor::FormatFixed(value, 6);
        (void)velkor::ParseDecimal(written);
    } catch (const velkor::ConversionError& error) {
        FUZZ_CHECK(error.message() == "'" + text + "' ist kein g\xFCltiger Gleitkommawert");
        CompareWithX87(text, nullptr);
    }
    return 0;
}
