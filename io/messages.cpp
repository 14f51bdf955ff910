/*
 * Builds the German messages about files, each as "Datei", the name made readable and a fixed
 * ending, in Windows-1252 bytes.
 */
#include "io/messages.h"

#include "conversion/code_page.h"

namespace velkor::messages {

namespace {

std::string AboutFile(std::string_view fileName, std::string_view what) {
    return "Datei " + ReadableFileName(fileName) + " " + std::string(what);
}

}  // namespace

std::string CannotOpen(std::string_view fileName) {
    // \xF6 is "ö" as one Windows-1252 byte. The literal is split after it because a hex escape
    // takes in all hex digits that follow, and the "ff" of "ffnet" would become part of it.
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

}  // namespace velkor::messages
