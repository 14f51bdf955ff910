#pragma once

#include <string>
#include <string_view>

#include "conversion/code_page.h"

// The messages about files and the panes. Texts are Windows-1252 bytes; a
// file name is the name's bytes as the system holds them. The other messages
// live beside what they are about: the number texts' in
// conversion/numeric_text.h, a missing field's in conversion/record_fields.h,
// the run's overflow in conversion/conversion_run.cpp, the status and
// left-out lines in conversion/status_figures.h, the boxes' leave checks and
// the half place's in conversion/front_end_rules.h, the place's and the
// distance's in conversion/distance_limit.h, the facts' in
// conversion/cache_facts.h, the output formats' in conversion/poi_format.h,
// a refused file's in input/input_messages.h, why a run kept nothing in
// input/append_session.h and velkor-convert's usage errors in
// tools/convert_options.cpp.
namespace velkor::messages {

// "Datei %s kann nicht geöffnet werden"
std::string CannotOpen(std::string_view fileName);
// "Datei %s kann nicht erstellt werden"
std::string CannotCreate(std::string_view fileName);
// "Datei %s kann nicht gelesen werden"
std::string CannotRead(std::string_view fileName);
// A file that other runs keep locked longer than the run waits.
std::string LockedByAnotherRun(std::string_view fileName);
// "Datei %s ist keine gewöhnliche Datei": a FIFO, device or socket where
// only a file will do.
std::string NotARegularFile(std::string_view fileName);
// "Datei %s kann nicht gesperrt werden": the lock on the file itself.
std::string CannotLock(std::string_view fileName);

inline constexpr std::string_view kStreamWriteError = "Stream-Write-Fehler";
inline constexpr std::string_view kMemoCapacity =
    "Text \xFC"
    "berschreitet Memo-Kapazit\xE4t";
inline constexpr std::string_view kUnknownError = "Unbekannter Fehler";

// A file name as messages show it: see ReadableFileName.
using velkor::ReadableFileName;

}  // namespace velkor::messages
