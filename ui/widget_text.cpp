/*
 * Converts between code page bytes and UTF-16 text one character at a time, through CodePointOf
 * and CodePageByteOf.
 */
#include "ui/widget_text.h"

#include "conversion/code_page.h"

namespace velkor {

QString FromCodePage(std::string_view bytes) {
    // Each byte yields exactly one UTF-16 unit, so the loop fills the whole uninitialized buffer.
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes)
        *out++ = QChar(static_cast<char16_t>(CodePointOf(static_cast<unsigned char>(byte))));
    return text;
}

std::string ToCodePage(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        char byte = '?';
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;  // one character outside the code page, one "?"
        } else if (!CodePageByteOf(c.unicode(), byte)) {
            // Set again so that the result doesn't depend on what the failed lookup left in byte.
            byte = '?';
        }
        bytes += byte;
    }
    return bytes;
}

}  // namespace velkor
