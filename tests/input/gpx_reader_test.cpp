#include "input/gpx_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "input/append_session.h"
#include "input/input_kind.h"
#include "input/pane_text.h"
#include "input/refused_file.h"
#include "input/zip_archive.h"

namespace velkor {
namespace {

// Reads in binary mode, so that encodings, byte order marks and line breaks reach the reader as
// they are on disk. A file that can't be opened fails the test without ending it and gives an
// empty string.
std::string Fixture(const std::string& name) {
    std::ifstream file(std::string(VELKOR_TEST_DATA) + "/gpx/" + name, std::ios::binary);
    EXPECT_TRUE(file) << name;
    return {std::istreambuf_iterator<char>(file), {}};
}

// A record as text: its fields in the order of CacheField, "-" for a missing one.
struct Seen {
    // The line on which the record's <wpt> starts, not the one on which it ends.
    std::size_t line;
    std::vector<std::string> fields;
    // Compares the line and then the fields in order, which lets EXPECT_EQ work on whole vectors
    // of records.
    bool operator==(const Seen&) const = default;
};

// GoogleTest finds this by the type's namespace and prints a record that differs as text, such as
// "3: [Old Mill Pond] [49.01234]", instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const Seen& seen) {
    out << seen.line << ":";
    for (const std::string& field : seen.fields) out << " [" << field << "]";
    return out;
}

// With the default piece the whole text goes in one Feed: at moves from 0 to SIZE_MAX, which ends
// the loop without wrapping round. Empty text makes no Feed, and Finish alone then has to refuse
// it. An XmlRefusal is left to the caller.
std::vector<Seen> Records(std::string_view gpx, std::size_t piece = SIZE_MAX) {
    std::vector<Seen> seen;
    GpxReader reader([&](const CacheRecord& record, std::size_t line) {
        Seen one{line, {}};
        for (std::size_t i = 0; i < kCacheFieldCount; ++i) {
            const auto field = static_cast<CacheField>(i);
            // Has is asked before Get, since a missing field and an empty one must stay apart: "-"
            // for the first, "" for the second. The text is copied, so that Seen doesn't depend on
            // the record once the callback has returned.
            one.fields.emplace_back(record.Has(field) ? std::string(record.Get(field)) : "-");
        }
        seen.push_back(std::move(one));
    });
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
        // One byte per Feed puts a cut inside each tag, each character of several bytes and each
        // UTF-16 unit, so the reader must carry what is unfinished from one call to the next.
        EXPECT_EQ(Records(gpx, 1), c.records) << "fed a byte at a time";
    }
}

TEST(GpxReaderTest, WhatAWaypointLacksIsMissingAndEmptyIsNot) {
    const std::string gpx =
        "<gpx><wpt lon=\"8\">\n"
        "<cache xmlns='http://www.groundspeak.com/cache/1/0'><name/><type>Event Cache</type></cache>"
        "<cache xmlns='http://www.groundspeak.com/cache/1/0'><container>Small</container></cache>"
        "</wpt>\n"
        "<wpt lat=' 1 ' lon=''><name>A&#10;B&#13;C\r\nD</name>"
        "<cache xmlns='http://www.groundspeak.com/cache/1/0'><name>x<b>y</b>z</name></cache></wpt></gpx>";
    // One waypoint gives one record, and its first cache element decides: the container in the
    // second is not taken, so the size is "-". In the other waypoint the text around and inside
    // <b> joins to "xyz", blanks in a coordinate stay, and lon='' is empty rather than missing.
    // Line breaks in a name become blanks, with CR LF counting as one, hence "A B C D".
    EXPECT_EQ(Records(gpx), (std::vector<Seen>{{1, {"", "-", "8", "Event Cache", "-", "-"}},
                                               {3, {"xyz", " 1 ", "", "-", "-", "A B C D"}}}));
}

