/*
 * Builds the program's German messages as strings of Windows-1252 bytes, with umlauts written as
 * hex escapes. Nothing is printed or thrown here: callers receive the text and decide where it
 * goes. Names from outside pass through ReadableFileName in the messages about files and folders,
 * and counts meant for reading get dots between thousands. Where there is nothing to say, the
 * functions on left-out and unconverted records return an empty text instead.
 */
#include "io/messages.h"

#include <cerrno>
#include <utility>

#include "conversion/code_page.h"

namespace velkor::messages {

namespace {

std::string AboutFile(std::string_view fileName, std::string_view what) {
    return "Datei " + ReadableFileName(fileName) + " " + std::string(what);
}

}  // namespace

// The literal is split after \xF6 because a hex escape takes in every hex digit that follows: the
// two letters f of the next part would otherwise join the number. Other texts here are split
// before a letter from a to f for the same reason.
std::string CannotOpen(std::string_view fileName) {
    return AboutFile(fileName,
                     "kann nicht ge\xF6"
                     "ffnet werden");
}

std::string CannotCreate(std::string_view fileName) {
    return AboutFile(fileName, "kann nicht erstellt werden");
}

std::string CannotRead(std::string_view fileName) { return AboutFile(fileName, "kann nicht gelesen werden"); }

std::string LockedByAnotherRun(std::string_view fileName) {
    return AboutFile(fileName, "wird von einem anderen Lauf gesperrt");
}

std::string NotARegularFile(std::string_view fileName) {
    return AboutFile(fileName,
                     "ist keine gew\xF6"
                     "hnliche Datei");
}

std::string CannotLock(std::string_view fileName) {
    return AboutFile(fileName, "kann nicht gesperrt werden");
}

std::string CannotCreateFolder(std::string_view folderName) {
    return "Ordner " + ReadableFileName(folderName) + " kann nicht erstellt werden";
}

// Takes an errno value and gives the German wording from a fixed table, independent of the
// system's locale.
std::string SystemReason(int error) {
    // The values that file calls give; the rest are named by number.
    static constexpr std::pair<int, std::string_view> kReasons[] = {
        {ENOENT, "Datei oder Verzeichnis nicht gefunden"},
        {EACCES, "Zugriff verweigert"},
        {EPERM, "Vorgang nicht erlaubt"},
        {EISDIR, "ist ein Verzeichnis"},
        {ENOTDIR, "ein Teil des Pfades ist kein Verzeichnis"},
        {ENOSPC, "kein Platz mehr auf dem Ger\xE4t"},
        {EROFS, "Dateisystem ist nur lesbar"},
        {EEXIST, "Datei existiert bereits"},
        {ENAMETOOLONG, "Dateiname zu lang"},
        {ELOOP, "zu viele Ebenen symbolischer Verkn\xFCpfungen"},
        {EMFILE, "zu viele offene Dateien in diesem Programm"},
        {ENFILE, "zu viele offene Dateien im System"},
        {EIO, "Ein-/Ausgabefehler"},
        {EFBIG, "Datei zu gro\xDF"},
        {EDQUOT,
         "Speicherkontingent \xFC"
         "berschritten"},
        {EBUSY, "Ger\xE4t oder Ressource belegt"},
        {ETXTBSY, "Programmdatei wird gerade ausgef\xFChrt"},
        {EXDEV,
         "Verweis \xFC"
         "ber Dateisystemgrenzen nicht m\xF6glich"},
        {ENXIO, "kein solches Ger\xE4t oder keine solche Adresse"},
        {ENODEV, "kein solches Ger\xE4t"},
        {EAGAIN,
         "Ressource vor\xFC"
         "bergehend nicht verf\xFC"
         "gbar"},
        {EINVAL,
         "ung\xFC"
         "ltiges Argument"},
        {ENOMEM,
         "nicht gen\xFC"
         "gend Speicher"},
        {EOVERFLOW, "Wert zu gro\xDF f\xFCr den Datentyp"},
        {ESTALE, "veralteter Verweis auf eine Netzwerkdatei"},
        {EBADF,
         "ung\xFC"
         "ltiger Dateideskriptor"},
        {EPIPE, "die lesende Seite der Pipe ist geschlossen"},
        {EOPNOTSUPP, "Vorgang nicht unterst\xFCtzt"},
    };
    // The table is searched from the top and the first match is returned. A value it lacks still
    // gives a usable text: 0, for one, becomes "Fehler 0".
    for (const auto& [value, reason] : kReasons)
        if (value == error) return std::string(reason);
    return "Fehler " + std::to_string(error);
}

// Puts a dot wherever the number of digits still to come is a multiple of three, except at the
// very front. 1234567 has seven digits, so dots fall before the second and the fifth: "1.234.567".
// 123 stays as it is, since its only such place is the front.
std::string GroupedCount(std::uint64_t count) {
    const std::string digits = std::to_string(count);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (digits.size() - i) % 3 == 0) grouped += '.';
        grouped += digits[i];
    }
    return grouped;
}

namespace {

// Only 1 takes the singular; 0 reads "0 Bytes".
std::string Bytes(std::uint64_t bytes) { return GroupedCount(bytes) + (bytes == 1 ? " Byte" : " Bytes"); }

}  // namespace

std::string GpxFileNote(std::uint64_t bytes) { return "(GPX-Datei, " + Bytes(bytes) + ")"; }

std::string ZipFileNote(std::uint64_t bytes) {
    return "(ZIP-Archiv: seine GPX-Dateien werden gelesen, " + Bytes(bytes) + ")";
}

