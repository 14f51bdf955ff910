#include "bench/export_generator.h"

#include <array>
#include <cstdio>
#include <random>
#include <string_view>

namespace velkor::bench {

namespace {

constexpr std::array<std::string_view, 12> kWords = {
    "Old", "Mill", "Pond", "Lake", "View", "Hill", "Bridge", "Forest", "Tower", "Path", "Stone", "M\xFChle"};
constexpr std::array<std::string_view, 7> kGcTypes = {"Traditional Cache", "Multi-cache",   "Webcam Cache",
                                                      "Event Cache",       "Virtual Cache", "Unknown Cache",
                                                      "Letterbox Hybrid"};
constexpr std::array<std::string_view, 7> kNcTypes = {"normal",  "multi",   "webcam",      "event",
                                                      "virtual", "unknown", "locationless"};
constexpr std::array<std::string_view, 6> kSizes = {"Micro", "Small", "Regular",
                                                    "Large", "Other", "Not chosen"};

// Coordinates as exports write them, with 5 or 6 decimals; no library
// formatting, so the bytes are the same everywhere.
std::string Coordinate(std::mt19937_64& random, int degrees) {
    const bool negative = random() % 2;
    const std::uint64_t decimals = random() % 2 ? 5 : 6;
    std::uint64_t scale = decimals == 5 ? 100000 : 1000000;
    const std::uint64_t value = random() % (static_cast<std::uint64_t>(degrees) * scale);
    std::string whole = std::to_string(value / scale);
    std::string fraction = std::to_string(value % scale + scale).substr(1);
    return (negative ? "-" : "") + whole + "." + fraction;
}

}  // namespace

std::string GenerateExport(const std::string& dialect, std::size_t records, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    const bool gc = dialect == "GC";
    std::string out = "#no,name,owner,difficulty,terrain,lat,lon,type,size,waypoint\r\n";
    out.reserve(records * 90);
    for (std::size_t i = 0; i < records; ++i) {
        std::string name;
        const int words = 1 + static_cast<int>(random() % 4);
        for (int w = 0; w < words; ++w) {
            if (w) name += random() % 8 == 0 ? ", " : " ";
            name += kWords[random() % kWords.size()];
        }
        if (random() % 20 == 0) name += " \"\"the best\"\"";
        const auto& types = gc ? kGcTypes : kNcTypes;
        std::string type(types[random() % types.size()]);
        std::string size(kSizes[random() % kSizes.size()]);
        std::string lat = Coordinate(random, 90);
        const std::string lon = Coordinate(random, 180);
        if (random() % 100 == 0) lat += "x";  // about 1% broken records
        if (!gc) {
            for (char& c : size) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
        out += std::to_string(i + 1);
        out += ",\"" + name + "\",owner" + std::to_string(random() % 5000) + ",";
        out += std::to_string(1 + random() % 5) + "," + std::to_string(1 + random() % 5) + ",";
        out += lat + "," + lon + ",\"" + type + "\",\"" + size + "\",";
        out += (gc ? "GC" : "N") + std::to_string(100000 + i) + "\r\n";
    }
    return out;
}

}  // namespace velkor::bench