// The status bits of each cache of a document, in order.
std::vector<int> Statuses(std::string_view gpx) {
    std::vector<int> statuses;
    GpxReader reader([&](const CacheRecord& record, std::size_t) { statuses.push_back(record.Status()); });
    reader.Feed(gpx);
    reader.Finish();
    return statuses;
}

TEST(GpxReaderTest, TheStatusComesFromTheCachesAttributesAndTheWaypointsSymbol) {
    const struct {
        const char* waypoint;  // inside <wpt>, the cache element's prefix c:
        int status;
    } cases[] = {
        {"<c:cache/>", 0},
        {"<c:cache archived='True' available='False'/>", kCacheArchived | kCacheDisabled},
        {"<c:cache archived='true' available='FALSE'/>", kCacheArchived | kCacheDisabled},
        {"<c:cache archived='False' available='True'/>", 0},
        {"<c:cache archived=' True' available='no'/>", 0},  // as written, or not at all
        {"<sym>Geocache Found</sym><c:cache/>", kCacheFound},
        {"<c:cache/><sym>\n  Geocache Found </sym>", kCacheFound},
        {"<sym>Geocache</sym><sym>Geocache Found</sym><c:cache/>", 0},  // the first counts
        {"<sym>geocache found</sym><c:cache/>", 0},
        {"<sym>Geocache Found, twice: Geocache Found Geocache Found Geocache Found Geocache</sym><c:cache/>",
         0},
        {"<sym><b/>Geocache Found</sym><c:cache/>", kCacheFound},
        // Only the waypoint's own symbol, and only the first cache element.
        {"<extensions><sym>Geocache Found</sym><c:cache/></extensions>", 0},
        {"<c:cache/><c:cache archived='True'/>", 0},
    };
    for (const auto& c : cases) {
        const std::string gpx = std::string("<gpx xmlns:c='http://www.groundspeak.com/cache/1/0/1'><wpt>") +
                                c.waypoint + "</wpt><wpt><c:cache/></wpt></gpx>";
        // The next cache starts afresh.
        EXPECT_EQ(Statuses(gpx), (std::vector<int>{c.status, 0})) << c.waypoint;
    }
}

TEST(GpxReaderTest, KeepsOfAFieldOnlyWhatTheRunCanUse) {
    // A cut field is still present, an empty one still empty, and a
    // character is not cut in its middle.
    const std::string gpx =
        "<gpx><wpt lat='1' lon='2'><name>GC1</name>"
        "<cache xmlns='http://www.groundspeak.com/cache/1/0'><name>M\xC3\xBChlenrad</name>"
        "<type>Traditional Cache</type><container></container></cache></wpt></gpx>";
    // The lengths passed to the reader follow the order of CacheField. The limit counts code page
    // bytes: 2 keeps "M\xFC", though these two characters take three bytes in UTF-8. A limit of 0
    // for the waypoint gives "" and not "-", so the field still counts as present.
    std::vector<std::string> seen;
    GpxReader reader(
        [&](const CacheRecord& record, std::size_t) {
            for (std::size_t i = 0; i < kCacheFieldCount; ++i) {
                seen.emplace_back(
                    record.Has(static_cast<CacheField>(i)) ? record.Get(static_cast<CacheField>(i)) : "-");
            }
        },
        {2, kWholeField, kWholeField, 4, 4, 0});
    reader.Feed(gpx);
    reader.Finish();
    EXPECT_EQ(seen, (std::vector<std::string>{"M\xFC", "1", "2", "Trad", "", ""}));
}

