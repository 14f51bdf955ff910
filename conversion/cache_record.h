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
// Each reader lays its views out as it holds them (an export line's fields
// where they stand on the line, so a split line is a record without a
// copy); the record is asked by what a field means.
class CacheRecord {
public:
    // For each field, in the order of CacheField, the number of its view.
    using Layout = std::array<std::uint8_t, kCacheFieldCount>;
    // Views in the order of CacheField.
    static constexpr Layout kInFieldOrder{0, 1, 2, 3, 4, 5};

    bool Has(CacheField field) const { return (present_ >> static_cast<unsigned>(field)) & 1u; }
    // The field's text; only for a field the record has.
    std::string_view Get(CacheField field) const {
        return texts_[(*layout_)[static_cast<std::size_t>(field)]];
    }

    // texts: the reader's views, laid out as layout says (it must outlive
    // the record's use); present: bit i for field i (in the order of CacheField).
    void Assign(const std::string_view* texts, const Layout& layout, std::uint8_t present) {
        texts_ = texts;
        layout_ = &layout;
        present_ = present;
    }

private:
    const std::string_view* texts_ = nullptr;
    const Layout* layout_ = &kInFieldOrder;
    std::uint8_t present_ = 0;
};

}  // namespace velkor
