#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "input/xml_parser.h"
#include "input/zip_archive.h"

// The messages of refused files. File and entry names are their bytes as
// the system or the archive holds them; the texts are Windows-1252 bytes.
namespace velkor::input_messages {

// "Datei %s ist keine gültige GPX-Datei (Zeile L, Spalte C: reason)"; for
// a file inside an archive the name is "archive/file".
std::string NotGpx(std::string_view fileName, std::string_view entry, const XmlRefusal& refusal);
// A zip archive that gives no GPX: damaged, encrypted, without any, or
// built to inflate the same bytes many times.
std::string ZipRefused(std::string_view fileName, const ZipRefusal& refusal);
// A GPX file chosen as a route that holds no route or track point.
std::string NoRoute(std::string_view fileName);
// An archive that comes as a stream, longer than it may be held.
std::string ArchiveTooLarge(std::string_view fileName, std::uint64_t limit);

// A pane that showed an archive and was edited since: its files are taken
// as its name lines part them, or, with none left, nothing is converted.
inline constexpr std::string_view kEditedArchiveSplitAtNames =
    "Die Eingabe wurde seit dem Lesen des Archivs ge\xE4ndert: ihre Dateien sind an den Zeilen "
    "\"==> NAME <==\" getrennt";
inline constexpr std::string_view kEditedArchiveWithoutNames =
    "Die Eingabe wurde seit dem Lesen des Archivs ge\xE4ndert und enth\xE4lt keine Zeile \"==> NAME <==\" "
    "mehr: nichts wird umgewandelt";

}  // namespace velkor::input_messages
