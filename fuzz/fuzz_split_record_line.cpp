#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/conversion_error.h"
#include "conversion/record_fields.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    velkor::RecordFields fields;
    velkor::SplitRecordLine(line, fields);
    const std::string_view upToNul = std::string_view(line).substr(0, line.find('\0'));
    // Every field is one character at least apart from the next: no more
    // fields than characters (plus one for a lone opening quote).
    FUZZ_CHECK(fields.Count() <= upToNul.size() + 1);
    std::size_t total = 0;
    for (std::size_t i = 0; i < fields.Count(); ++i) total += fields.Field(static_cast<long long>(i)).size();
    FUZZ_CHECK(total <= upToNul.size());
    try {
        (void)fields.Field(static_cast<long long>(fields.Count()));
        FUZZ_CHECK(false);
    } catch (const velkor::ConversionError& error) {
        FUZZ_CHECK(error.message() ==
                   "Der Index der Liste \xFC"
                   "berschreitet das Maximum (" +
                       std::to_string(fields.Count()) + ")");
    }
    // Splitting is a function of the line alone.
    velkor::RecordFields again;
    velkor::SplitRecordLine("x,\"y\"\"z\",w", again);
    velkor::SplitRecordLine(line, again);
    FUZZ_CHECK(again.Count() == fields.Count());
    for (std::size_t i = 0; i < fields.Count(); ++i) {
        FUZZ_CHECK(again.Field(static_cast<long long>(i)) == fields.Field(static_cast<long long>(i)));
    }
    // A NUL ends the line: nothing after it changes a field.
    velkor::RecordFields cut;
    velkor::SplitRecordLine(upToNul, cut);
    FUZZ_CHECK(cut.Count() == fields.Count());
    for (std::size_t i = 0; i < fields.Count(); ++i) FUZZ_CHECK(cut.At(i) == fields.At(i));

    // Where the plain splitter takes the line (up to its first CR, LF or
    // NUL), it gives the general splitter's fields.
    std::string window = line;
    window.resize(std::max(window.size(), velkor::kPlainRecordWindow), 'x');
    velkor::RecordFields plain;
    const std::size_t limit = size % 3 == 0 ? SIZE_MAX : size % 7;
    if (const std::ptrdiff_t length = velkor::SplitPlainRecordAt(window.data(), plain, limit); length >= 0) {
        const std::string_view own = std::string_view(window).substr(0, static_cast<std::size_t>(length));
        FUZZ_CHECK(own.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos);
        FUZZ_CHECK(std::string_view("\r\n\0", 3).find(window[static_cast<std::size_t>(length)]) !=
                   std::string_view::npos);
        velkor::RecordFields general;
        velkor::SplitRecordLine(own, general, limit);
        FUZZ_CHECK(plain.Count() == general.Count());
        for (std::size_t i = 0; i < general.Count(); ++i) FUZZ_CHECK(plain.At(i) == general.At(i));
    }
    return 0;
}