std::string ExportFileNote(std::string_view dialect, std::uint64_t bytes) {
    return "(" + (dialect.empty() ? std::string() : std::string(dialect) + "-") + "Export, " + Bytes(bytes) +
           ")";
}

// A sampleKb of 0 stands for a search not confined to the beginning and gives "darin"; 64 gives
// "in den ersten 64 KB".
std::string NoRecordsNote(std::uint64_t sampleKb) {
    const std::string where = sampleKb == 0 ? "darin" : "in den ersten " + GroupedCount(sampleKb) + " KB";
    return "kein Datensatz " + where +
           " gefunden (keine Zeile mit einem Typ und zwei Koordinaten), daher w\xFCrde nichts davon "
           "umgewandelt.";
}

std::string FilesNote(std::uint64_t count) { return GroupedCount(count) + " Dateien"; }

std::string ConvertedNote(std::uint64_t records, std::uint64_t failed) {
    return "Append hat " + GroupedCount(records) + (records == 1 ? " Datensatz" : " Datens\xE4tze") +
           " umgewandelt, " + GroupedCount(failed) + " fehlgeschlagen.";
}

// The text has two lines and brings its own final newline, so the caller adds none.
std::string UsageErrorText(std::string_view program, std::string_view problem) {
    const std::string name(program);
    return name + ": " + std::string(problem) + "\nMehr dazu mit '" + name + " --help'.\n";
}

std::string OptionNeeds(std::string_view option, std::string_view what) {
    return std::string(option) + " verlangt " + std::string(what);
}

// The bracket with the known words appears only when known is not empty.
std::string UnknownWord(std::string_view what, std::string_view word, std::string_view known) {
    std::string text = std::string(what) + " '" + ReadableFileName(word) + "'";
    if (!known.empty()) text += " (" + std::string(known) + ")";
    return text;
}

std::string OptionNeedsValue(std::string_view option) {
    return "Option '" + ReadableFileName(option) + "' verlangt einen Wert";
}

std::string AppendNeedsAsc(std::string_view format) {
    return "--append verlangt das Format asc; eine " + std::string(format) +
           "-Datei wird als Ganzes geschrieben";
}

std::string AppendNeedsRegularFile(std::string_view fileName) {
    return "--append verlangt eine gew\xF6hnliche Datei; '" + ReadableFileName(fileName) +
           "' ist ein Ger\xE4t, eine Pipe, ein Socket, ein Ordner oder die Standardausgabe";
}

// Joins the reasons whose count is not zero, in the order of the table. With box 3 and type 2 and
// the rest 0 the line is "Ausgelassen: 3 außerhalb des Gebiets, 2 wegen des Typs"; with every
// count 0 it is empty.
std::string LeftOutLine(const LeftOutCounts& leftOut) {
    const std::pair<std::size_t, const char*> parts[] = {{leftOut.box,
                                                          " au\xDF"
                                                          "erhalb des Gebiets"},
                                                         {leftOut.distance, " wegen der Entfernung"},
                                                         {leftOut.type, " wegen des Typs"},
                                                         {leftOut.status, " wegen des Status"},
                                                         {leftOut.repeats, " als Wiederholung"},
                                                         {leftOut.unsolved, " als ungel\xF6st"},
                                                         {leftOut.facts, " wegen D/T, Datum oder Favoriten"},
                                                         {leftOut.lacking, " ohne D/T, Datum oder Favoriten"},
                                                         {leftOut.nearest,
                                                          " nicht unter den n\xE4"
                                                          "chsten N"}};
    std::string line;
    for (const auto& [count, why] : parts) {
        if (count == 0) continue;
        // The line is still empty only before the first reason shown, so that one gets the heading
        // and the later ones a comma, however many zeros were skipped.
        line += line.empty() ? "Ausgelassen: " : ", ";
        line += std::to_string(count) + why;
    }
    return line;
}

// The cases are tried in order and the first that fits gives the answer: GPX input, no records, a
// name that selects no dialect, then types of the wrong dialect. The flag is set to true just in
// the last two, where the name's choice is the cause.
NothingKept NothingKeptWarning(const RunTally& tally, SourceKind kind, bool gpx) {
    // A GPX file is judged by its contents alone, so kind plays no part; either a record or a
    // child is enough to keep the text empty.
    if (gpx)
        return {tally.records == 0 && tally.children == 0
                    ? "kein Geocache in dieser GPX-Datei: ihre Wegpunkte sind keine Caches"
                    : ""};
    if (tally.records == 0)
        return {"kein Datensatz in diesem Export: er enth\xE4lt nur leere Zeilen und Kommentarzeilen"};
    if (kind == SourceKind::None)
        return {"der Name beginnt weder mit GC noch mit NC, daher wird kein Datensatz umgewandelt", true};
    // The warning needs every typed record to belong to the other dialect and none to have been
    // kept. With 5 typed, 5 of the other kind and 0 kept it is given; with 4 of the other kind it
    // is not. Without typed records there is no evidence, so nothing is said.
    if (tally.kept != 0 || tally.typed == 0 || tally.otherKind != tally.typed) return {};
    const bool gc = kind == SourceKind::GC;
    // The dialect of the type words is the opposite of the one the name chose: under GC the text
    // names NC first, then GC.
    return {std::string("jeder Typ ist ein Wort des ") + (gc ? "NC" : "GC") +
                "-Dialekts, aber der Name w\xE4hlt " + (gc ? "GC" : "NC") +
                ": kein Datensatz wird umgewandelt",
            true};
}

}  // namespace velkor::messages
