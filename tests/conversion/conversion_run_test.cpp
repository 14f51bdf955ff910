/*
 * Runs made-up cache exports through the conversion and checks the lines written, the failures
 * with their line numbers and the counts of records left out. Most tests go through RunLines,
 * which converts the input once as separate lines and, where it can, once more as bytes, and
 * demands the same outcome. A record passes the type, box and comment steps and may be dropped or
 * fail at each; several tests fix which of these comes first by placing a bad value behind an
 * earlier one. State that outlasts a run, the IDs already converted, is passed in by the caller.
 */
#include "conversion/conversion_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "conversion/line_text.h"
#include "conversion/output_text.h"

namespace velkor {
namespace {

// What a run did, in a form that both feeders can fill and that can be compared member by member.
struct Outcome {
    std::vector<std::string> lines;
    std::size_t errors = 0;
    std::vector<std::pair<std::size_t, std::string>> failures;  // line, message
    LeftOutCounts leftOut;
};

// The run fed its lines one by one.
Outcome FedLines(const std::vector<std::string>& input, std::string_view fileName,
                 const FilterSettings& settings) {
    // The views point into input's strings, which the caller keeps alive until the run has
    // returned.
    std::vector<std::string_view> views(input.begin(), input.end());
    Outcome outcome;
    // Kept apart from the result's own lines so that the two ways of getting the output can be
    // compared.
    std::vector<std::string> sunk;
    const RunResult result = ConversionRun(
        views, fileName, settings, [&](std::string_view line) { sunk.emplace_back(line); },
        [&](std::size_t line, std::string_view message) { outcome.failures.emplace_back(line, message); });
    EXPECT_EQ(sunk, result.OutputLines) << "the sink and the result must see the same lines";
    outcome.lines = result.OutputLines;
    outcome.errors = result.ErrorCount;
    outcome.leftOut = result.LeftOut;
    return outcome;
}

// The run fed the lines' bytes, as the converter, the browser and the window
// feed it: a comment line longer than the plain-record window closes the
// text, so that every record line can be taken whole.
Outcome FedBytes(const std::vector<std::string>& input, std::string_view fileName,
                 const FilterSettings& settings) {
    std::string bytes;
    // The line's end is added here, which is why a line holding a break of its own cannot take
    // this route.
    for (const std::string& line : input) bytes += line + "\r\n";
    bytes += "#" + std::string(kPlainRecordWindow, 'p');
    Outcome outcome;
    ConversionRunner run(
        fileName, settings, [&](std::string_view line) { outcome.lines.emplace_back(line); },
        [&](std::size_t line, std::string_view message) { outcome.failures.emplace_back(line, message); });
    run.FeedBytes(bytes);
    // The closing comment line has no break after it, so the run learns that the text is over only
    // from this call.
    run.Finish();
    outcome.errors = run.ErrorCount();
    outcome.leftOut = run.LeftOut();
    return outcome;
}

// Both feeders, which must agree, where the lines hold no break and no NUL
// (bytes would split or end them).
Outcome RunLines(const std::vector<std::string>& input, std::string_view fileName,
                 const FilterSettings& settings) {
    const Outcome lines = FedLines(input, fileName, settings);
    // One line with a break or a NUL keeps the whole input from the byte route, since splitting it
    // would also shift the line numbers of those after it.
    bool plain = true;
    for (const std::string& line : input)
        plain = plain && line.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
    if (plain) {
        const Outcome bytes = FedBytes(input, fileName, settings);
        EXPECT_EQ(bytes.lines, lines.lines) << "fed as bytes";
        EXPECT_EQ(bytes.errors, lines.errors) << "fed as bytes";
        EXPECT_EQ(bytes.failures, lines.failures) << "fed as bytes";
        EXPECT_EQ(bytes.leftOut, lines.leftOut) << "fed as bytes";
    }
    return lines;
}

// Keeps longitudes between 8.0 and 9.0 and latitudes between 48.5 and 49.2, cuts the text to 8
// characters and drops events. What is not set here stays at its default.
FilterSettings WorkedExampleSettings() {
    FilterSettings settings;
    settings.LonMinText = "8.0";
    settings.LonMaxText = "9.0";
    settings.LatMinText = "48.5";
    settings.LatMaxText = "49.2";
    settings.MaxCharsText = "8";
    settings.KeepEvent = false;
    return settings;
}

TEST(ConversionRunTest, WorkedExample) {
    const std::vector<std::string> input = {
        "#no,text,owner",
        "17,\"Old Mill Pond\",ann,2,1.5,49.01234,8.40123,\"Traditional Cache\",Regular,GCX0001",
        "18,\"Lake View\",ben,1,1,49.5,8.75,\"Multi-cache\",Micro,GCX0002",
        "19,\"Hill Top View\",cid,3,2,49.10,8.1234567,\"Multi-cache\",Micro,GCX0003",
        "20,\"Bad Coords\",dan,1,1,49.0x,8.5,\"Traditional Cache\",Small,GCX0004",
        "21,\"Night Party\",eve,1,1,49.0,8.5,\"Event Cache\",Other,GCX0005",
    };
    // The input gives the latitude first, the output the longitude. "Old Mill Pond" is cut to its
    // first 8 characters, "Old Mill", and type and size to 4. The longitude 8.1234567 is written
    // as 8.1234570, so its seventh decimal is not carried over.
    const Outcome outcome = RunLines(input, "D:\\exports\\gc-west.db", WorkedExampleSettings());
    EXPECT_EQ(outcome.lines, (std::vector<std::string>{
                                 "8.4012300,49.0123400,\"GCX0001;Trad;Regu;Old Mill\"",
                                 "8.1234570,49.1000000,\"GCX0003;Mult;Micr;Hill Top\"",
                             }));
    EXPECT_EQ(outcome.errors, 1u);
    EXPECT_EQ(outcome.failures, (std::vector<std::pair<std::size_t, std::string>>{
                                    {5u, "'49.0x' ist kein g\xFCltiger Gleitkommawert"}}));
    // Line 3 lies outside the box, line 6 is an event; the failed line 5 is no left-out one.
    EXPECT_EQ(outcome.leftOut, (LeftOutCounts{1, 1, 0, 0}));
}

TEST(ConversionRunTest, TheDialectComesFromTheFileName) {
    FilterSettings settings = WorkedExampleSettings();
    // The box is widened because the record, at longitude 7.5 and latitude 50.25, lies outside
    // that of the worked example; otherwise the empty results below would prove nothing about the
    // dialect.
    settings.LonMinText = "-180";
    settings.LatMaxText = "90";
    const std::vector<std::string> input = {"30,Beacon,fay,1,1,50.25,7.5,normal,small,N0042"};
    EXPECT_EQ(RunLines(input, "C:\\nc_north.db", settings).lines,
              std::vector<std::string>{"7.5000000,50.2500000,\"N0042;norm;smal;Beacon\""});
    // "normal" is no type word of this dialect, so the record is left out as another type.
    EXPECT_TRUE(RunLines(input, "D:\\exports\\gc-west.db", settings).lines.empty());
    EXPECT_EQ(RunLines(input, "/home/ann/NC.db", settings).lines.size(), 1u);

    // Kind None: nothing is made and nothing counts, whatever the lines hold.
    const Outcome none =
        RunLines({"x", "1,2,3", " #1", "30,Beacon,fay,1,1,50.25,7.5,normal,small,N0042"}, "", settings);
    EXPECT_TRUE(none.lines.empty());
    EXPECT_EQ(none.errors, 0u);
    EXPECT_EQ(RunLines(input, "C:\\data\\west_nc.db", settings).lines.size(), 0u);
}

// One record line with type and coordinates substituted, all else fixed.
std::string Record(std::string_view lat, std::string_view lon, std::string_view type = "Traditional") {
    // Fields count from 0: the text is field 1, latitude 5, longitude 6, type 7, size 8 and the ID
    // 9. The values go in unquoted, so they must hold no comma.
    return "1,\"Some Text Here\",o,1,1," + std::string(lat) + "," + std::string(lon) + "," +
           std::string(type) + ",Small,GC1";
}

// Texts of every length up to beyond the words a plain line's text is
// copied by, quoted or not, cut by the length setting or not: the comment
// holds the text's bytes and no more, fed as lines or as bytes.
TEST(ConversionRunTest, TextsOfEveryLengthAreCopiedWhole) {
    // 63, 64 and 65 sit on both sides of a 64-byte step, 200 cuts none of these texts and 7 cuts
    // most of them.
    for (const char* maxChars : {"200", "63", "64", "65", "7"}) {
        FilterSettings settings;
        settings.MaxCharsText = maxChars;
        const std::size_t most = std::stoul(maxChars);
        // 81 lengths, quoted and not, under five limits make 810 records, each converted by both
        // feeders. A failure therefore prints its field and its limit.
        for (std::size_t length = 0; length <= 80; ++length) {
            std::string text;
            // Neighbouring letters differ, so a copy that starts one byte off or repeats a byte
            // changes the result; a text of one letter would hide that.
            for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
            for (const bool quoted : {false, true}) {
                const std::string field = quoted ? "\"" + text + "\"" : text;
                const Outcome outcome =
                    RunLines({"1," + field + ",o,1,1,49,8,Multi,Large,W1"}, "gc.db", settings);
                ASSERT_EQ(outcome.lines.size(), 1u) << field;
                EXPECT_EQ(outcome.lines[0], "8.0000000,49.0000000,\"W1;Mult;Larg;" +
                                                text.substr(0, std::min(most, length)) + "\"")
                    << field << " " << maxChars;
            }
        }
    }
}

// A "#" makes a comment only as the first character of its line, and then even a line full of
// fields is skipped.
TEST(ConversionRunTest, CommentAndEmptyLinesCountNothing) {
    const FilterSettings settings;
    const Outcome outcome = RunLines({"#", "#17,a,b,c,d,1,2,Traditional,s,w", "", " #17"}, "gc.db", settings);
    EXPECT_TRUE(outcome.lines.empty());
    EXPECT_EQ(outcome.errors, 1u);  // " #17" is a record without field 5
    EXPECT_EQ(RunLines({}, "gc.db", settings).errors, 0u);
}

// A coordinate equal to a bound is outside. The bounds are held at more precision than the
// coordinates, so the same digits in both need not be equal: 49.1 is kept over a lower bound of
// 49.1 and dropped under an upper one, while 8.5, exact in both, is dropped either way.
TEST(ConversionRunTest, TheBoxIsStrictAndComparesAtFullPrecision) {
    const struct {
        const char *lonMin, *lonMax, *latMin, *latMax, *lat, *lon;
        bool kept;
    } cases[] = {
        {"8.5", "9", "0", "90", "49", "8.5", false},
        {"8", "8.5", "0", "90", "49", "8.5", false},
        {"0", "9", "49.1", "90", "49.1", "8", true},  // the double 49.1 lies above the extended 49.1
        {"0", "9", "0", "49.1", "49.1", "8", false},  //
        {"8.1", "9", "0", "90", "49", "8.1", false},  // the double 8.1 lies below the extended 8.1
        {"0", "8.1", "0", "90", "49", "8.1", true},   //
        {"9", "8", "0", "90", "49", "8.5", false},    // an empty box keeps nothing
        {"-180.0", "180.0", "-180.0", "180.0", "-89.999", "179.9", true},
        // Bounds beyond the doubles, and the two zeros, which are equal.
        {"-1e400", "1e400", "-1e4000", "1e4000", "-89", "179.9", true},
        {"1e400", "1e401", "0", "90", "49", "8", false},
        {"-1e401", "-1e400", "0", "90", "49", "8", false},
        {"-0", "9", "0", "90", "49", "0", false},
        {"-9", "-0", "0", "90", "49", "0", false},
        {"-9", "0.0", "-0", "90", "0.0000000000000000000001", "-1e-300", true},
        // A box that reaches 100 degrees or beyond on all sides, at its edges
        // and with coordinates of up to two whole digits.
        {"-100", "100", "-100", "100", "99.9999999", "-99.9999999", true},
        {"-100", "100", "-100", "100", "-100", "8", false},
        {"-100", "100", "-100", "100", "49", "100.0", false},
        {"-100", "100", "-100", "100", "0", "-0.0", true},
        {"-180.0", "180.0", "-180.0", "180.0", "49", "180", false},
        {"-180.0", "180.0", "-180.0", "180.0", "-180.0", "8", false},
        {"-180.0", "180.0", "-180.0", "180.0", "+99.5", "099.5", true},
        {"-99.5", "180", "-180", "180", "49", "-99.6", false},
        {"-180", "180", "-180", "99.9999999", "99.99999991", "8", false},
        {"-180", "180", "-180", "99.9999999", "99.9999999", "8", false},
        // Boxes whose sure range is narrower than the whole world's, at its
        // edges; and one with none.
        {"-179.5", "180", "-90", "90", "49", "-179.4999999", true},
        {"-179.5", "180", "-90", "90", "49", "-179.5", false},
        {"-180", "180", "-90", "90", "-89.9999999", "8", true},
        {"-180", "180", "-90", "90", "90.0", "8", false},
        {"-0.5", "0.5", "-0.5", "0.5", "0.4999999", "-0.4999999", true},
        {"-0.5", "0.5", "-0.5", "0.5", "0", "0.5", false},
    };
    for (const auto& c : cases) {
        FilterSettings settings;
        settings.LonMinText = c.lonMin;
        settings.LonMaxText = c.lonMax;
        settings.LatMinText = c.latMin;
        settings.LatMaxText = c.latMax;
        const Outcome outcome = RunLines({Record(c.lat, c.lon)}, "GC.db", settings);
        EXPECT_EQ(outcome.lines.size(), c.kept ? 1u : 0u) << c.lat << "," << c.lon;
        // Being outside is no failure, and neither is a bound such as 1e400 that no double can
        // hold; the same text as a coordinate fails its record, as CoordinatesMustBeDoubles shows.
        EXPECT_EQ(outcome.errors, 0u);
    }
}

// A bound's text is read when a record reaches its test and not when the run starts, so one bad
// bound need not fail all records. The order this fixes is lower longitude before upper and lower
// latitude before upper.
TEST(ConversionRunTest, ABadBoundFailsOnlyTheRecordsThatReachIt) {
    // Longitude 7 stops at the lower bound 8. The other two pass it and fail at "abc", 9 as well
    // as 8.5, which makes two errors.
    const std::vector<std::string> input = {Record("49", "7"), Record("49", "9"), Record("49", "8.5")};
    FilterSettings settings;
    settings.LonMinText = "8";
    settings.LonMaxText = "abc";
    // The first longitude is not above the lower bound: dropped, not counted.
    EXPECT_EQ(RunLines(input, "gc.db", settings).errors, 2u);

    settings = {};
    settings.LonMinText = "";
    // An empty bound is an error, not an open side, and as the first longitude test it is reached
    // by all three records.
    EXPECT_EQ(RunLines(input, "gc.db", settings).errors, 3u);

    settings = {};
    settings.LatMaxText = "1.2.3";
    settings.LatMinText = "49";
    // Latitude 49 is not above the lower bound 49, so "1.2.3" is never read.
    EXPECT_EQ(RunLines(input, "gc.db", settings).errors, 0u);  // stopped at the lower latitude test
}

// Too large for a double fails, in either sign, and so do an empty longitude and a line that ends
// after the latitude: four errors. Too small does not fail: 1e-400 becomes 0, is inside the
// default box and is written as 0.0000000.
TEST(ConversionRunTest, CoordinatesMustBeDoubles) {
    const FilterSettings settings;
    const Outcome outcome = RunLines({Record("1E400", "8"), Record("49", "-1e400"), Record("49", ""),
                                      Record("1e-400", "8"), "1,2,3,4,5,49"},
                                     "gc.db", settings);
    EXPECT_EQ(outcome.errors, 4u);
    EXPECT_EQ(outcome.lines,
              std::vector<std::string>{"8.0000000,0.0000000,\"GC1;Trad;Smal;Some Text Here\""});
}

// A type matches when it begins with a word of the dialect in the same case, so "Unknown Cache"
// passes, while "traditional" fails in a gc file and "Normal" in an nc one. "Tra" is shorter than
// its word and does not match. Being dropped here is no error.
TEST(ConversionRunTest, TypeWordsAreComparedWithCasePerDialect) {
    const struct {
        const char* type;
        const char* file;
        bool kept;
    } cases[] = {
        {"Traditional", "gc.db", true}, {"traditional", "gc.db", false}, {"Tra", "gc.db", false},
        {"Normal", "nc.db", false},     {"normal", "nc.db", true},       {"Unknown Cache", "GC.db", true},
        {"unkn", "nc.db", true},        {"Webcam", "GC.db", true},       {"Virtual", "gc.db", true},
        {"Letterbox", "gc.db", false},
    };
    for (const auto& c : cases) {
        const Outcome outcome = RunLines({Record("49", "8", c.type)}, c.file, FilterSettings{});
        EXPECT_EQ(outcome.lines.size(), c.kept ? 1u : 0u) << c.type << " in " << c.file;
        EXPECT_EQ(outcome.errors, 0u);
    }

    // With the other switches off, three records of different types show that a type's own switch
    // decides: Multi alone stays.
    FilterSettings onlyMulti;
    onlyMulti.KeepTraditional = onlyMulti.KeepWebcam = onlyMulti.KeepEvent = false;
    onlyMulti.KeepVirtual = onlyMulti.KeepUnknown = false;
    const Outcome outcome =
        RunLines({Record("1", "1", "Multi"), Record("1", "1", "Traditional"), Record("1", "1", "Event")},
                 "gc.db", onlyMulti);
    EXPECT_EQ(outcome.lines.size(), 1u);
}

// KeepOther covers what none of the dialect's words match, including an empty type and a word that
// belongs to the other dialect. It cannot bring back a known type whose own switch is off, as the
// row with "Traditional" shows.
TEST(ConversionRunTest, OtherTypesAreThoseNoWordOfTheKindNames) {
    const struct {
        const char* type;
        const char* file;
        bool keepTraditional, keepOther, kept;
    } cases[] = {
        {"Earthcache", "gc.db", true, false, false},
        {"Earthcache", "gc.db", true, true, true},
        {"Mystery Cache", "gc.db", true, true, true},
        {"Lab Cache", "gc.db", true, true, true},
        {"Tra", "gc.db", true, true, true},            // shorter than a word
        {"", "gc.db", true, true, true},               // no code at all
        {"normal", "gc.db", true, true, true},         // a word of the other kind
        {"Normal", "nc.db", true, true, true},         // the same, the other way round
        {"Traditional", "gc.db", false, true, false},  // a word: its own switch decides
        {"normal", "nc.db", false, true, false},
        {"letterbox", "nc.db", true, true, true},
        {"Earthcache", "west.db", true, true, false},  // kind None: nothing
    };
    for (const auto& c : cases) {
        FilterSettings settings;
        settings.KeepTraditional = c.keepTraditional;
        settings.KeepOther = c.keepOther;
        const Outcome outcome = RunLines({Record("49", "8", c.type)}, c.file, settings);
        EXPECT_EQ(outcome.lines.size(), c.kept ? 1u : 0u) << c.type << " in " << c.file;
        EXPECT_EQ(outcome.errors, 0u);
        // Where the file name gives no kind the run ignores its lines, so a record missing from
        // that output is not counted as left out either.
        const bool counted = !c.kept && std::string_view(c.file) != "west.db";
        EXPECT_EQ(outcome.leftOut, (LeftOutCounts{0, counted ? 1u : 0u, 0, 0})) << c.type;
    }
}

// Records with these waypoint IDs ("\"\"": the field is empty; "-": the line
// ends before it), all of a kept type inside the box unless said.
std::vector<std::string> WithIds(std::initializer_list<const char*> ids) {
    // Two prefixes make records that never convert: "event:" gives the ID to a cache of type Event
    // and "bad:" puts it behind a latitude that is no number. The substr calls cut those prefixes
    // off, six and four characters long.
    std::vector<std::string> lines;
    for (const std::string_view id : ids) {
        if (id == "-") {
            lines.push_back("1,T,o,1,1,49,8,Multi,Large");
        } else if (id.starts_with("event:")) {
            lines.push_back("1,T,o,1,1,49,8,Event,Large," + std::string(id.substr(6)));
        } else if (id.starts_with("bad:")) {
            lines.push_back("1,T,o,1,1,4x9,8,Multi,Large," + std::string(id.substr(4)));
        } else {
            lines.push_back("1,T,o,1,1,49,8,Multi,Large," + std::string(id));
        }
    }
    return lines;
}

// An ID counts as seen once its record has converted. With "event:GC7", "bad:GC7", "GC7" and "GC7"
// the first is left out by type, the second is an error, the third converts and only the fourth is
// a repeat. IDs that are empty never match each other.
TEST(ConversionRunTest, EachCacheOnceLeavesOutAnIdAlreadyConverted) {
    FilterSettings once;
    once.EachCacheOnce = true;
    // With type, size and text off the comment is the ID and its separator, which keeps the
    // expected lines short.
    once.AddCacheType = once.AddCacheSize = once.AddText = false;
    FilterSettings noEvents = once;
    noEvents.KeepEvent = false;
    FilterSettings noWaypoint = once;
    noWaypoint.AddWaypointId = false;
    FilterSettings badMaxChars = once;
    // The length limit is read only when the text is wanted, so the text must be on for "many" to
    // fail the comment.
    badMaxChars.AddText = true;
    badMaxChars.MaxCharsText = "many";
    const struct {
        const char* what;
        std::vector<std::string> lines;
        FilterSettings settings;
        std::vector<std::string> output;
        std::size_t errors, repeats;
    } cases[] = {
        {"repeats within a run",
         WithIds({"GC1", "GC2", "GC1", "GC1", "gc2"}),
         once,
         {"8.0000000,49.0000000,\"GC1;\"", "8.0000000,49.0000000,\"GC2;\"",
          "8.0000000,49.0000000,\"gc2;\""},  // IDs are compared byte for byte
         0,
         2},
        {"no ID is never a repeat; a missing one still fails the comment",
         WithIds({"\"\"", "\"\"", "-", "-"}),
         once,
         {"8.0000000,49.0000000,\";\"", "8.0000000,49.0000000,\";\""},
         2,
         0},
        {"only a converted record counts: not one left out by type, not a failed one",
         WithIds({"event:GC7", "bad:GC7", "GC7", "GC7"}),
         noEvents,
         {"8.0000000,49.0000000,\"GC7;\""},
         1,
         1},
        {"a record whose comment fails after its ID was looked up is no repeat",
         WithIds({"GC5", "GC5"}),
         badMaxChars,
         {},
         2,
         0},
        {"the ID is read for knowing a cache again though the comment has none",
         WithIds({"GC3", "GC3", "GC4"}),
         noWaypoint,
         {"8.0000000,49.0000000,\"\"", "8.0000000,49.0000000,\"\""},
         0,
         1},
        {"off: every record converts", WithIds({"GC1", "GC1"}), FilterSettings{}, {}, 0, 0},
    };
    for (const auto& c : cases) {
        const Outcome outcome = RunLines(c.lines, "GC.db", c.settings);
        // The row with the switch off has an empty output in the table because its comments hold
        // all parts; its two lines are only counted.
        if (c.settings.EachCacheOnce) {
            EXPECT_EQ(outcome.lines, c.output) << c.what;
        } else {
            EXPECT_EQ(outcome.lines.size(), 2u) << c.what;
        }
        EXPECT_EQ(outcome.errors, c.errors) << c.what;
        EXPECT_EQ(outcome.leftOut.repeats, c.repeats) << c.what;
    }
}

// Leaving repeats out, the run reads a line ahead of the one it converts:
// in pieces of any size, among lines it reads otherwise (quoted, comments,
// failing), each record converts or fails as in one piece, at its own line.
// (Lines of about 100 bytes: a piece may end after a line taken whole and
// before the next line's end.)
TEST(ConversionRunTest, EachCacheOnceGivesTheSameInAnyPieces) {
    // The result of feeding all bytes at once is the reference, and smaller pieces must give the
    // same lines, failures and counts.
    std::string bytes;
    for (int i = 0; i < 3000; ++i) {
        // 700 is a multiple of 7, so an ID meets the same case of the switch each time it returns:
        // an ID that converts never also appears on a failing line.
        const std::string id = "GC" + std::to_string(i % 700);
        switch (i % 7) {
            case 0:
                bytes += "1,\"a \"\"q\"\"\",o,1,1,49,8,Multi,Large," + id + "\r\n";
                break;
            case 1:
                bytes += "# comment\r\n";
                break;
            case 2:
                bytes += "1,T,o,1,1,4x9,8,Multi,Large," + id + "\n";
                break;
            // This line ends in a lone CR and breaks off before the type, so it is a failing
            // record as well as a third kind of line end beside CRLF and LF.
            case 3:
                bytes += "1,T,o,1,1,49,8\r";
                break;
            default:
                bytes += "1,Text" + std::to_string(i) + std::string(60, 't') + ",o,1,1,49,8,Multi,Large," +
                         id + "\r\n";
        }
    }
    FilterSettings once;
    once.EachCacheOnce = true;
    const auto run = [&](std::size_t piece) {
        Outcome outcome;
        ConversionRunner runner(
            "GC.db", once, [&](std::string_view line) { outcome.lines.emplace_back(line); },
            [&](std::size_t line, std::string_view message) {
                outcome.failures.emplace_back(line, message);
            });
        // Each piece in a buffer of its own, overwritten once fed, as a reader's is.
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            // A run that kept a view into a piece after FeedBytes returned would find X's there
            // and give other lines.
            std::string buffer = bytes.substr(at, piece);
            runner.FeedBytes(buffer);
            buffer.assign(buffer.size(), 'X');
        }
        runner.Finish();
        outcome.leftOut = runner.LeftOut();
        return outcome;
    };
    const Outcome whole = run(bytes.size());
    // 1713 records of 400 IDs convert or repeat; 858 fail.
    EXPECT_EQ(whole.lines.size(), 400u);
    EXPECT_EQ(whole.leftOut.repeats, 1313u);
    ASSERT_EQ(whole.failures.size(), 858u);
    EXPECT_EQ(whole.failures.front().first, 3u);
    // Pieces of one byte split every field and every CRLF; 130 is a little more than a long line,
    // and 4096 holds many lines.
    for (const std::size_t piece : {1u, 7u, 130u, 4096u}) {
        const Outcome pieces = run(piece);
        EXPECT_EQ(pieces.lines, whole.lines) << piece;
        EXPECT_EQ(pieces.failures, whole.failures) << piece;
        EXPECT_EQ(pieces.leftOut, whole.leftOut) << piece;
    }
}

TEST(ConversionRunTest, TheOutputsIdsAreKnownToLaterRunsWhetherOrNotTheyLeaveRepeatsOut) {
    // The set belongs to the caller and outlives the runs, which is what lets the second run know
    // the caches of the first.
    SeenWaypoints seen;
    const std::vector<std::string> first = WithIds({"GC1", "GC2", "GC1"});
    std::vector<std::string_view> views(first.begin(), first.end());
    // A run with the switch off remembers what it converts, and converts repeats.
    const RunResult off = ConversionRun(views, "GC.db", FilterSettings{}, {}, {}, &seen);
    EXPECT_EQ(off.OutputLines.size(), 3u);
    // Three records were converted but GC1 came twice, and an ID is held once.
    EXPECT_EQ(seen.Size(), 2u);

    FilterSettings once;
    once.EachCacheOnce = true;
    const std::vector<std::string> second = WithIds({"GC2", "GC3", "GC3"});
    views.assign(second.begin(), second.end());
    const RunResult on = ConversionRun(views, "GC.db", once, {}, {}, &seen);
    ASSERT_EQ(on.OutputLines.size(), 1u);
    EXPECT_NE(on.OutputLines[0].find("GC3"), std::string::npos);
    // GC2 is a repeat of the earlier run, the second GC3 one of this run; the last of the four
    // counts holds both.
    EXPECT_EQ(on.LeftOut, (LeftOutCounts{0, 0, 0, 2}));
    EXPECT_EQ(seen.Size(), 3u);
}

// Status is tested before the coordinates are read. The latitude "4x9" shows it: a record that
// gets past the status test must fail there with one error, while one left out by status causes
// none.
TEST(ConversionRunTest, AStatusThatIsSkippedLeavesTheRecordOutBeforeAnyStep) {
    // A cache as a GPX reader hands it over: bad coordinates, every status.
    const std::string_view lat = "4x9", lon = "8", type = "Multi-cache", id = "GC1";
    CacheRecord record;
    const CacheRecord::Views views{"Text", lat, lon, type, "Large", id};
    const struct {
        // A set of bits, so one matching switch is enough: found and disabled together is left out
        // when only disabled caches are skipped.
        std::uint8_t status;
        bool skipArchived, skipDisabled, skipFound;
        bool leftOut;
    } cases[] = {
        {0, true, true, true, false},
        {kCacheArchived, true, false, false, true},
        {kCacheArchived, false, true, true, false},
        {kCacheDisabled, false, true, false, true},
        {kCacheFound, false, false, true, true},
        {kCacheFound | kCacheDisabled, true, false, false, false},
        {kCacheFound | kCacheDisabled, false, true, false, true},
    };
    for (const auto& c : cases) {
        FilterSettings settings;
        settings.SkipArchived = c.skipArchived;
        settings.SkipDisabled = c.skipDisabled;
        settings.SkipFound = c.skipFound;
        ConversionRunner run("x.gpx", settings, {});
        // The name x.gpx starts with neither dialect's letters, so without this call the run would
        // have no kind and would count nothing.
        run.SetSourceKind(SourceKind::GC);
        // 0x3F has six bits set, one for each of the six views, so that all fields count as
        // present.
        record.Assign(views, 0x3F, c.status);
        run.FeedRecord(record, 7);
        // Left out, it is no error; kept, its coordinates fail it.
        EXPECT_EQ(run.LeftOut().status, c.leftOut ? 1u : 0u) << int(c.status);
        EXPECT_EQ(run.ErrorCount(), c.leftOut ? 0u : 1u) << int(c.status);
    }
}

TEST(ConversionRunTest, CommentParts) {
    // Both the text and the ID are quoted, with commas and doubled quotes inside. Reading halves
    // the quotes, and the output does not double them again: the ID comes out as W;1,"x" although
    // its comment stands in quotes itself.
    const std::string line = "1,\"Text, with \"\"quotes\"\"\",o,1,1,49,8,Multi,Large,\"W;1,\"\"x\"\"\"";
    const struct {
        bool waypoint, type, size, text;
        // A limit of 0 or below, written as -5 or as $FFFFFFFF, gives an empty text and no error,
        // while an empty limit and "1.5" are errors. With the text switched off the limit is not
        // read, so "x" passes there.
        const char* maxChars;
        // Null where the comment fails, in which case the record gives no line at all and not one
        // with a shorter comment.
        const char* comment;
        std::size_t errors;
    } cases[] = {
        {true, true, true, true, "40", "\"W;1,\"x\";Mult;Larg;Text, with \"quotes\"\"", 0},
        {true, true, true, true, "4", "\"W;1,\"x\";Mult;Larg;Text\"", 0},
        {false, false, false, false, "x", "\"\"", 0},
        {false, true, false, false, "40", "\"Mult;\"", 0},
        {false, false, false, true, "0", "\"\"", 0},
        {false, false, false, true, "-5", "\"\"", 0},
        {false, false, false, true, "$FFFFFFFF", "\"\"", 0},
        {false, false, true, true, "2147483647", "\"Larg;Text, with \"quotes\"\"", 0},
        {false, false, false, true, "", nullptr, 1},
        {false, false, false, true, "1.5", nullptr, 1},
    };
    for (const auto& c : cases) {
        FilterSettings settings;
        settings.AddWaypointId = c.waypoint;
        settings.AddCacheType = c.type;
        settings.AddCacheSize = c.size;
        settings.AddText = c.text;
        settings.MaxCharsText = c.maxChars;
        const Outcome outcome = RunLines({line}, "gc.db", settings);
        EXPECT_EQ(outcome.errors, c.errors) << c.maxChars;
        if (c.comment) {
            EXPECT_EQ(outcome.lines,
                      std::vector<std::string>{"8.0000000,49.0000000," + std::string(c.comment)});
        } else {
            EXPECT_TRUE(outcome.lines.empty());
        }
    }
}

// A short line fails when a step asks for a field it lacks, not when it is split.
TEST(ConversionRunTest, MissingFieldsFailOnlyWhenTheirStepIsReached) {
    const std::string nineFields = "1,Text,o,1,1,49,8,Multi,Large";  // fields 0 to 8
    FilterSettings settings;
    // The ID would be field 9, the first one missing here. With the ID switched off below, the
    // same line converts.
    EXPECT_EQ(RunLines({nineFields}, "gc.db", settings).errors, 1u);
    settings.AddWaypointId = false;
    EXPECT_EQ(RunLines({nineFields}, "gc.db", settings).lines,
              std::vector<std::string>{"8.0000000,49.0000000,\"Mult;Larg;Text\""});
    // Outside the box, field 7 is never read.
    settings.LatMaxText = "10";
    // Latitude 49 is above the limit of 10, so the record is left out by the box and its missing
    // type goes unnoticed; at a limit of 90 the same line reaches that field and fails.
    EXPECT_EQ(RunLines({"1,Text,o,1,1,49,8"}, "gc.db", settings).errors, 0u);
    settings.LatMaxText = "90";
    EXPECT_EQ(RunLines({"1,Text,o,1,1,49,8"}, "gc.db", settings).errors, 1u);
}

// No set of seen IDs is passed, so the second run knows nothing of the first and converts the same
// cache again.
TEST(ConversionRunTest, ASecondRunAppendsTheSameLinesAgain) {
    std::vector<std::string> sink;
    const std::vector<std::string_view> input = {"1,T,o,1,1,49,8,Multi,Large,W"};
    for (int i = 0; i < 2; ++i) {
        ConversionRun(input, "gc.db", FilterSettings{},
                      [&](std::string_view line) { sink.emplace_back(line); });
    }
    EXPECT_EQ(sink, std::vector<std::string>(2, "8.0000000,49.0000000,\"W;Mult;Larg;T\""));
}

TEST(ConversionRunTest, BadBytesOnlyFailRecords) {
    std::string every;
    // Includes CR, LF and NUL, so RunLines feeds this whole input as lines only.
    for (int c = 0; c < 256; ++c) every += static_cast<char>(c);
    const std::string huge = "1,\"" + std::string(1 << 20, 'x') + "\",o,1,1,49,8,Multi,Large,W";
    const Outcome outcome =
        RunLines({every, huge, "\"", std::string(5000, '9') + ",,,,,1,1"}, "gc.db", FilterSettings{});
    // The three that fail are the line of all bytes, the lone quote and the row of nines, which
    // has both coordinates but no type. The text of a megabyte converts, cut to the default limit
    // of 40.
    EXPECT_EQ(outcome.errors, 3u);
    ASSERT_EQ(outcome.lines.size(), 1u);
    EXPECT_EQ(outcome.lines[0], "8.0000000,49.0000000,\"W;Mult;Larg;" + std::string(40, 'x') + "\"");
}

// Opened as binary so that the line ends reach the comparison unchanged. An EXPECT is used because
// an ASSERT cannot stand in a function that returns a value.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Small made-up exports of both dialects, converted with the window's initial
// settings, against the POI files they must give.
TEST(ConversionRunTest, SampleExportsGiveTheExpectedFiles) {
    for (const char* name : {"GC_sample.db", "NC_sample.db"}) {
        const std::string file = ReadFile(std::string(VELKOR_TEST_DATA) + "/" + name);
        // Must stay alive as long as lines does, which holds views into it.
        const std::string input = NormalizeLineBreaks(file);
        std::vector<std::string_view> lines;
        ForEachLine(input, [&](std::string_view line) { lines.push_back(line); });
        OutputText output;
        // The folder in front of the name must not matter: the dialect is found from the name
        // after it.
        const RunResult result = ConversionRun(lines, std::string("/tmp/") + name, FilterSettings{},
                                               [&](std::string_view line) { output.AppendLine(line); });
        const std::string expected = ReadFile(std::string(VELKOR_TEST_DATA) + "/" + name + ".asc");
        EXPECT_EQ(output.Pending(), expected) << name;
        EXPECT_EQ(result.ErrorCount, 2u) << name;

        // The file's own bytes, fed in pieces of every size from one to all.
        for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{200}, file.size()}) {
            // A new output and a new runner for each piece size, so that no line or count carries
            // over from the size before.
            OutputText streamed;
            ConversionRunner run(std::string("/tmp/") + name, FilterSettings{},
                                 [&](std::string_view line) { streamed.AppendLine(line); });
            for (std::size_t at = 0; at < file.size(); at += piece)
                run.FeedBytes(std::string_view(file).substr(at, piece));
            // Without this a last line that has no break would be missing from the output.
            run.Finish();
            EXPECT_EQ(streamed.Pending(), expected) << name << " in pieces of " << piece;
            EXPECT_EQ(run.ErrorCount(), 2u) << name;
        }
    }
}

}  // namespace
}  // namespace velkor
