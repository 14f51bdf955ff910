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
// until the reader reads the next record. A field the input lacks is
// missing; the run fails the record for it only when a step needs it.
class CacheRecord {
public:
    bool Has(CacheField field) const { return (present_ >> Bit(field)) & 1u; }
    // The field's text; empty where it is missing.
    std::string_view Get(CacheField field) const { return texts_[Bit(field)]; }

    void Set(CacheField field, std::string_view text) {
        texts_[Bit(field)] = text;
        present_ |= 1u << Bit(field);
    }
    // Every field missing.
    void Clear() {
        texts_ = {};
        present_ = 0;
    }

private:
    static constexpr unsigned Bit(CacheField field) { return static_cast<unsigned>(field); }

    std::array<std::string_view, kCacheFieldCount> texts_{};
    std::uint8_t present_ = 0;
};

}  // namespace velkor
