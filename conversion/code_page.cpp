/*
 * Converts text between Windows-1252 bytes and UTF-8, one character at a time. CodePointOf and
 * CodePageByteOf map a byte to its character and back through one table for 0x80 to 0x9F; outside
 * that range byte and code point are equal. Incoming UTF-8 is decoded and checked by
 * Utf8SequenceLength, and AppendFromUtf8 decides what becomes of whatever does not map. Outgoing
 * text is built by AppendUtf8, with TerminalText escaping control characters on the way.
 */
#include "conversion/code_page.h"

#include <array>
#include <cstdio>

namespace velkor {

namespace {

// Windows-1252 bytes 0x80..0x9F.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Has no four-byte form, because its callers pass only what CodePointOf returns. 0x20AC becomes E2
// 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        // The code page's characters all lie in the Basic Multilingual Plane.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

char32_t CodePointOf(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : char32_t{byte};
}

bool CodePageByteOf(char32_t codePoint, char& byte) {
    // Code points 0x80 to 0x9F go on to the table, where only the five unassigned ones are found:
    // 0x81 gives byte 0x81, while 0x80 gives false.
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
        byte = static_cast<char>(codePoint);
        return true;
    }
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == codePoint) {
            byte = static_cast<char>(0x80 + i);
            return true;
        }
    }
    return false;
}

// codePoint may be overwritten even when the result is 0, so it counts only with a length above 0.
std::size_t Utf8SequenceLength(std::string_view text, char32_t& codePoint) {
    if (text.empty()) return 0;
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
        // A continuation byte cannot lead, C0 and C1 could only start overlong forms, and a lead
        // above F4 would pass 0x10FFFF.
        return 0;
    }
    // A sequence cut off by the end of the text is ill-formed; the test also keeps byte(i) within
    // the text.
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (byte(i) & 0x3F);
    }
    // The smallest value per length refuses overlong forms: E0 80 80 decodes to 0, which is below
    // 0x800.
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    return codePoint < min || codePoint > 0x10FFFF || surrogate ? 0 : length;
}

std::string Utf8FromCodePage(std::string_view bytes) {
    std::string utf8;
    utf8.reserve(bytes.size());
    for (const char byte : bytes) AppendUtf8(utf8, CodePointOf(static_cast<unsigned char>(byte)));
    return utf8;
}

namespace {

// A character that would act on the terminal that shows it.
bool IsControl(char32_t codePoint) { return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F); }

// As ReadableFileName shows what is no text: \xNN for a byte, C0 and DEL,
// \u{N} for another character.
void AppendEscaped(std::string& out, const char* format, unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    out += text;
}
void AppendEscapedControl(std::string& out, char32_t codePoint) {
    AppendEscaped(out, codePoint < 0x80 ? "\\x%02X" : "\\u{%X}", static_cast<unsigned>(codePoint));
}

}  // namespace

void AppendFromUtf8(std::string_view utf8, std::string& out, Unmapped unmapped) {
    const auto escaped = [&out](const char* format, unsigned value) { AppendEscaped(out, format, value); };
    while (!utf8.empty()) {
        const auto lead = static_cast<unsigned char>(utf8.front());
        if (lead >= 0x20 && lead < 0x7F) {
            out += static_cast<char>(lead);
            utf8.remove_prefix(1);
            continue;
        }
        char32_t codePoint = 0;
        const std::size_t length = Utf8SequenceLength(utf8, codePoint);
        char byte = '?';
        if (unmapped == Unmapped::Question) {
            if (length == 0 || !CodePageByteOf(codePoint, byte)) byte = '?';
            out += byte;
        } else if (length == 0) {
            // Only the lead byte is escaped and skipped, so the bytes after it are tried anew: C3
            // 41 gives \xC3 and then A.
            escaped("\\x%02X", lead);
        } else if (IsControl(codePoint)) {
            // Controls must be caught before the code page is asked, since CodePageByteOf accepts
            // a line feed or 0x81.
            AppendEscapedControl(out, codePoint);
        } else if (!CodePageByteOf(codePoint, byte)) {
            escaped("\\u{%X}", static_cast<unsigned>(codePoint));
        } else {
            out += byte;
        }
        utf8.remove_prefix(length == 0 ? 1 : length);
    }
}

std::string CodePageFromUtf8(std::string_view utf8) {
    std::string bytes;
    bytes.reserve(utf8.size());
    AppendFromUtf8(utf8, bytes, Unmapped::Question);
    return bytes;
}

std::string ReadableFileName(std::string_view fileName) {
    std::string readable;
    AppendFromUtf8(fileName, readable, Unmapped::Escape);
    return readable;
}

std::string TerminalText(std::string_view message) {
    std::string text;
    text.reserve(message.size());
    for (const char byte : message) {
        // The test is on the character, not the byte: 0x80 is the euro sign and is shown, 0x81 is
        // a control and is escaped.
        const char32_t codePoint = CodePointOf(static_cast<unsigned char>(byte));
        if (byte == '\n' || !IsControl(codePoint)) {
            AppendUtf8(text, codePoint);
        } else {
            AppendEscapedControl(text, codePoint);
        }
    }
    return text;
}

}  // namespace velkor
