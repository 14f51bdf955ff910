#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/code_page.h"
#include "conversion/conversion_run.h"
#include "conversion/source_kind.h"

// The program's messages to the user, in German, as Windows-1252 bytes (a
// file name is the name's bytes as the system holds them): about files and
// the panes, the system's reasons, what a run left out and why it kept
// nothing, the usage errors and the page's notes. Pure text, built for the
// page too. Those that come with a check or a reader of their own live
// beside it: the number texts' in conversion/numeric_text.h, a missing
// field's in conversion/record_fields.h (a GPX cache's missing element in
// conversion/conversion_run.h), the run's overflow in
// conversion/conversion_run.cpp, the half place's in
// conversion/setting_rows.h, the place's, the distance's and the nearest
// N's in conversion/place_circle.h and nearest_selection.h, the facts' in
// conversion/cache_facts.h, the
// output formats' in conversion/poi_format.h and a refused file's in
// input/input_messages.h.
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

// "Ordner %s kann nicht erstellt werden"
std::string CannotCreateFolder(std::string_view folderName);

// The system's reason for an errno value, in German and the same on every
// system and locale (the system's own text is neither): "Fehler N" for a
// value the table does not hold.
std::string SystemReason(int error);
// The reasons the program finds itself.
inline constexpr std::string_view kShrankWhileRead = "die Datei wurde beim Lesen k\xFCrzer";
// The page: the browser reads a file no more once it changed or went away
// after it was chosen, or a helper worker stopped (out of memory, say).
inline constexpr std::string_view kChangedSinceChosen =
    "die Datei wurde nach der Auswahl ge\xE4ndert oder entfernt";
inline constexpr std::string_view kHelperStopped = "ein Hilfs-Worker der Seite hat aufgeh\xF6rt";

// The page's zip archive of a set of files, when minizip cannot make it.
inline constexpr std::string_view kSetNotWritten = "Das ZIP-Archiv der Dateien kann nicht geschrieben werden";

inline constexpr std::string_view kStreamWriteError = "Stream-Write-Fehler";
inline constexpr std::string_view kMemoCapacity =
    "Text \xFC"
    "berschreitet Memo-Kapazit\xE4t";
inline constexpr std::string_view kUnknownError = "Unbekannter Fehler";
inline constexpr std::string_view kOutOfMemory = "Nicht gen\xFCgend Arbeitsspeicher";

// What a run left out, the steps that left nothing out not named:
// "Ausgelassen: B außerhalb des Gebiets, D wegen der Entfernung, ...";
// empty when nothing was left out.
std::string LeftOutLine(const LeftOutCounts& leftOut);

// Why a run kept nothing, where the input points to a mistake: an export
// without a record (empty, or comments only), an export whose name chooses
// no dialect (no GC or NC in front) or whose every type is a word of the
// other dialect (the name chose the wrong one), a GPX file (gpx) without a
// cache. Every edition says these words, after the file's name; aboutTheName:
// the name's first letters are to blame. Empty text otherwise.
struct NothingKept {
    std::string text;
    bool aboutTheName = false;
};
NothingKept NothingKeptWarning(const RunTally& tally, SourceKind kind, bool gpx);
// What velkor-convert adds to a warning about the name.
inline constexpr std::string_view kSeeNameOption = " (siehe --name)";

// The page's notes on the file chosen, each said after the file's name
// (or names) as the page shows it. A count of bytes or records is grouped
// by full stops, as German writes it: "1.234.567".
std::string GroupedCount(std::uint64_t count);
// "(GPX-Datei, N Bytes)"
std::string GpxFileNote(std::uint64_t bytes);
// "(ZIP-Archiv: seine GPX-Dateien werden gelesen, N Bytes)"
std::string ZipFileNote(std::uint64_t bytes);
// "(GC-Export, N Bytes)"; dialect "GC", "NC" or empty
std::string ExportFileNote(std::string_view dialect, std::uint64_t bytes);
// After ": ": an export without a record line in its first sampleKb KB (0:
// in the whole file).
std::string NoRecordsNote(std::uint64_t sampleKb);
// "N Dateien", before their names.
std::string FilesNote(std::uint64_t count);
inline constexpr std::string_view kSeveralFilesNote = "Append wandelt sie nacheinander um.";
// After ": ": what the last Append converted and failed.
std::string ConvertedNote(std::uint64_t records, std::uint64_t failed);
// In place of an archive's first lines, which are compressed bytes.
inline constexpr std::string_view kArchiveHeadNote =
    "(Ein ZIP-Archiv hat hier keine Zeilen zu zeigen: seine GPX-Dateien sind darin komprimiert, und Append "
    "liest sie.)";
