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
//
// The texts lie in slots numbered as the export's fields are (the text in
// slot 1, the latitude in 5, ...), so that a split export line is a record
// as it stands, without a copy; another reader fills such slots itself.
class CacheRecord {
public:
    // The slot of each field, in the order of CacheField.
    static constexpr std::array<std::size_t, kCacheFieldCount> kSlot{1, 5, 6, 7, 8, 9};
    static constexpr std::size_t kSlotCount = 10;

    bool Has(CacheField field) const { return (present_ >> static_cast<unsigned>(field)) & 1u; }
    // The field's text; only for a field the record has.
    std::string_view Get(CacheField field) const { return texts_[kSlot[static_cast<std::size_t>(field)]]; }

    // texts: views at least as many as the highest slot of a present field;
    // present: bit i for field i (in the order of CacheField).
    void Assign(const std::string_view* texts, std::uint8_t present) {
        texts_ = texts;
        present_ = present;
    }

private:
    const std::string_view* texts_ = nullptr;
    std::uint8_t present_ = 0;
};

}  // namespace velkor
