/*
 * Holds two splitters of record lines to their rules. The general one, SplitRecordLine, is checked
 * against written-out fields, index failures, reuse of one RecordFields and very long lines. The
 * plain one, SplitPlainRecordAt, may refuse a line with -1; where it takes one, its length is
 * compared with the place of the line's end and its fields with those of the general splitter
 * under the same limit.
 */
#include "conversion/record_fields.h"

#include <gtest/gtest.h>

#include <random>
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
    // A std::string and not a char pointer, so that a line built with the s suffix keeps the bytes
    // after a NUL.
    std::string line;
    std::vector<std::string> fields;
};

using namespace std::string_literals;

// A comma closes a field and opens none, so "a,b," has two fields and "a,b,," three. Outside
// quotes, bytes from 1 up to the blank part fields; 0x7F, 0x80 and 0xFF do not. In quotes, commas
// and blanks are kept, a doubled quote gives one, and an open quote runs to the line's end. Text
// right after a closing quote starts a new field: "ab"cd gives ab and cd.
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
        // The literal is split because "\xFCb" would take the b as a further hex digit.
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
    // Ten fields first, then two: the old third field must no longer be reachable, and the doubled
    // quote must come out right in a used object.
    SplitRecordLine("a,b,c,d,e,f,g,h,i,j", fields);
    SplitRecordLine("\"x\"\"y\",z", fields);
    ASSERT_EQ(fields.Count(), 2u);
    EXPECT_EQ(fields.Field(0), "x\"y");
    EXPECT_EQ(fields.Field(1), "z");
    EXPECT_THROW((void)fields.Field(2), ConversionError);
}

TEST(RecordFieldsTest, TakesAnyBytesAndLongLines) {
    std::string every;
    // Starts at 1, as a NUL in front would end the line before any field.
    for (int c = 1; c < 256; ++c) every += static_cast<char>(c);
    EXPECT_GT(SplitRecordLine(every).Count(), 0u);

    const std::string huge(1 << 20, 'x');
    const std::string twoHuge = huge + ",\"" + huge;
    const RecordFields one = SplitRecordLine(twoHuge);
    ASSERT_EQ(one.Count(), 2u);
    EXPECT_EQ(one.Field(0).size(), huge.size());
    EXPECT_EQ(one.Field(1).size(), huge.size());

    // Each comma closes one field and nothing follows the last, so 100000 commas give 100000
    // fields; an x in front only fills the first.
    const std::string commas(100000, ',');
    EXPECT_EQ(SplitRecordLine(commas).Count(), commas.size());
    const std::string xCommas = "x" + commas;
    EXPECT_EQ(SplitRecordLine(xCommas).Count(), commas.size());
    // The first quote opens the field and the other 100000 pair up into 50000 quotes; the field is
    // still open at the end.
    const std::string quotes(100001, '"');
    EXPECT_EQ(SplitRecordLine(quotes).Field(0), std::string(50000, '"'));
}

// The plain splitter reads a whole window: the line, its break, then more.
struct PlainResult {
    // The number of bytes before the line's end, or -1 when the plain splitter refuses the line;
    // fields then stays empty.
    std::ptrdiff_t length;
    std::vector<std::string> fields;
};
PlainResult SplitPlain(const std::string& window, std::size_t limit = SIZE_MAX) {
    std::string padded = window;
    // The splitter gets a bare pointer and reads kPlainRecordWindow bytes, so shorter windows are
    // filled up. An x is no line end, so the filling cannot end a line that has none.
    padded.resize(std::max(padded.size(), kPlainRecordWindow), 'x');
    RecordFields fields;
    PlainResult result{SplitPlainRecordAt(padded.data(), fields, limit), {}};
    if (result.length >= 0) {
        for (std::size_t i = 0; i < fields.Count(); ++i) result.fields.emplace_back(fields.At(i));
    }
    return result;
}

std::vector<std::string> GeneralFields(std::string_view line, std::size_t limit) {
    RecordFields fields;
    SplitRecordLine(line, fields, limit);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < fields.Count(); ++i) out.emplace_back(fields.At(i));
    return out;
}