TEST(GpxReaderTest, MemoryStaysFlatWhateverOneElementHolds) {
    // A name of 64 MB in pieces: only what is kept is held, and a field kept
    // whole is refused past the token limit instead of growing with the file.
    const std::string piece(1 << 20, 'x');
    // Returns how much of the name reached the record. The length is taken in the callback, while
    // the record is at hand, and would stay 0 if no record came.
    const auto feedName = [&](const FieldLengths& kept) {
        std::size_t length = 0;
        GpxReader reader(
            [&](const CacheRecord& record, std::size_t) { length = record.Get(CacheField::Text).size(); },
            kept);
        // The name is left open here and closed after the loop, so that all 64 pieces belong to
        // one element.
        reader.Feed("<gpx><wpt lat='1' lon='2'><cache xmlns='http://www.groundspeak.com/cache/1/0'><name>");
        for (int i = 0; i < 64; ++i) reader.Feed(piece);
        reader.Feed("</name></cache></wpt></gpx>");
        reader.Finish();
        return length;
    };
    // Of the 67,108,864 bytes fed, 40 are kept. With whole fields the text passes the limit of
    // 10,000,000 bytes in the tenth piece, as nine pieces make 9,437,184, and the read ends with a
    // refusal.
    EXPECT_EQ(feedName({40, kWholeField, kWholeField, 4, 4, 0}), 40u);
    EXPECT_THROW(feedName(kWholeFields), XmlRefusal);
}

// A record's facts as text, in the order of CacheFact ("-" for a missing
// one), then "corrected" where its waypoint was moved to a solved place.
std::vector<std::vector<std::string>> Facts(std::string_view gpx, const FactLengths& kept) {
    std::vector<std::vector<std::string>> seen;
    GpxReader reader(
        [&](const CacheRecord& record, std::size_t) {
            std::vector<std::string> facts;
            for (std::size_t i = 0; i < kCacheFactCount; ++i) {
                const auto fact = static_cast<CacheFact>(i);
                facts.emplace_back(record.HasFact(fact) ? std::string(record.Fact(fact)) : "-");
            }
            facts.emplace_back(record.Status() & kCacheCorrected ? "corrected" : "");
            seen.push_back(std::move(facts));
        },
        kWholeFields, false, kept);
    // In small pieces too: a fact's blanks are dropped wherever a piece ends.
    for (std::size_t at = 0; at < gpx.size(); at += 7) reader.Feed(gpx.substr(at, 7));
    reader.Finish();
    return seen;
}

TEST(GpxReaderTest, FactsOfACacheAsManagersAppsAndSitesWriteThem) {
    constexpr FactLengths kAll{kWholeField, kWholeField, kWholeField, kWholeField,
                               kWholeField, kWholeField, kWholeField};
    using Row = std::vector<std::string>;
    // Difficulty, terrain, hint, owner, placed, favourite points, other codes, corrected.
    const struct {
        const char* file;
        std::vector<Row> records;
    } cases[] = {
        {"facts_gsak.gpx",
         {{"1.5", "2", "under the bridge, left side", "ann", "2012-03-04T08:00:00Z", "12", "-", ""},
          {"4", "1.5", "magnetic", "-", "2019-11-30T00:00:00", "3", "-", "corrected"},
          {"5", "4.5", "-", "-", "2020-01-01T00:00:00Z", "40", "-", ""},
          {"-", "-", "-", "-", "-", "-", "-", ""}}},
        // The extension straight in the <wpt>, in older versions; a blank
        // correction and one in another namespace correct nothing.
        {"facts_cgeo.gpx",
         {{"3", "2.5", "-", "-", "-", "-", "-", "corrected"},
          {"-", "-", "-", "-", "-", "-", "-", ""},
          {"-", "-", "-", "-", "-", "-", "-", ""}}},
        {"facts_opencaching.gpx",
         {{"1.5", "2", "bridge", "-", "-", "-", "OP0001 GCF001", ""},
          {"-", "-", "-", "-", "-", "-", "GCF004", ""},
          {"-", "-", "-", "-", "-", "-", "-", ""}}},
    };
    for (const auto& c : cases) EXPECT_EQ(Facts(Fixture(c.file), kAll), c.records) << c.file;
    // By default none is kept; whether a waypoint was corrected is always told.
    EXPECT_EQ(Facts(Fixture("facts_gsak.gpx"), kNoFacts)[1],
              (Row{"-", "-", "-", "-", "-", "-", "-", "corrected"}));
    // The cache namespace of 1/1 is a cache as the others are.
    EXPECT_EQ(Records(Fixture("facts_cgeo.gpx")).size(), 3u);
}

