#include "io/messages.h"

#include <QString>
#include <cstdio>

#include "io/code_page.h"

namespace velkor::messages {

namespace {

std::string AboutFile(std::string_view fileName, std::string_view what) {
    return "Datei " + ReadableFileName(fileName) + " " + std::string(what);
}

// Length of the well-formed UTF-8 sequence at text[0], 0 when there is none.
std::size_t Utf8SequenceLength(std::string_view text, char32_t& codePoint) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, codePoint = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, codePoint = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, codePoint = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (byte(i) & 0x3F);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    return codePoint < min || codePoint > 0x10FFFF || surrogate ? 0 : length;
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
        const QString character = QString::fromUcs4(&codePoint, 1);
        const std::string inCodePage = ToCodePage(character);
        readable += inCodePage == "?" && codePoint != '?'
                        ? Escaped("\\u{%X}", static_cast<unsigned>(codePoint))
                        : inCodePage;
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

std::string HardLinksKeepOldText(std::string_view fileName) {
    return AboutFile(fileName, "hatte weitere harte Links; sie behalten den alten Inhalt");
}

}  // namespace velkor::messages
