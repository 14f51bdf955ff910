#pragma once
// POIs made up for the format tests: texts as the POI line writes them.
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "conversion/poi_entry.h"

namespace velkor::test {

// M / 10^7 degrees as the line writes it, "-8.1234567".
inline std::string SevenDecimals(std::int64_t m) {
    std::string digits = std::to_string(std::llabs(m));
    if (digits.size() < 8) digits.insert(0, 8 - digits.size(), '0');
    return (m < 0 ? "-" : "") + digits.substr(0, digits.size() - 7) + "." + digits.substr(digits.size() - 7);
}

// Entries that view texts the fixture keeps.
class PoiFixture {
public:
    const PoiEntry& Add(std::string longitude, std::string latitude, std::string comment,
                        std::string category = "") {
        texts_.push_back(std::move(longitude));
        const std::string& lon = texts_.back();
        texts_.push_back(std::move(latitude));
        const std::string& lat = texts_.back();
        texts_.push_back(std::move(comment));
        const std::string& text = texts_.back();
        texts_.push_back(std::move(category));
        entries_.push_back({lon, lat, text, texts_.back()});
        return entries_.back();
    }
    // n POIs spread over the earth, both signs, named "POI i".
    void AddSpread(int n, std::string category = "") {
        for (int i = 0; i < n; ++i) {
            const std::int64_t lon = (std::int64_t{i} * 1000003 * 7919) % 3600000001 - 1800000000;
            const std::int64_t lat = (std::int64_t{i} * 999983 * 104729) % 1800000001 - 900000000;
            Add(SevenDecimals(lon), SevenDecimals(lat), "POI " + std::to_string(i), category);
        }
    }
    const std::vector<PoiEntry>& Entries() const { return entries_; }

private:
    std::deque<std::string> texts_;
    std::vector<PoiEntry> entries_;
};

}  // namespace velkor::test
