/*
 * Drives the GPX reader, the detection of the input's kind and the reading of zipped GPX with
 * fixture files and inline texts. Records feeds a text to a GpxReader in pieces, calls Finish, and
 * turns what the callback receives into Seen values, so that a whole read compares as one vector,
 * line numbers included. Refusals arrive as exceptions: GpxError carries the place and the reason
 * in its message, ZipError a kind and the name of the entry concerned.
 */
#include "conversion/gpx_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "conversion/cache_input.h"
#include "conversion/zip_archive.h"

namespace velkor {
namespace {

// Read in binary, so that line breaks and UTF-16 bytes arrive unchanged. A missing file is
// reported but does not stop the test, which goes on with an empty string.
std::string Fixture(const std::string& name) {
    std::ifstream file(std::string(VELKOR_TEST_DATA) + "/gpx/" + name, std::ios::binary);
    EXPECT_TRUE(file) << name;
    return {std::istreambuf_iterator<char>(file), {}};
}

// A record as text: its fields in the order of CacheField, "-" for a missing one.
struct Seen {
    // Counted from 1, the line on which the waypoint starts, not that of the cache element inside
    // it.
    std::size_t line;
    std::vector<std::string> fields;
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& seen) {
    out << seen.line << ":";
    for (const std::string& field : seen.fields) out << " [" << field << "]";
    return out;
}

std::vector<Seen> Records(std::string_view gpx, std::size_t piece = SIZE_MAX) {
    std::vector<Seen> seen;
    GpxReader reader([&](const CacheRecord& record, std::size_t line) {
        Seen one{line, {}};
        for (std::size_t i = 0; i < kCacheFieldCount; ++i) {
            const auto field = static_cast<CacheField>(i);
            one.fields.emplace_back(record.Has(field) ? std::string(record.Get(field)) : "-");
        }
        seen.push_back(std::move(one));
    });
    // With the default piece the whole text goes in at once, as adding SIZE_MAX to 0 ends the
    // loop. An empty text is never fed, so its error has to come from Finish. A piece of 0 would
    // loop forever.
    for (std::size_t at = 0; at < gpx.size(); at += piece) reader.Feed(gpx.substr(at, piece));
    reader.Finish();
    return seen;
}

// Fields: text, latitude, longitude, type, size, waypoint.
const Seen kOldMill{3, {"Old Mill Pond", "49.01234", "8.40123", "Traditional Cache", "Regular", "GCX0001"}};

TEST(GpxReaderTest, CachesOfEveryShapeOfFile) {
    struct Case {
        const char* file;
        std::vector<Seen> records;
    };
    const std::vector<Case> cases = {
        {"gpx10.gpx", {kOldMill}},
        // The cache in <extensions>, another prefix, CDATA; the stage and the
        // track point are no caches, the travel bug's name is not the cache's.
        {"gpx11.gpx", {{4, {"Fuchs & <Hase>", "48.25", "7.5", "Multi-cache", "Micro", "OC1234"}}}},
        // A byte order mark; a character the code page lacks becomes "?".
        {"bom.gpx", {{3, {"M\xFChle ?", "49.01234", "8.40123", "Traditional Cache", "Regular", "GCX0001"}}}},
        {"cp1252.gpx",
         {{3, {"M\xFChle \x80", "49.01234", "8.40123", "Traditional Cache", "Regular", "GCX0001"}}}},
        {"utf16.gpx", {kOldMill}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string gpx = Fixture(c.file);
        EXPECT_EQ(Records(gpx), c.records);
        // Single bytes split tags, CRLF pairs, multi-byte characters and UTF-16 units, so the
        // reader has to carry its state from one Feed to the next.
        EXPECT_EQ(Records(gpx, 1), c.records) << "fed a byte at a time";
    }
}

TEST(GpxReaderTest, WhatAWaypointLacksIsMissingAndEmptyIsNot) {
    // The first waypoint holds two caches and the first one counts: the size stays "-" although
    // the second names a container. In the second waypoint the spaces in lat survive, the text of
    // the nested element joins its surroundings to "xyz", and a line break in the name, CRLF
    // included, becomes one space.
    const std::string gpx =
        "<gpx><wpt lon=\"8\">\n"
        "<cache xmlns='http://www.groundspeak.com/cache/1/0'><name/><type>Event Cache</type></cache>"
        "<cache xmlns='http://www.groundspeak.com/cache/1/0'><container>Small</container></cache>"
        "</wpt>\n"
        "<wpt lat=' 1 ' lon=''><name>A&#10;B&#13;C\r\nD</name>"
        "<cache xmlns='http://www.groundspeak.com/cache/1/0'><name>x<b>y</b>z</name></cache></wpt></gpx>";
    EXPECT_EQ(Records(gpx), (std::vector<Seen>{{1, {"", "-", "8", "Event Cache", "-", "-"}},
                                               {3, {"xyz", " 1 ", "", "-", "-", "A B C D"}}}));
}

TEST(GpxReaderTest, DocumentsOneAfterAnotherCountLinesOnThroughAll) {
    // As the window shows a pocket query: the files one after another.
    const std::string first = Fixture("gpx10.gpx");
    // The third document has no XML declaration, just a new <gpx>, and must still be seen as a new
    // start.
    const std::string text = first + Fixture("gpx11.gpx") + "<gpx>\n" + first.substr(first.find("  <wpt"));
    std::vector<Seen> expected = {kOldMill};
    expected.push_back({15, {"Fuchs & <Hase>", "48.25", "7.5", "Multi-cache", "Micro", "OC1234"}});
    expected.push_back(kOldMill);
    expected.back().line = 29;
    EXPECT_EQ(Records(text), expected);
    EXPECT_EQ(Records(text, 7), expected);
}

TEST(GpxReaderTest, RefusesWhatIsNoGpxWithThePlaceAndTheReason) {
    struct Case {
        std::string gpx;
        std::string message;
    };
    // Columns count from 1 and point at what could not be accepted. In "a & b" the "&" is in
    // column 25, but the error is in column 26, where the space shows that no entity name follows.
    // For the unknown encoding, column 31 is the first letter of its name.
    const std::vector<Case> cases = {
        {Fixture("truncated.gpx"), "Zeile 6, Spalte 30: no element found"},
        {Fixture("entity_bomb.gpx"), "Zeile 2, Spalte 15: eine Dokumenttypdeklaration ist nicht erlaubt"},
        {Fixture("external_entity.gpx"), "Zeile 2, Spalte 43: eine Dokumenttypdeklaration ist nicht erlaubt"},
        {"<gpx>\n <wpt lat='1' lon='2'>a & b</wpt></gpx>",
         "Zeile 2, Spalte 26: not well-formed (invalid token)"},
        {"<?xml version='1.0' encoding='KOI8-R'?><gpx/>", "Zeile 1, Spalte 31: unknown encoding"},
        {"<?xml version='1.0'?>\n<kml></kml>", "Zeile 2, Spalte 1: das Wurzelelement ist nicht <gpx>"},
        {"<gpx xmlns='http://example.org/gpx'/>", "Zeile 1, Spalte 1: das Wurzelelement ist nicht <gpx>"},
        // UTF-8 that is none.
        {"<gpx><wpt lat='1' lon='2'><name>\xFC</name></wpt></gpx>",
         "Zeile 1, Spalte 33: not well-formed (invalid token)"},
        {"<gpx></gpx>\ntrailing", "Zeile 2, Spalte 1: junk after document element"},
        {"", "Zeile 1, Spalte 1: no element found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gpx.substr(0, 60));
        try {
            Records(c.gpx);
            // Reached when neither Feed nor Finish threw. An exception of another type is not
            // caught here and fails the test too.
            ADD_FAILURE() << "accepted";
        } catch (const GpxError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

TEST(GpxReaderTest, AFailureOfTheRecordsReceiverEndsTheReadAsItself) {
    GpxReader reader([](const CacheRecord&, std::size_t) { throw std::length_error("full"); });
    // The exception has to leave Feed with its own type, not wrapped in a GpxError; Finish is not
    // needed for it to surface.
    EXPECT_THROW(reader.Feed(Fixture("gpx10.gpx")), std::length_error);
}

TEST(InputKindTest, TheFirstBytesTellTheKind) {
    struct Case {
        std::string head;
        bool complete;
        std::optional<InputKind> kind;
    };
    using enum InputKind;
    // The flag says that no more bytes will follow. While it is false, a head that could still
    // become GPX or Zip gives nullopt, so the caller has to wait for more; once it is true the
    // same head is settled as Export, as with "PK". The UTF-16 case passes its length because the
    // literal holds NULs.
    const std::vector<Case> cases = {
        {"<?xml version='1.0'?><gpx>", false, Gpx},
        {"\xEF\xBB\xBF \r\n\t<gpx xmlns='x'>", false, Gpx},
        {std::string("\xFF\xFE<\0?\0", 6), false, Gpx},
        {"PK\x03\x04rest", false, Zip},
        {"PK\x05\x06", true, Zip},
        {"#no,name\r\n1,\"a\"", false, Export},
        {"GC1,<gpx>", false, Export},
        {"<kml>", false, Export},
        {"", false, std::nullopt},
        {"   \r\n", false, std::nullopt},
        {"   \r\n", true, Export},
        {"\xEF\xBB", false, std::nullopt},
        {"<?xm", false, std::nullopt},
        {"<?xm", true, Export},
        {"PK", false, std::nullopt},
        {"PK", true, Export},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head);
        EXPECT_EQ(DetectInputKind(c.head, c.complete), c.kind);
    }
}

TEST(ZipGpxTest, APocketQueryReadsItsGpxFilesInTheOrderOfTheirNames) {
    std::vector<std::string> names;
    std::string text;
    ReadZipGpx(Fixture("pocket_query.zip"), {[&](std::string_view name) { names.emplace_back(name); },
                                             [&](std::string_view bytes) { text.append(bytes); }, [] {}});
    // "-" (45) sorts before "." (46), so the file with the suffix comes first.
    EXPECT_EQ(names, (std::vector<std::string>{"24681357-wpts.gpx", "24681357.gpx"}));
    EXPECT_NE(text.find("Schwarzwald H"), std::string::npos);
    // The window's text of it holds the same caches.
    EXPECT_EQ(Records(JoinedZipGpx(Fixture("pocket_query.zip"))).size(), 40u);
}

TEST(ZipGpxTest, ArchivesThatGiveNoGpxSaySo) {
    struct Case {
        const char* file;
        ZipError::Kind kind;
        std::string entry;
    };
    // The entry is empty where the archive as a whole is at fault, and names the file inside it
    // where one entry cannot be read.
    const std::vector<Case> cases = {
        {"damaged.zip", ZipError::Kind::Damaged, ""},
        {"damaged_entry.zip", ZipError::Kind::Damaged, "24681357.gpx"},
        {"encrypted.zip", ZipError::Kind::Encrypted, "a.gpx"},
        {"no_gpx.zip", ZipError::Kind::NoGpx, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        FilterSettings settings;
        ConversionRunner run("x", settings, {});
        try {
            FeedZipGpx(Fixture(c.file), run);
            ADD_FAILURE() << "read";
        } catch (const ZipError& error) {
            EXPECT_EQ(error.kind(), c.kind);
            // Here what() is the bare entry name, not a sentence to show as it stands.
            EXPECT_EQ(std::string(error.what()), c.entry);
        }
    }
}

}  // namespace
}  // namespace velkor
