#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "conversion/cache_record.h"
#include "conversion/record_fields.h"

// The export's record line as a cache record: the one list of the fields an
// export line holds for the run is kFieldNumber.
namespace velkor::export_record {

// The number of each field on an export line (from 0), in the order of
// CacheField: the text is field 1, the latitude 5, and so on.
inline constexpr std::array<std::size_t, kCacheFieldCount> kFieldNumber{1, 5, 6, 7, 8, 9};
// Fields a run can read lie below this number.
inline constexpr std::size_t kFieldsRead = 10;

constexpr std::size_t IndexOf(CacheField field) { return kFieldNumber[static_cast<std::size_t>(field)]; }

// How many fields of a line a run needs split when it reads the fields whose
// flags are set: one past the highest of their numbers.
constexpr std::size_t FieldLimit(const std::array<bool, kCacheFieldCount>& reads) {
    std::size_t limit = 0;
    for (std::size_t i = 0; i < kCacheFieldCount; ++i) {
        if (reads[i] && kFieldNumber[i] + 1u > limit) limit = kFieldNumber[i] + 1u;
    }
    return limit;
}

// Which fields a line of count fields has, as CacheRecord's presence bits.
constexpr std::uint8_t PresentIn(std::size_t count) {
    std::uint8_t present = 0;
    for (std::size_t i = 0; i < kCacheFieldCount; ++i) {
        if (kFieldNumber[i] < count) present |= static_cast<std::uint8_t>(1u << i);
    }
    return present;
}

// The record of a split line: its fields by what they mean.
inline void View(const RecordFields& fields, CacheRecord& record) {
    static constexpr auto kPresent = [] {
        std::array<std::uint8_t, kFieldsRead + 1> present{};
        for (std::size_t count = 0; count < present.size(); ++count) present[count] = PresentIn(count);
        return present;
    }();
    const std::size_t count = fields.Count();
    const std::string_view* spans = fields.Spans();
    if (count >= kFieldsRead) {
        // The common line, which has every field: copied without a test.
        for (std::size_t i = 0; i < kCacheFieldCount; ++i)
            record.View(static_cast<CacheField>(i)) = spans[kFieldNumber[i]];
        record.SetPresent(kPresent.back());
        return;
    }
    // A field the line lacks keeps an old view, which is never read (see Has).
    for (std::size_t i = 0; i < kCacheFieldCount; ++i) {
        if (kFieldNumber[i] < count) record.View(static_cast<CacheField>(i)) = spans[kFieldNumber[i]];
    }
    record.SetPresent(kPresent[count]);
}

}  // namespace velkor::export_record
