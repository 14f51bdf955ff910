// Writes the input's POIs as a GPI file and reads it back with the tests'
// strict reader: every POI once, at its position, with its name and alert,
// in areas of at most 128 that hold exactly their POIs.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "conversion/category_icons.h"
#include "conversion/conversion_error.h"
#include "conversion/gpi_writer.h"
#include "conversion/semicircles.h"
#include "fuzz/fuzz_check.h"
#include "tests/conversion/gpi_file_reader.h"

namespace {

// A cursor over the fuzzer's input that may be read past its end: Take then fills up with zero
// bytes and Text comes back shorter, so callers need no length checks.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool Empty() const { return at_ >= size_; }
    // First byte highest: 0x01 0x2C gives 300.
    std::uint32_t Take(int n) {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 8) | (at_ < size_ ? data_[at_++] : 0);
        return v;
    }
    std::string Text(std::size_t n) {
        std::string s;
        while (n-- > 0 && at_ < size_) s += static_cast<char>(data_[at_++]);
        return s;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_, at_ = 0;
};

// A coordinate's text: whole degrees, and decimals of any length, some of
// them beyond the range.
std::string Coordinate(Bytes& in, std::uint32_t most) {
    // The low bit is the sign, the other seven the count of decimals modulo 40: 0x07 gives a minus
    // and three decimals.
    const std::uint32_t shape = in.Take(1);
    std::string text = (shape & 1) ? "-" : "";
    // The remainder reaches most + 1, so 181 and 91 degrees occur and the refusal is tested too.
    text += std::to_string(in.Take(1) % (most + 2));
    const std::size_t decimals = (shape >> 1) % 40;
    if (decimals > 0) {
        text += '.';
        for (std::size_t i = 0; i < decimals; ++i) text += static_cast<char>('0' + in.Take(1) % 10);
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    const std::uint32_t alert = in.Take(2) % 40000;
    const bool icon = (in.Take(1) & 1) != 0;
    // A deque, since lon and lat below refer to its strings while more are pushed; push_back
    // leaves references to a deque's elements valid, where a growing vector's would dangle.
    std::deque<std::string> texts;
    std::vector<velkor::PoiEntry> pois;
    bool inRange = true;
    // The cap bounds the pairwise matching below, yet 600 POIs still need at least five areas of
    // 128.
    while (!in.Empty() && pois.size() < 600) {
        texts.push_back(Coordinate(in, 180));
        const std::string& lon = texts.back();
        texts.push_back(Coordinate(in, 90));
        const std::string& lat = texts.back();
        // Up to 299 bytes, so comments fall on both sides of the 255 bytes a name holds.
        texts.push_back(in.Text(in.Take(2) % 300));
        std::int32_t ignored = 0;
        // Once one coordinate fails, the flag stays false for the whole input.
        inRange = inRange && velkor::TextToSemicircles(lon, 180, ignored) &&
                  velkor::TextToSemicircles(lat, 90, ignored);
        pois.push_back({lon, lat, texts.back(), {}});
    }
    const velkor::GpiOptions options{"Fuzz", icon ? &velkor::IconForCategory("").image : nullptr, alert};
    std::string bytes;
    try {
        bytes = velkor::WriteGpi(pois, options);
    } catch (const velkor::ConversionError&) {
        // Only a coordinate or an alert out of range excuses a refusal; the check after the catch
        // demands the converse, that such input is never written.
        FUZZ_CHECK(!inRange || alert > velkor::kMaxGpiAlertMetres);
        return 0;
    }
    FUZZ_CHECK(inRange && alert <= velkor::kMaxGpiAlertMetres);

    const velkor::test::GpiFile file = velkor::test::ReadGpiFile(bytes);
    FUZZ_CHECK(file.PoiCount() == pois.size());
    FUZZ_CHECK(file.icon.has_value() == icon);
    // Each POI read matches an input POI not matched before.
    std::vector<bool> seen(pois.size(), false);
    std::vector<std::int32_t> lats(pois.size()), lons(pois.size());
    for (std::size_t i = 0; i < pois.size(); ++i) {
        // The results need no test: inRange has shown that each of these texts converts.
        velkor::TextToSemicircles(pois[i].latitudeText, 90, lats[i]);
        velkor::TextToSemicircles(pois[i].longitudeText, 180, lons[i]);
    }
    std::size_t matched = 0;
    for (const velkor::test::GpiArea& area : file.areas) {
        FUZZ_CHECK(!area.pois.empty() && area.pois.size() <= velkor::kGpiPoisPerArea);
        // Starting from the opposite extremes, the first POI sets all four bounds.
        std::int32_t north = INT32_MIN, south = INT32_MAX, east = INT32_MIN, west = INT32_MAX;
        for (const velkor::test::GpiPoi& poi : area.pois) {
            FUZZ_CHECK(poi.alertMetres == alert);
            FUZZ_CHECK(poi.iconReference.has_value() == icon);
            north = std::max(north, poi.latitude);
            south = std::min(south, poi.latitude);
            east = std::max(east, poi.longitude);
            west = std::min(west, poi.longitude);
            // Some unmatched input POI has this name, position and comment.
            bool found = false;
            for (std::size_t i = 0; i < pois.size() && !found; ++i) {
                if (seen[i]) continue;
                const std::string_view comment = pois[i].comment;
                // A comment of 255 bytes must come back as the name alone; one of 256 as its first
                // 255 bytes plus the whole comment.
                if (lats[i] == poi.latitude && lons[i] == poi.longitude &&
                    comment.substr(0, 255) == poi.name &&
                    (comment.size() > 255 ? comment == poi.comment : poi.comment.empty())) {
                    // Taking the entry out of the search lets identical POIs each claim their own.
                    seen[i] = found = true;
                }
            }
            FUZZ_CHECK(found);
            ++matched;
        }
        // Equality, so bounds wider than the area's POIs fail as well.
        FUZZ_CHECK(area.north == north && area.south == south && area.east == east && area.west == west);
    }
    // Each match claimed a different input entry, so equal counts mean that none was lost or
    // written twice.
    FUZZ_CHECK(matched == pois.size());
    return 0;
}
