#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velkor::bench {

// A made-up but realistic export: a comment header, then `records` cache
// lines of the given dialect ("GC" or "NC") with quoted names holding commas
// and doubled quotes, coordinates all over the world, every cache type and
// about 1% broken records. The same seed always gives the same bytes.
std::string GenerateExport(const std::string& dialect, std::size_t records, std::uint64_t seed = 2026);

}  // namespace velkor::bench