inline constexpr std::string_view kOutputHoldsNote =
    "die Ausgabe enth\xE4lt jetzt diese POI-Datei; Append f\xFCgt Zeilen an.";

// The usage errors of velkor-convert and of the window's command line. The
// options and the names that --help gives their values (FILE, DIR/, N) are
// said as the command line has them. The whole text: "program: problem"
// and where to look further.
std::string UsageErrorText(std::string_view program, std::string_view problem);
// "OPTION verlangt WHAT"
std::string OptionNeeds(std::string_view option, std::string_view what);
// "WHAT 'WORD'", and the words that are known after it, where given.
std::string UnknownWord(std::string_view what, std::string_view word, std::string_view known = {});
// "Option 'OPTION' verlangt einen Wert"
std::string OptionNeedsValue(std::string_view option);
// "--append verlangt das Format asc; eine FORMAT-Datei wird als Ganzes geschrieben"
std::string AppendNeedsAsc(std::string_view format);
// "--append verlangt eine gewöhnliche Datei; 'NAME' ist ein Gerät, ..."
std::string AppendNeedsRegularFile(std::string_view fileName);
inline constexpr std::string_view kUnknownOption = "unbekannte Option";
inline constexpr std::string_view kUnknownFormat = "unbekanntes Format";
inline constexpr std::string_view kUnknownSplit = "unbekannte Aufteilung";
inline constexpr std::string_view kUnknownOrder = "unbekannte Reihenfolge";
inline constexpr std::string_view kUnknownCacheType = "unbekannter Cachetyp";
inline constexpr std::string_view kUnknownStatus = "unbekannter Status";
inline constexpr std::string_view kUnknownCommentPart = "unbekannter Kommentarteil";
inline constexpr std::string_view kUnknownWaypointKind = "unbekannte Art von Wegpunkt";
inline constexpr std::string_view kMoreThanOneFile = "mehr als eine Datei (FILE) angegeben";
inline constexpr std::string_view kNoDisplay =
    "keine Anzeige verf\xFCgbar (DISPLAY oder WAYLAND_DISPLAY setzen oder auf einem Desktop starten)";
inline constexpr std::string_view kNoFileGiven = "keine Datei (FILE) angegeben";
inline constexpr std::string_view kStandardInputTwice =
    "die Standardeingabe (-) ist mehr als einmal angegeben";
inline constexpr std::string_view kAppendWithSplit = "--append und --split gehen nicht zusammen";
inline constexpr std::string_view kFileName = "einen Dateinamen";
inline constexpr std::string_view kNearOrAlong = "--near oder --along";
inline constexpr std::string_view kLatLon = "LAT,LON (Breite,L\xE4nge)";
inline constexpr std::string_view kFolderWithSlash = "--output DIR/ (einen Ordner, mit Schr\xE4gstrich)";
inline constexpr std::string_view kGpxOrGpi = "das Format gpx oder gpi";
inline constexpr std::string_view kLockWaitSeconds = "Sekunden von 0 bis 86400";
inline constexpr std::string_view kJobsCount = "N von 1 bis 256";
inline constexpr std::string_view kFormatWords = "asc, ov2, gpx, csv oder gpi";
inline constexpr std::string_view kOrderWords = "input, distance oder route";

// A file name as messages show it: see ReadableFileName.
using velkor::ReadableFileName;

}  // namespace velkor::messages
