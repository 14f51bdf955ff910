/*
 * Builds the German sentences for refused input, each opening with the file's name. The functions
 * share no state: each turns the names it gets into readable form with ReadableFileName and lets
 * AboutFile join name and wording. The details, such as line and column, the kind of archive
 * refusal or the byte limit, come from the caller's arguments.
 */
#include "input/input_messages.h"

#include "conversion/code_page.h"

namespace velkor::input_messages {

namespace {

std::string AboutFile(std::string_view shownName, std::string_view what) {
    return "Datei " + std::string(shownName) + " " + std::string(what);
}

}  // namespace

std::string NotGpx(std::string_view fileName, std::string_view entry, const XmlRefusal& refusal) {
    std::string name = ReadableFileName(fileName);
    // An empty entry stands for a file that lies in no archive, so its name stays alone; otherwise
    // a.zip and b.gpx give a.zip/b.gpx.
    if (!entry.empty()) {
        name += '/';
        name += ReadableFileName(entry);
    }
    return AboutFile(name,
                     "ist keine g\xFC"
                     "ltige GPX-Datei (Zeile " +
                         std::to_string(refusal.line) + ", Spalte " + std::to_string(refusal.column) + ": " +
                         refusal.reason + ")");
}

std::string ZipRefused(std::string_view fileName, const ZipRefusal& refusal) {
    const std::string name = ReadableFileName(fileName);
    const std::string entry = ReadableFileName(refusal.entry);
    const std::string unreadable = AboutFile(name, "ist kein lesbares ZIP-Archiv");
    switch (refusal.reason) {
        case ZipRefusal::Reason::Encrypted:
            return AboutFile(name, "enth\xE4lt die verschl\xFCsselte Datei " + entry);
        case ZipRefusal::Reason::NoGpx:
            return AboutFile(name, "enth\xE4lt keine GPX-Datei");
        case ZipRefusal::Reason::Overlapping:
            // The literal is parted after \xFC because a hex escape takes in every hex digit that
            // follows, and the b of the next word is one.
            return unreadable + " (" + entry + " und " + ReadableFileName(refusal.other) +
                   " \xFC"
                   "berlappen sich)";
        case ZipRefusal::Reason::NameMismatch:
            return unreadable + " (der lokale Kopf von " + entry + " nennt einen anderen Namen)";
        // Damaged leaves the switch for the shared return below, which names the entry only where
        // there is a name to give.
        case ZipRefusal::Reason::Damaged:
            break;
    }
    return unreadable + (entry.empty() ? ""
                                       : " (" + entry +
                                             " ist besch\xE4"
                                             "digt)");
}

std::string NoRoute(std::string_view fileName) {
    return AboutFile(ReadableFileName(fileName), "enth\xE4lt keine Route und keinen Track");
}

std::string ArchiveTooLarge(std::string_view fileName, std::uint64_t limit) {
    return AboutFile(
        ReadableFileName(fileName),
        "ist als ZIP-Archiv aus einem Datenstrom zu gro\xDF (mehr als " + std::to_string(limit) + " Bytes)");
}

}  // namespace velkor::input_messages
