#include "conversion/record_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/conversion_error.h"

namespace velkor {
namespace {

std::vector<std::string> Fields(std::string_view line) {
    const RecordFields fields = SplitRecordLine(line);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < fields.Count(); ++i)
        out.emplace_back(fields.Field(static_cast<long long>(i)));
    return out;
}

struct SplitCase {
    std::string line;
    std::vector<std::string> fields;
};

using namespace std::string_literals;

TEST(SplitRecordLineTest, GivesTheFields) {
    const SplitCase cases[] = {
        SplitCase{"GCX0001,\"Old Mill Pond\",ann,49.01234,8.40123",
                  {"GCX0001", "Old Mill Pond", "ann", "49.01234", "8.40123"}},
        // An unquoted name of three words moves every later field on.
        SplitCase{"GCX0001,Old Mill Pond,ann,49.01234",
                  {"GCX0001", "Old", "Mill", "Pond", "ann", "49.01234"}},
        SplitCase{"  a , b,,\"say \"\"hi\"\"\",", {"a", "b", "", "say \"hi\""}},
        SplitCase{"\"Lake\"View ,\"x,y\"", {"Lake", "View", "x,y"}},
        SplitCase{",7,", {"", "7"}},
        SplitCase{"7,,", {"7", ""}},
        SplitCase{"a,b,", {"a", "b"}},
        SplitCase{"a,b,,", {"a", "b", ""}},
        SplitCase{"a,b,,,", {"a", "b", "", ""}},
        SplitCase{",a", {"", "a"}},
        SplitCase{"  ,a", {"", "a"}},
        SplitCase{"a , b", {"a", "b"}},
        SplitCase{"a b", {"a", "b"}},
        SplitCase{"a\tb", {"a", "b"}},
        SplitCase{"a\x01\x1f"
                  "b",
                  {"a", "b"}},
        SplitCase{"\"a,b\",c", {"a,b", "c"}},
        SplitCase{"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        SplitCase{"\"\"\"\"", {"\""}},
        SplitCase{"\"\"", {""}},
        SplitCase{"\"\",x", {"", "x"}},
        SplitCase{"\"ab\"cd", {"ab", "cd"}},
        SplitCase{"ab\"cd,e", {"ab\"cd", "e"}},
        SplitCase{"1,\"ab,c", {"1", "ab,c"}},
        SplitCase{"\"", {""}},
        SplitCase{"\"a\"\"b", {"a\"b"}},
        SplitCase{"\" a , b \" ,c", {" a , b ", "c"}},
        SplitCase{"M\xFCller,1", {"M\xFCller", "1"}},
        SplitCase{"\x7f\x80\xff,\xa0", {"\x7f\x80\xff", "\xa0"}},
        SplitCase{"", {}},
        SplitCase{"   \t ", {}},
        // A NUL byte ends the line.
        SplitCase{"a,b\0,c"s, {"a", "b"}},
        SplitCase{"\0a,b"s, {}},
        SplitCase{"\"x\0y\",z"s, {"x"}},
        SplitCase{"\"a\"\"b\0c\"\"d\",e"s, {"a\"b"}},
        SplitCase{"\"ab\"\0cd"s, {"ab"}},
        SplitCase{"a \0,b"s, {"a"}},
        SplitCase{"a,\0b"s, {"a"}},
        SplitCase{"a,\0"s, {"a"}},
    };
    for (const SplitCase& c : cases) EXPECT_EQ(Fields(c.line), c.fields) << "line: " << c.line;
}

TEST(RecordFieldsTest, ReadingBeyondTheEndFailsWithTheIndex) {
    const RecordFields nine = SplitRecordLine("0,1,2,3,4,5,6,7,8");
    ASSERT_EQ(nine.Count(), 9u);
    EXPECT_EQ(nine.Field(8), "8");
    try {
        (void)nine.Field(9);
        FAIL() << "no failure";
    } catch (const ConversionError& error) {
        EXPECT_STREQ(error.what(),
                     "Der Index der Liste \xFC"
                     "berschreitet das Maximum (9)");
    }
    EXPECT_THROW((void)nine.Field(-1), ConversionError);
    EXPECT_THROW((void)SplitRecordLine("").Field(0), ConversionError);
    EXPECT_THROW((void)SplitRecordLine("  ").Field(0), ConversionError);
}

TEST(RecordFieldsTest, SplittingAgainReplacesEveryField) {
    RecordFields fields;
    SplitRecordLine("a,b,c,d,e,f,g,h,i,j", fields);
    SplitRecordLine("\"x\"\"y\",z", fields);
    ASSERT_EQ(fields.Count(), 2u);
    EXPECT_EQ(fields.Field(0), "x\"y");
    EXPECT_EQ(fields.Field(1), "z");
    EXPECT_THROW((void)fields.Field(2), ConversionError);
}

TEST(RecordFieldsTest, TakesAnyBytesAndLongLines) {
    std::string every;
    for (int c = 1; c < 256; ++c) every += static_cast<char>(c);
    EXPECT_GT(SplitRecordLine(every).Count(), 0u);

    const std::string huge(1 << 20, 'x');
    const std::string twoHuge = huge + ",\"" + huge;
    const RecordFields one = SplitRecordLine(twoHuge);
    ASSERT_EQ(one.Count(), 2u);
    EXPECT_EQ(one.Field(0).size(), huge.size());
    EXPECT_EQ(one.Field(1).size(), huge.size());

    const std::string commas(100000, ',');
    EXPECT_EQ(SplitRecordLine(commas).Count(), commas.size());
    const std::string xCommas = "x" + commas;
    EXPECT_EQ(SplitRecordLine(xCommas).Count(), commas.size());
    const std::string quotes(100001, '"');
    EXPECT_EQ(SplitRecordLine(quotes).Field(0), std::string(50000, '"'));
}

}  // namespace
}  // namespace velkor