TEST(GpxReaderTest, AHintIsKeptOnlyAsFarAsItIsUsed) {
    // A hint of 64 MB in pieces: 40 bytes of it are held, and one kept whole
    // is refused past the token limit, as a name is.
    const std::string piece(1 << 20, 'h');
    const auto feedHint = [&](std::size_t kept) {
        std::size_t length = 0;
        FactLengths facts{};
        facts[static_cast<std::size_t>(CacheFact::Hint)] = kept;
        GpxReader reader(
            [&](const CacheRecord& record, std::size_t) { length = record.Fact(CacheFact::Hint).size(); },
            kWholeFields, false, facts);
        reader.Feed(
            "<gpx><wpt lat='1' lon='2'><cache xmlns='http://www.groundspeak.com/cache/1/0'><encoded_hints>");
        for (int i = 0; i < 64; ++i) reader.Feed(piece);
        reader.Feed("</encoded_hints></cache></wpt></gpx>");
        reader.Finish();
        return length;
    };
    EXPECT_EQ(feedHint(40), 40u);
    EXPECT_THROW(feedHint(kWholeField), XmlRefusal);
}

TEST(GpxReaderTest, ALongTokenIsReadInLinearWorkOrRefusedPastTheLimit) {
    // A token just under the limit is read, whatever the pieces (gathered
    // while it is unfinished) and whatever follows it; so is text of any
    // length, which is no token. A token over the limit is refused, also
    // where the document ends right after it.
    const std::string cache = "<cache xmlns='http://www.groundspeak.com/cache/1/0'/>";
    std::string waypoints;
    for (int i = 0; i < 1000; ++i) waypoints += "<wpt lat='1' lon='2'>" + cache + "</wpt>";
    const auto withAttribute = [&](std::size_t length) {
        return "<gpx><wpt lat='1' lon='2' x='" + std::string(length - 4, 'a') + "'>" + cache + "</wpt>";
    };
    const auto withComment = [&](std::size_t length) {
        return "<gpx><wpt lat='1' lon='2'><!--" + std::string(length - 7, 'a') + "-->" + cache + "</wpt>";
    };
    const auto withText = [&](std::size_t length) {
        return "<gpx><wpt lat='1' lon='2'><x>" + std::string(length, 'a') + "</x>" + cache + "</wpt>";
    };
    struct Case {
        const char* what;
        std::string gpx;
        std::size_t records;  // 0: refused
    };
    const std::size_t under = XmlParser::kMaxToken - 100, over = XmlParser::kMaxToken + 100;
    const std::vector<Case> cases = {
        {"attribute under", withAttribute(under) + waypoints + "</gpx>", 1001},
        {"comment under", withComment(under) + waypoints + "</gpx>", 1001},
        {"text over", withText(over) + waypoints + "</gpx>", 1001},
        {"attribute over", withAttribute(over) + waypoints + "</gpx>", 0},
        {"attribute over at the end", withAttribute(over) + "</gpx>", 0},
        {"comment over at the end", withComment(over) + "</gpx>", 0},
    };
    for (const Case& c : cases) {
        for (const std::size_t piece : {std::size_t{4096}, std::size_t{1'000'003}, SIZE_MAX}) {
            SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
            try {
                EXPECT_EQ(Records(c.gpx, piece).size(), c.records);
                if (c.records == 0) ADD_FAILURE() << "accepted";
            } catch (const XmlRefusal& refusal) {
                EXPECT_EQ(c.records, 0u) << refusal.reason;
                EXPECT_EQ(refusal.reason, "ein XML-Token ist l\xE4nger als 10000000 Bytes");
                EXPECT_EQ(refusal.line, 1u);
            }
        }
    }
}

