#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velkor::bench {

// A made-up but realistic export: a comment header, then `records` cache
// lines of the given dialect ("GC" or "NC") with quoted names holding commas
// and doubled quotes, coordinates all over the world, every cache type and
// about 1% broken records. The same seed always gives the same bytes.
std::string GenerateExport(const std::string& dialect, std::size_t records, std::uint64_t seed = 2026);

// The caches of a GC export as a pocket query's GPX (GPX 1.0 with
// Groundspeak's cache extension, UTF-8, with the descriptions, hints and
// logs that make up most of a real one): the same caches in the same order,
// a field the line lacks left out.
std::string GpxOfExport(std::string_view exportText);

}  // namespace velkor::bench
