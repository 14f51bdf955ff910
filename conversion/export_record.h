#pragma once

#include <array>
#include <cstddef>

#include "conversion/cache_record.h"
#include "conversion/record_fields.h"

// The export's record line as a cache record: the one list of the fields an
// export line holds for the run.
namespace velkor::export_record {

// The field number of each CacheField in an export line (text, latitude,
// longitude, type, size, waypoint ID).
inline constexpr std::array<std::size_t, kCacheFieldCount> kFieldIndex{1, 5, 6, 7, 8, 9};

constexpr std::size_t IndexOf(CacheField field) { return kFieldIndex[static_cast<std::size_t>(field)]; }

// How many fields of a line a run needs split when it reads the fields whose
// flags are set: one past the highest of their numbers.
constexpr std::size_t FieldLimit(const std::array<bool, kCacheFieldCount>& reads) {
    std::size_t limit = 0;
    for (std::size_t i = 0; i < kCacheFieldCount; ++i) {
        if (reads[i] && kFieldIndex[i] + 1 > limit) limit = kFieldIndex[i] + 1;
    }
    return limit;
}

// The record of a split line: each field the line has, by its number.
inline void View(const RecordFields& fields, CacheRecord& record) {
    record.Clear();
    for (std::size_t i = 0; i < kCacheFieldCount; ++i) {
        if (kFieldIndex[i] < fields.Count()) record.Set(static_cast<CacheField>(i), fields.At(kFieldIndex[i]));
    }
}

}  // namespace velkor::export_record