TEST(GpxReaderTest, RefusesWhatIsNoGpxWithThePlaceAndTheReason) {
    struct Case {
        std::string gpx;
        std::string message;
    };
    const std::vector<Case> cases = {
        {Fixture("truncated.gpx"), "Zeile 6, Spalte 30: kein Element gefunden"},
        {Fixture("entity_bomb.gpx"), "Zeile 2, Spalte 15: eine Dokumenttypdeklaration ist nicht erlaubt"},
        {Fixture("external_entity.gpx"), "Zeile 2, Spalte 43: eine Dokumenttypdeklaration ist nicht erlaubt"},
        {"<gpx>\n <wpt lat='1' lon='2'>a & b</wpt></gpx>",
         "Zeile 2, Spalte 26: ung\xFCltiges Zeichen oder Token"},
        {"<?xml version='1.0' encoding='KOI8-R'?><gpx/>", "Zeile 1, Spalte 31: unbekannte Kodierung"},
        {"<?xml version='1.0'?>\n<kml></kml>", "Zeile 2, Spalte 1: das Wurzelelement ist nicht <gpx>"},
        {"<gpx xmlns='http://example.org/gpx'/>", "Zeile 1, Spalte 1: das Wurzelelement ist nicht <gpx>"},
        // UTF-8 that is none.
        {"<gpx><wpt lat='1' lon='2'><name>\xFC</name></wpt></gpx>",
         "Zeile 1, Spalte 33: ung\xFCltiges Zeichen oder Token"},
        {"<gpx></gpx>\ntrailing", "Zeile 2, Spalte 1: Daten nach dem Wurzelelement"},
        {"", "Zeile 1, Spalte 1: kein Element gefunden"},
        // One file is one document: a second root or declaration is refused.
        {"<gpx></gpx><gpx></gpx>", "Zeile 1, Spalte 12: Daten nach dem Wurzelelement"},
        {"<gpx></gpx>\n<?xml version='1.0'?><gpx/>", "Zeile 2, Spalte 1: Daten nach dem Wurzelelement"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gpx.substr(0, 60));
        try {
            Records(c.gpx);
            ADD_FAILURE() << "accepted";
        } catch (const XmlRefusal& refusal) {
            EXPECT_EQ("Zeile " + std::to_string(refusal.line) + ", Spalte " + std::to_string(refusal.column) +
                          ": " + refusal.reason,
                      c.message);
        }
    }
}

TEST(GpxReaderTest, AFailureOfTheRecordsReceiverEndsTheReadAsItself) {
    // The exception must come out of Feed itself, with its own type. It is neither turned into an
    // XmlRefusal, which would blame the file, nor kept back until Finish.
    GpxReader reader([](const CacheRecord&, std::size_t) { throw std::length_error("full"); });
    EXPECT_THROW(reader.Feed(Fixture("gpx10.gpx")), std::length_error);
}

