#include "conversion/code_page.h"

#include <gtest/gtest.h>

#include <string>

namespace velkor {
namespace {

TEST(CodePageTest, EveryByteGoesToUtf8AndBack) {
    std::string all;
    for (int byte = 1; byte < 256; ++byte) all += static_cast<char>(byte);
    const std::string utf8 = Utf8FromCodePage(all);
    EXPECT_EQ(CodePageFromUtf8(utf8), all);
    EXPECT_EQ(Utf8FromCodePage("M\xFC\x80\x9F"), "M\xC3\xBC\xE2\x82\xAC\xC5\xB8");  // Mü€Ÿ
}

TEST(CodePageTest, WhatTheCodePageLacksBecomesAQuestionMark) {
    const struct {
        std::string utf8, bytes;
    } cases[] = {
        {"a\xE2\x9C\x93z", "a?z"},  // U+2713, not in the code page
        {"\xF0\x9F\x98\x80", "?"},  // beyond the Basic Multilingual Plane: one character
        {"\xFC"
         "b",
         "?b"},                   // not UTF-8: each bad byte
        {"\xE2\x82", "??"},       // a sequence cut short
        {"\xED\xA0\x80", "???"},  // a surrogate is no character
        {"\xC2\x81", "\x81"},     // an unassigned byte's own control
        {"?", "?"},
    };
    for (const auto& c : cases) EXPECT_EQ(CodePageFromUtf8(c.utf8), c.bytes) << c.utf8;
}

// What is sent to a terminal: the code page as UTF-8, and every control
// character escaped but a line's end, as a name's are (C0 and DEL as \xNN,
// C1 as \u{N}), whatever a message took from a file or a setting.
TEST(CodePageTest, TerminalTextActsOnNoTerminal) {
    const struct {
        std::string message, sent;
    } cases[] = {
        {"'\x1B]0;owned\x07' ist kein", "'\\x1B]0;owned\\x07' ist kein"},
        {"a\x7F"
         "b",
         "a\\x7Fb"},                                                      // DEL
        {"\x81\x8D\x8F\x90\x9D", "\\u{81}\\u{8D}\\u{8F}\\u{90}\\u{9D}"},  // the unassigned bytes' C1
        {"M\xFC\x9B\x80", "M\xC3\xBC\xE2\x80\xBA\xE2\x82\xAC"},           // ü › €: characters, no C1
        {"one\ntwo\n", "one\ntwo\n"},                                     // lines stay lines
        {"\r\t", "\\x0D\\x09"},
        // Text escaped already stays as it is.
        {ReadableFileName("GC_\x1B.db"), "GC_\\x1B.db"},
    };
    for (const auto& c : cases) EXPECT_EQ(TerminalText(c.message), c.sent) << c.message;
}

}  // namespace
}  // namespace velkor
