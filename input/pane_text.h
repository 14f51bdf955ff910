#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/input_kind.h"
#include "input/random_access.h"

// A file's pane text, the text the window's input pane holds for it: GPX as
// its characters in UTF-8, an archive as its GPX files one after another,
// each under a line that names it. AppendSession reads such text back as the
// files themselves.
namespace velkor {

// Where one file of a shown archive lies in its text: its name (UTF-8, as
// its name line shows it) and the bytes of its GPX text, [start, end).
struct ArchiveFileInPane {
    std::string name;
    std::size_t start = 0, end = 0;
};

// The GPX files of an archive (see ReadZipGpx), each in UTF-8, whatever
// its encoding, with CR LF breaks as a pane holds them, under a line
// "==> NAME <==". files, where given, gets where each lies: a GPX file may
// hold such a line itself. Throws ZipRefusal, and Failure "Text
// überschreitet Memo-Kapazität" once the text would pass capacity bytes
// (before more is inflated).
std::string ArchivePaneText(const RandomAccessBytes& archive, std::size_t capacity,
                            std::vector<ArchiveFileInPane>* files = nullptr);

// A whole file as it is shown: its kind, and either the bytes to show as
// they stand (an export, UTF-8 GPX without its byte order mark: a view of
// the bytes given) or the text made for showing (other GPX, archives).
// Throws Failure: RefusedFile naming fileName for an archive the readers
// refuse, or the pane's capacity as ArchivePaneText.
struct FilePaneText {
    InputKind kind;
    std::string text;
    std::optional<std::string_view> asTheyStand;
    std::vector<ArchiveFileInPane> files;  // of an archive
    std::string_view Text() const { return asTheyStand ? *asTheyStand : text; }
};
FilePaneText PaneTextOf(std::string_view bytes, std::size_t capacity, std::string_view fileName);

// Whether a file shows as its bytes stand, told from its first bytes (at
// least kKindLookahead of them, or all: complete): how many first bytes are
// not shown (a UTF-8 byte order mark), or null where its text must be made
// (an archive, GPX in another encoding) or more bytes are needed to tell.
// An export and UTF-8 GPX show as they stand, which may then be shown piece
// by piece as they are read.
struct StandingShow {
    InputKind kind;
    std::size_t skipped;
};
std::optional<StandingShow> ShowsAsItStands(std::string_view head, bool complete);

// The files of a shown archive as its name lines part it: each name
// (UTF-8, as shown) and its text. For a text that was edited since it was
// shown: where it was not, its files say where they lie.
void ForEachArchiveFileInPane(std::string_view text,
                              const std::function<void(std::string_view name, std::string_view gpx)>& file);

}  // namespace velkor
