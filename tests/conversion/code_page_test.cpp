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

}  // namespace
}  // namespace velkor
