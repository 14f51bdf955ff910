// The settings' rows: their checks judge the table of texts every edition
// judges (tests/data/setting_texts.tsv), and what they say of themselves.
#include "conversion/setting_rows.h"

#include <gtest/gtest.h>

#include <set>

#include "conversion/code_page.h"
#include "conversion/place_circle.h"
#include "tests/setting_texts.h"

namespace velkor {
namespace {

TEST(SettingRowsTest, TheChecksJudgeTheTableOfTexts) {
    std::set<std::string> named;
    for (const test::SettingText& text : test::SettingTexts(VELKOR_TEST_DATA)) {
        SCOPED_TRACE(text.setting + " '" + text.text + "'");
        ASSERT_NE(SettingRowNamed(text.setting), nullptr);
        EXPECT_EQ(Utf8FromCodePage(SettingRefusal(text.setting, CodePageFromUtf8(text.text))), text.refusal);
        named.insert(text.setting);
    }
    // Every setting a user types is in the table that each edition is tested with.
    for (const SettingRow& row : SettingRows())
        EXPECT_TRUE(named.contains(std::string(row.name))) << row.name;
}

TEST(SettingRowsTest, AnEmptyTextIsNoChoiceOnlyWhereTheRowSaysSo) {
    for (const SettingRow& row : SettingRows()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SettingRefusal(row, "").empty(), row.emptyIsNone);
        // The initial value passes its own check.
        EXPECT_EQ(SettingRefusal(row, InitialText(row)), "");
    }
    EXPECT_EQ(SettingRefusal("no-such-setting", "x"), "");
}

TEST(SettingRowsTest, TheHelpSaysTheRangeAndTheInitialValueTheChecksUse) {
    const std::string within = HelpSentence(*SettingRowNamed("within"));
    EXPECT_NE(within.find("from 0 to " + std::to_string(kDistanceRange.high) + ","), std::string::npos);
    EXPECT_NE(within.find("(default 5)."), std::string::npos);
    EXPECT_EQ(SettingRefusal("within", std::to_string(kDistanceRange.high)), "");
    EXPECT_EQ(SettingRefusal("within", std::to_string(kDistanceRange.high) + ".001"),
              kDistanceRange.Refusal());
    for (const SettingRow& row : SettingRows()) {
        EXPECT_EQ(HelpSentence(row).find('{'), std::string::npos) << row.name;
        // An option of velkor-convert has its sentence in --help.
        EXPECT_EQ(row.optionValue.empty(), row.help.empty()) << row.name;
    }
}

TEST(SettingRowsTest, TheDesignsBoxesTakeTheirCharactersOnly) {
    std::string decimal, integer, any;
    for (int c = 1; c < 256; ++c) {
        if (BoxTakes(BoxKeys::Decimal, static_cast<char>(c))) decimal += static_cast<char>(c);
        if (BoxTakes(BoxKeys::Integer, static_cast<char>(c))) integer += static_cast<char>(c);
        if (BoxTakes(BoxKeys::Any, static_cast<char>(c))) any += static_cast<char>(c);
    }
    EXPECT_EQ(decimal, "\b-.0123456789");
    EXPECT_EQ(integer, "\b0123456789");
    EXPECT_EQ(any.size(), 255u);
    // The design's five boxes filter; the boxes beyond it take what is typed.
    for (const SettingRow& row : SettingRows()) {
        const bool design =
            row.name.starts_with("lon-") || row.name.starts_with("lat-") || row.name == "max-chars";
        EXPECT_EQ(row.keys == BoxKeys::Any, !design) << row.name;
    }
}

}  // namespace
}  // namespace velkor
