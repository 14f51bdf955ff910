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
// UTF-8 as Windows-1252 bytes; a character the code page lacks, and each
// byte that is not well-formed UTF-8, becomes "?".
std::string CodePageFromUtf8(std::string_view utf8);

}  // namespace velkor
