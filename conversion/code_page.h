#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The program's text is bytes of Windows-1252; terminals and file names are
// UTF-8. These convert at that edge.
namespace velkor {

// The Unicode character of a Windows-1252 byte (the five unassigned bytes
// stand for the C1 control of the same number, as on Windows).
char32_t CodePointOf(unsigned char byte);
// The Windows-1252 byte of a character; false where the code page has none.
bool CodePageByteOf(char32_t codePoint, char& byte);

// Length of the well-formed UTF-8 sequence at the start of text and its
// character; 0 when there is none there.
std::size_t Utf8SequenceLength(std::string_view text, char32_t& codePoint);

// Windows-1252 bytes as UTF-8.
std::string Utf8FromCodePage(std::string_view bytes);
// What becomes of a character that UTF-8 text holds and the code page lacks.
enum class Unmapped {
    Question,  // "?", as for each byte that is not well-formed UTF-8
    // Escaped as \u{N} (a byte that is no UTF-8 as \xNN), and so are the C0
    // and C1 controls and DEL: text for a terminal, where they would act.
    Escape,
};
// Appends UTF-8 text to out as Windows-1252 bytes.
void AppendFromUtf8(std::string_view utf8, std::string& out, Unmapped unmapped);
// UTF-8 as Windows-1252 bytes; a character the code page lacks, and each
// byte that is not well-formed UTF-8, becomes "?".
std::string CodePageFromUtf8(std::string_view utf8);
// A file name's bytes as text for a message: UTF-8 is decoded into the code
// page, and whatever is not readable so (a byte that is no UTF-8, a character
// the code page lacks, a control character) is escaped as \xNN or \u{N},
// never lost as "?".
std::string ReadableFileName(std::string_view fileName);
// A message (code page bytes, its lines ended by LF) as a terminal or
// standard error is sent it: UTF-8, every control character but those line
// feeds escaped as a name's are (C0 and DEL as \xNN, C1 as \u{N}), so that
// no text of a file or a setting acts on the terminal.
std::string TerminalText(std::string_view message);

}  // namespace velkor