TEST(InputKindTest, TheFirstBytesTellTheKind) {
    struct Case {
        // complete says whether head is the whole file. An empty kind means that more bytes are
        // needed: "<gp" is undecided while more may come, but an Export once the file is known to
        // end there. The UTF-16 heads are given with a length, because a literal alone would end
        // at its first zero byte.
        std::string head;
        bool complete;
        std::optional<InputKind> kind;
    };
    using enum InputKind;
    // Blanks before the root don't hide it: 5000 of them and then <gpx> is still Gpx. But
    // kKindLookahead line breaks with nothing after them are settled as Export, without waiting
    // for more.
    const std::string blanks(5000, ' ');
    const std::vector<Case> cases = {
        {"<?xml version='1.0'?><gpx>", false, Gpx},
        {"\xEF\xBB\xBF \r\n\t<gpx xmlns='x'>", false, Gpx},
        {"\xEF\xBB\xBF\r\n<?xml version='1.0'?>", false, Gpx},
        {std::string("\xFF\xFE<\0?\0", 6), false, Gpx},
        {std::string("\xFE\xFF\0<\0?", 6), false, Gpx},
        // UTF-16 without a byte order mark, both orders.
        {std::string("<\0?\0x\0m\0l\0", 10), false, Gpx},
        {std::string("\0<\0?\0x\0m\0l", 10), false, Gpx},
        {std::string("<\0g\0p\0x\0>\0", 10), false, Gpx},
        // Comments, processing instructions and a document type before the root.
        {"<!-- written by hand -->\n<gpx>", false, Gpx},
        {"<?xml-stylesheet href='a.xsl'?><gpx>", false, Gpx},
        {"<!DOCTYPE gpx [<!ENTITY a 'b'>]><gpx>", false, Gpx},
        {"<g:gpx xmlns:g='http://www.topografix.com/GPX/1/1'>", false, Gpx},
        {blanks + "<gpx>", false, Gpx},
        {"PK\x03\x04rest", false, Zip},
        {"PK\x05\x06", true, Zip},
        // A self-extracting archive is a program, not an archive to convert.
        {"MZ\x90\0\x03\0\0\0", true, Export},
        {"#no,name\r\n1,\"a\"", false, Export},
        {"GC1,<gpx>", false, Export},
        {"<kml>", false, Export},
        {"<gpxx>", false, Export},
        {"", false, std::nullopt},
        {"   \r\n", false, std::nullopt},
        {"   \r\n", true, Export},
        {std::string(kKindLookahead, '\n'), false, Export},
        {"\xEF\xBB", false, std::nullopt},
        {"<?xm", false, Gpx},
        {"<gp", false, std::nullopt},
        {"<gp", true, Export},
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
    const std::string archive = Fixture("pocket_query.zip");
    ReadZipGpx(MemoryBytes(archive), {[&](std::string_view name) { names.emplace_back(name); },
                                      [&](std::string_view bytes) { text.append(bytes); }, [] {}});
    EXPECT_EQ(names, (std::vector<std::string>{"24681357-wpts.gpx", "24681357.gpx"}));
    EXPECT_NE(text.find("Schwarzwald H"), std::string::npos);
    // The window's text of it holds the files under their names.
    std::vector<std::string> shown;
    std::size_t caches = 0;
    ForEachArchiveFileInPane(ArchivePaneText(MemoryBytes(archive), SIZE_MAX),
                             [&](std::string_view name, std::string_view gpx) {
                                 shown.emplace_back(name);
                                 caches += Records(gpx).size();
                             });
    EXPECT_EQ(shown, names);
    EXPECT_EQ(caches, 40u);
}

TEST(ZipGpxTest, ArchivesThatGiveNoGpxSaySo) {
    struct Case {
        // The entry is empty where the refusal concerns the archive as a whole, and otherwise
        // names the file inside it that could not be read.
        const char* file;
        ZipRefusal::Reason reason;
        std::string entry;
    };
    using enum ZipRefusal::Reason;
    const std::vector<Case> cases = {
        {"damaged.zip", Damaged, ""},
        {"damaged_entry.zip", Damaged, "24681357.gpx"},
        {"encrypted.zip", Encrypted, "a.gpx"},
        {"no_gpx.zip", NoGpx, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string archive = Fixture(c.file);
        try {
            // The callbacks do nothing, since what matters here is how the read ends. A damaged
            // entry may come to light after others have been handed out.
            ReadZipGpx(MemoryBytes(archive), {[](std::string_view) {}, [](std::string_view) {}, [] {}});
            ADD_FAILURE() << "read";
        } catch (const ZipRefusal& refusal) {
            // The reason and the entry are compared instead of a message, so the wording can
            // change without touching this test.
            EXPECT_EQ(refusal.reason, c.reason);
            EXPECT_EQ(refusal.entry, c.entry);
        }
    }
}

}  // namespace
}  // namespace velkor
