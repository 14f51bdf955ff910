#pragma once

#include <string_view>

namespace velkor {

// The export dialect of a run, announced by the first two letters of the
// exported file's name.
enum class SourceKind { GC, NC, None };

// "GC..." and "NC..." (any case) after the last "\", ":" or "/" of the name.
SourceKind DetectSourceKind(std::string_view sourceFileName);

}  // namespace velkor
