#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velkor {

// What the run reads of a cache.
enum class CacheField : std::uint8_t { Text, Latitude, Longitude, Type, Size, Waypoint };
inline constexpr std::size_t kCacheFieldCount = 6;

// One cache as a reader of some input found it: views of its texts, valid
// until the reader reads the next record, held by what each field means. A
// field the input lacks is missing; the run fails the record for it only
// when a step needs it.
class CacheRecord {
public:
    using Views = std::array<std::string_view, kCacheFieldCount>;

    bool Has(CacheField field) const { return (present_ >> static_cast<unsigned>(field)) & 1u; }
    // The field's text; only for a field the record has.
    std::string_view Get(CacheField field) const { return views_[static_cast<std::size_t>(field)]; }

    // views: in the order of CacheField; present: bit i for field i.
    void Assign(const Views& views, std::uint8_t present) {
        views_ = views;
        present_ = present;
    }
    // A reader that holds a field's text in its own place sets it alone.
    std::string_view& View(CacheField field) { return views_[static_cast<std::size_t>(field)]; }
    void SetPresent(std::uint8_t present) { present_ = present; }

private:
    Views views_{};
    std::uint8_t present_ = 0;
};

}  // namespace velkor
