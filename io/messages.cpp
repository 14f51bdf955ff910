#include "io/messages.h"

#include <cstdio>

#include "conversion/code_page.h"

namespace velkor::messages {

namespace {

std::string AboutFile(std::string_view fileName, std::string_view what) {
    return "Datei " + ReadableFileName(fileName) + " " + std::string(what);
}

std::string Escaped(const char* format, unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

std::string ReadableFileName(std::string_view fileName) {
    std::string readable;
    while (!fileName.empty()) {
        char32_t codePoint = 0;
        const std::size_t length = Utf8SequenceLength(fileName, codePoint);
        if (length == 0) {
            readable += Escaped("\\x%02X", static_cast<unsigned char>(fileName.front()));
            fileName.remove_prefix(1);
            continue;
        }
        char byte = 0;
        readable += CodePageByteOf(codePoint, byte) ? std::string(1, byte)
                                                    : Escaped("\\u{%X}", static_cast<unsigned>(codePoint));
        fileName.remove_prefix(length);
    }
    return readable;
}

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

std::string NotGpx(std::string_view fileName, const GpxError& error) {
    const std::string name =
        error.Entry().empty() ? std::string(fileName) : std::string(fileName) + "/" + error.Entry();
    return AboutFile(name,
                     "ist keine g\xFC"
                     "ltige GPX-Datei (" +
                         std::string(error.what()) + ")");
}

std::string ZipRefused(std::string_view fileName, const ZipError& error) {
    switch (error.kind()) {
        case ZipError::Kind::Encrypted:
            return AboutFile(fileName,
                             "enth\xE4lt die verschl\xFCsselte Datei " + ReadableFileName(error.what()));
        case ZipError::Kind::NoGpx:
            return AboutFile(fileName, "enth\xE4lt keine GPX-Datei");
        case ZipError::Kind::Damaged:
            break;
    }
    const std::string entry = error.what();
    return AboutFile(fileName, "ist kein lesbares ZIP-Archiv") + (entry.empty()
                                                                      ? ""
                                                                      : " (" + ReadableFileName(entry) +
                                                                            " ist besch\xE4"
                                                                            "digt)");
}

}  // namespace velkor::messages
