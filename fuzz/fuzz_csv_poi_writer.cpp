// The CSV writer on any POI lines: each line read back by the CSV rule gives
// the coordinates, the name and the comment.
#include <string>
#include <vector>

#include "conversion/csv_poi_writer.h"
#include "conversion/garmin_text.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/poi_lines_from_bytes.h"

namespace {

// The fields of CSV text, row by row (quotes doubled inside quoted fields).
std::vector<std::vector<std::string>> Rows(std::string_view text) {
    std::vector<std::vector<std::string>> rows;
    // The row starts with one empty field, so row.back() exists before the first character; each
    // comma outside quotes adds the next.
    std::vector<std::string> row(1);
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // A doubled quote stands for one quote and the field stays open: "a""b" reads as a"b.
            // This must be tested before the closing quote below.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                row.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                row.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row.emplace_back();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // Outside quotes only CR LF together ends a row; a lone CR or LF falls through and is
            // kept as text. The assign gives the moved-from row its single empty field again.
            rows.push_back(std::move(row));
            row.assign(1, {});
            ++i;
        } else {
            row.back() += c;
        }
    }
    // Text that stops inside quotes, or whose last row lacks its CR LF, fails here.
    FUZZ_CHECK(!quoted && row == std::vector<std::string>(1));
    return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    fuzz_poi::Made made;
    if (!fuzz_poi::Make(data, size, made)) return 0;
    const auto rows = Rows(velkor::WriteCsvPois(made.entries));
    FUZZ_CHECK(rows.size() == made.entries.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const velkor::PoiEntry& entry = made.entries[i];
        // Name and comment columns both come from this text, the name being its first
        // kGarminNameBytes bytes.
        const std::string text = velkor::WithoutSpeedMarks(entry.comment);
        FUZZ_CHECK(text.find('@') == std::string::npos);
        FUZZ_CHECK(rows[i] == (std::vector<std::string>{std::string(entry.longitudeText),
                                                        std::string(entry.latitudeText),
                                                        text.substr(0, velkor::kGarminNameBytes), text}));
    }
    return 0;
}
