#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace velkor {

// What a file holds, told by its first bytes, whatever its name.
enum class InputKind { Export, Gpx, Zip };

// How many bytes at most the kind is told from: a file that is still only
// blanks, comments or processing instructions after them is decided as it
// stands then.
inline constexpr std::size_t kKindLookahead = 64 << 10;

// The kind of a file that starts with head; complete when head is the whole
// file. Null while more bytes are needed (never once head holds
// kKindLookahead bytes or is complete).
//
// A zip archive starts with a local file header (or, empty, with its end
// record). XML is told as XML 1.0 tells its encoding: a byte order mark
// (UTF-8, UTF-16 LE or BE) or UTF-16's "<" without one, then blanks,
// comments and processing instructions before the first markup; an XML
// declaration, a processing instruction, a comment or a document type
// declaration makes it XML (GPX, refused by the reader where it is none),
// and so does a first element named "gpx" with or without a prefix.
// Anything else is an export.
std::optional<InputKind> DetectInputKind(std::string_view head, bool complete);

}  // namespace velkor