TEST(SplitPlainRecordTest, SplitsPlainLinesAsTheGeneralSplitterDoes) {
    const std::string sixty(60, 'y');
    const struct {
        std::string window;  // the line, its end, then anything
        // Counted up to the CR, LF or NUL, which is left out: "a,b\nc d" gives 3. The line of 72
        // is 60 + 1 + 9 + 1 + 1 bytes, with its quotes at 61 and 69, on either side of the block
        // edge at 64.
        std::ptrdiff_t length;
    } plain[] = {
        {"1,\"Old Pond\",owner492,4,4,-77.911124,-92.66623,\"Unknown Cache\",\"Micro\",GC100000\r\n2,x", 79},
        {"a,b\nc d", 3},
        {"a,\rb", 2},
        {"a,,b,\r", 5},
        {",\n", 1},
        {"\"\",\"a,b\",\"\"\n", 11},
        {"\"a b\tc\"\0 x"s, 7},
        // Quoted fields across the two blocks of the window, and lines ending at their edges.
        {"\"" + sixty + "\"," + sixty + "\n", 123},
        {sixty + ",\"abcdefg\",z\n", 72},
        {std::string(63, 'z') + "\"\n", -1},
        {std::string(64, 'z') + "\n", 64},
        {"\"" + std::string(62, 'z') + "\"\n", 64},
        {"\"" + std::string(62, 'z') + "\",\"\"\n", 67},
        {std::string(127, 'w') + "\n", 127},
    };
    for (const auto& c : plain) {
        const std::string line = c.window.substr(0, c.window.find_first_of(std::string("\r\n\0", 3)));
        const PlainResult got = SplitPlain(c.window);
        EXPECT_EQ(got.length, c.length) << c.window;
        if (got.length >= 0) {
            EXPECT_EQ(got.fields, GeneralFields(line, SIZE_MAX)) << c.window;
        }
    }
    // The limit stops the fields as it stops the general splitter's.
    EXPECT_EQ(SplitPlain("a,b,c,d\n", 2).fields, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(SplitPlain("a,b,\n", 2).fields, (std::vector<std::string>{"a", "b"}));
}

TEST(SplitPlainRecordTest, LeavesEveryOtherLineToTheGeneralSplitter) {
    // The last two have no line end among their first 128 bytes, while 127 bytes and a break, in
    // the table above, are still taken.
    const std::string window[] = {
        "",                     // empty
        "\n",                   // empty
        " a,b\n",               // a blank outside quotes
        "a ,b\n",               //
        "a\t\n",                //
        "\"x\"\"y\",z\n",       // a doubled quote
        "a\"b\",c\n",           // a quote inside a field
        "\"a\"b,c\n",           //
        "\"a\" ,c\n",           //
        "a,\"b\n",              // a quote left open
        "a,\"b\0\","s,          //
        std::string(128, 'v'),  // no end within the window
        std::string(200, 'v') + "\n",
    };
    for (const auto& w : window) EXPECT_EQ(SplitPlain(w).length, -1) << w;
}

// Random lines of the bytes that matter: wherever the plain splitter takes a
// line, it gives the general splitter's fields.
TEST(SplitPlainRecordTest, AgreesWithTheGeneralSplitterOnRandomLines) {
    const char alphabet[] = {'a', 'b', ',', ',', '"', '"', ' ', '\t', '\r', '\n', '\0', '\x80', '\xFF', '9'};
    std::mt19937 random(11);
    std::size_t taken = 0;
    for (int i = 0; i < 300000; ++i) {
        std::string window(static_cast<std::size_t>(random() % 140), 'x');
        const unsigned rare = random() % 6;  // how often the bytes that refuse a line appear
        for (char& c : window) {
            const unsigned pick = random() % sizeof alphabet;
            // Picks 0 to 5 are letters, commas and quotes and are used as they are. The other
            // eight survive with a chance of rare in 6 and are otherwise folded onto the first
            // six: pick 9, a line feed, becomes 3, a comma. With rare at 0 the only line end in
            // the window is the one set below.
            c = pick < 6 || random() % 6 < rare ? alphabet[pick] : alphabet[pick % 6];
        }
        if (!window.empty()) window[random() % window.size()] = '\n';  // lines of every length
        // One line in four gets a limit of 0 to 4 fields, so stopping early is compared too.
        const std::size_t limit = random() % 4 == 0 ? random() % 5 : SIZE_MAX;
        const PlainResult got = SplitPlain(window, limit);
        std::string padded = window;
        padded.resize(std::max(padded.size(), kPlainRecordWindow), 'x');
        const std::size_t end = padded.find_first_of(std::string("\r\n\0", 3));
        if (got.length < 0) continue;
        ++taken;
        ASSERT_EQ(static_cast<std::size_t>(got.length), end) << window;
        ASSERT_EQ(got.fields, GeneralFields(std::string_view(padded).substr(0, end), limit)) << window;
    }
    EXPECT_GT(taken, 50000u);  // the comparison saw many plain lines
}

}  // namespace
}  // namespace velkor
