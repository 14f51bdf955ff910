#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "conversion/cache_record.h"
#include "conversion/record_fields.h"

// The export's record line as a cache record: the one list of the fields an
// export line holds for the run is CacheRecord::kSlot, the fields' numbers.
namespace velkor::export_record {

constexpr std::size_t IndexOf(CacheField field) {
    return CacheRecord::kSlot[static_cast<std::size_t>(field)];
}

// How many fields of a line a run needs split when it reads the fields whose
// flags are set: one past the highest of their numbers.
constexpr std::size_t FieldLimit(const std::array<bool, kCacheFieldCount>& reads) {
    std::size_t limit = 0;
    for (std::size_t i = 0; i < kCacheFieldCount; ++i) {
        if (reads[i] && CacheRecord::kSlot[i] + 1 > limit) limit = CacheRecord::kSlot[i] + 1;
    }
    return limit;
}

// Which fields a line of count fields has, as CacheRecord's presence bits.
constexpr std::uint8_t PresentIn(std::size_t count) {
    std::uint8_t present = 0;
    for (std::size_t i = 0; i < kCacheFieldCount; ++i) {
        if (CacheRecord::kSlot[i] < count) present |= static_cast<std::uint8_t>(1u << i);
    }
    return present;
}

// The record of a split line: its fields are the record's slots.
inline void View(const RecordFields& fields, CacheRecord& record) {
    static constexpr auto kPresent = [] {
        std::array<std::uint8_t, CacheRecord::kSlotCount + 1> present{};
        for (std::size_t count = 0; count < present.size(); ++count) present[count] = PresentIn(count);
        return present;
    }();
    const std::size_t count = fields.Count();
    record.Assign(fields.Spans(), kPresent[count < kPresent.size() ? count : kPresent.size() - 1]);
}

}  // namespace velkor::export_record
