/*
 * Looks only at the text after the last separator: "C:\data\gc.db" gives "gc.db", whose first two
 * letters choose GC in either case.
 */
#include "conversion/source_kind.h"

#include "conversion/ascii_case.h"

namespace velkor {

SourceKind DetectSourceKind(std::string_view sourceFileName) {
    // "/" counts too: on Linux and macOS every full path uses it.
    const auto lastSeparator = sourceFileName.find_last_of("\\:/");
    const std::string_view name =
        lastSeparator == std::string_view::npos ? sourceFileName : sourceFileName.substr(lastSeparator + 1);
    // A path that ends in a separator leaves an empty name and so gives None.
    if (name.size() < 2) return SourceKind::None;
    const char first = AsciiUpper(name[0]);
    const char second = AsciiUpper(name[1]);
    if (second != 'C') return SourceKind::None;
    if (first == 'G') return SourceKind::GC;
    if (first == 'N') return SourceKind::NC;
    return SourceKind::None;
}

}  // namespace velkor
