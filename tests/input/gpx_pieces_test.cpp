// A GPX file read in pieces on several threads gives what reading it in one
// piece gives: the same lines, failures with their lines, and refusals with
// their line and column, for every sample and seed and for documents whose
// cuts must be refused (inside a comment, CDATA, an attribute, a deeper element).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "conversion/child_places.h"
#include "input/append_session.h"
#include "input/gpx_pieces.h"
#include "input/refused_file.h"

namespace velkor {
namespace {

std::string FileText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

struct Outcome {
    std::string output;
    std::vector<std::string> failures;  // "entry:line: message"
    std::string refusal;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    out << "output:\n" << outcome.output << "failures:\n";
    for (const std::string& failure : outcome.failures) out << failure << '\n';
    return out << "refusal: " << outcome.refusal << '\n';
}

enum class Use { Plain, Facts, Places, Once };

// threads 1: in one piece; else in pieces of pieceBytes.
Outcome Read(std::string_view bytes, Use use, unsigned threads, std::size_t pieceBytes = 1) {
    Outcome outcome;
    SessionSinks sinks;
    sinks.line = [&](std::string_view line, std::string_view category) {
        outcome.output.append(line).append("|").append(category).append("\n");
    };
    sinks.failure = [&](std::string_view entry, std::size_t line, std::string_view message) {
        outcome.failures.push_back(std::string(entry) + ":" + std::to_string(line) + ": " +
                                   std::string(message));
    };
    FilterSettings settings;
    if (use == Use::Facts) {
        settings.AddRatings = true;
        settings.AddHint = true;
        settings.MaxCharsText = "40";
    }
    settings.EachCacheOnce = use == Use::Once;
    ChildPlaces places(~0u, false);
    SeenWaypoints seen;
    AppendSession session("GC_x.gpx", "GC_x.gpx", settings, sinks, {}, use == Use::Once ? &seen : nullptr);
    if (use == Use::Places) session.HoldFor(places);
    session.ReadGpxOnThreads(threads, pieceBytes);
    try {
        session.Read(MemoryBytes(bytes));
        if (use == Use::Places)
            places.Finish([&](std::string_view line, std::string_view category) {
                outcome.output.append(line).append("|").append(category).append("\n");
            });
    } catch (const RefusedFile& refused) {
        outcome.refusal = refused.message();
    }
    return outcome;
}

void ExpectBothWaysAlike(std::string_view bytes, const std::string& what) {
    for (const Use use : {Use::Plain, Use::Facts, Use::Places, Use::Once}) {
        const Outcome whole = Read(bytes, use, 1);
        // Cuts at every waypoint, and at a few.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{700}}) {
            EXPECT_EQ(Read(bytes, use, 3, piece), whole)
                << what << " (use " << static_cast<int>(use) << ", pieces of " << piece << ")";
        }
    }
}

TEST(GpxPieces, EverySampleAndSeedReadsAsInOnePiece) {
    std::vector<std::filesystem::path> files;
    for (const char* folder : {VELKOR_TEST_DATA "/gpx", VELKOR_EXAMPLES, VELKOR_FUZZ_SEEDS}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file()) files.push_back(entry.path());
        }
    }
    ASSERT_GT(files.size(), 40u);
    for (const auto& path : files) ExpectBothWaysAlike(FileText(path), path.string());
}

std::string Cache(int i, std::string_view extra = "", std::string_view lat = "") {
    const std::string n = std::to_string(i);
    return "  <wpt lat=\"" + (lat.empty() ? "48." + n : std::string(lat)) + "\" lon=\"7." + n +
           "\">\n    <name>GC" + n + "</name>" + std::string(extra) + "\n    <g:cache><g:name>Cache " + n +
           "</g:name><g:type>Traditional Cache</g:type><g:container>Small</g:container>"
           "<g:difficulty>2</g:difficulty><g:encoded_hints>unter dem Stein</g:encoded_hints></g:cache>\n"
           "  </wpt>\n";
}

std::string Parking(int i) {
    const std::string n = std::to_string(i);
    return "  <wpt lat=\"48." + n + "1\" lon=\"7." + n + "1\"><name>PK" + n +
           "</name><type>Waypoint|Parking Area</type></wpt>\n";
}

std::string Document(const std::string& caches, std::string_view declaration = "<?xml version=\"1.0\"?>\n") {
    return std::string(declaration) +
           "<gpx xmlns=\"http://www.topografix.com/GPX/1/0\"\n"
           "     xmlns:g=\"http://www.groundspeak.com/cache/1/0/1\" version=\"1.0\">\n"
           "  <name>test</name>\n" +
           caches + "</gpx>\n";
}

std::string Caches(int from, int to) {
    std::string text;
    for (int i = from; i < to; ++i) text += Cache(i) + Parking(i);
    return text;
}

std::string WithLineBreaks(std::string text, std::string_view lineBreak) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') {
            out += lineBreak;
        } else {
            out += c;
        }
    }
    return out;
}

TEST(GpxPieces, DocumentsWhoseCutsMustBeProvenReadAsInOnePiece) {
    const struct {
        const char* what;
        std::string gpx;
    } cases[] = {
        {"plain", Document(Caches(0, 8))},
        {"caches again", Document(Caches(0, 4) + Caches(2, 6) + Caches(0, 2))},
        {"CR LF", WithLineBreaks(Document(Caches(0, 8)), "\r\n")},
        {"CR", WithLineBreaks(Document(Caches(0, 8)), "\r")},
        {"no blanks between",
         Document("<wpt lat=\"1\" lon=\"2\"><g:cache><g:name>a</g:name></g:cache></wpt>"
                  "<wpt lat=\"3\" lon=\"4\"><g:cache><g:name>b</g:name></g:cache></wpt>" +
                  Caches(0, 3))},
        {"cut in a comment",
         Document(Caches(0, 2) + "<!-- </wpt>\n  <wpt lat=\"9\" lon=\"9\"><g:cache/></wpt> -->\n" +
                  Caches(2, 5))},
        {"cut in CDATA",
         Document(Caches(0, 2) +
                  Cache(2, "<desc><![CDATA[</wpt>\n <wpt lat=\"1\" lon=\"1\"> </wpt>\n<wpt >]]></desc>") +
                  Caches(3, 5))},
        {"cut in an attribute",
         Document(Caches(0, 2) + Cache(2, "<link href=\"</wpt> <wpt>\"/>") + Caches(3, 5))},
        {"waypoints of another element",
         Document(Caches(0, 2) + "<rte>\n" + Caches(2, 4) + "</rte>\n<extensions>" + Caches(4, 6) +
                  "</extensions>" + Caches(6, 8))},
        {"a waypoint of another namespace",
         Document(Caches(0, 2) + "</wpt>\n<wpt xmlns=\"urn:other\"><g:cache/></wpt>" + Caches(2, 4))},
        {"a waypoint of another namespace after a cut",
         Document(Caches(0, 2) + "  <wpt xmlns=\"urn:other\" lat=\"1\" lon=\"1\"><g:cache/></wpt>\n" +
                  Caches(2, 4))},
        {"failed records in later pieces",
         Document(Caches(0, 3) + Cache(3, "", "x") + Caches(4, 6) + Cache(6, "", "95.0") + Caches(7, 9))},
        {"refused in a later piece",
         Document(Caches(0, 4) + "  <wpt lat=\"1\" lat=\"2\"></wpt>\n" + Caches(4, 6))},
        {"refused token in a later piece",
         Document(Caches(0, 4) + "  <wpt lat=\"1\" lon=\"2\"><name>&bogus;</name></wpt>\n" + Caches(4, 6))},
        {"unbound prefix after a cut", Document(Caches(0, 3) + "  <wpt><x:name/></wpt>\n" + Caches(3, 5))},
        {"tag mismatch late",
         Document(Caches(0, 5) + "  <wpt lat=\"1\" lon=\"1\"></name></wpt>\n" + Caches(5, 6))},
        {"truncated", Document(Caches(0, 6)).substr(0, Document(Caches(0, 6)).size() - 30)},
        {"data after the root", Document(Caches(0, 4)) + "<wpt/>"},
        {"Windows-1252",
         Document("  <wpt lat=\"1\" lon=\"2\"><g:cache><g:name>Gr\xFC\xDF Gott</g:name></g:cache></wpt>\n" +
                      Caches(0, 4),
                  "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n")},
        {"bytes not of the declared encoding late",
         Document(Caches(0, 4) + "  <wpt lat=\"1\" lon=\"2\"><name>\xFF\xFE</name></wpt>\n" + Caches(4, 5))},
        {"a waypoint holding a waypoint",
         Document(Caches(0, 2) + "  <wpt lat=\"1\" lon=\"1\">\n" + Caches(2, 4) + "</wpt>\n" + Caches(4, 6))},
    };
    for (const auto& [what, gpx] : cases) ExpectBothWaysAlike(gpx, what);
}

// The cuts are taken where they can be: a plain file is read in pieces
// (seen by a piece that a reading in one piece would not survive).
TEST(GpxPieces, PlainFileIsCut) {
    const std::string gpx = Document(Caches(0, 20));
    GpxPieceReaders readers;
    readers.make = [](GpxReader::RecordSink record, GpxReader::ChildSink) {
        return std::make_unique<GpxReader>(std::move(record));
    };
    std::vector<std::size_t> lines;
    readers.record = [&](const CacheRecord&, std::size_t line) { lines.push_back(line); };
    // Each piece's reader is a new one: counting the readers made tells the pieces.
    std::atomic<std::size_t> made = 0;
    auto make = readers.make;
    readers.make = [&](GpxReader::RecordSink record, GpxReader::ChildSink child) {
        ++made;
        return make(std::move(record), std::move(child));
    };
    ASSERT_TRUE(ReadGpxInPieces(MemoryBytes(gpx), readers, 4, 200));
    EXPECT_GT(made.load(), 5u);
    ASSERT_EQ(lines.size(), 20u);
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], 5 + 5 * i);
    // Too small to cut.
    EXPECT_FALSE(ReadGpxInPieces(MemoryBytes(gpx), readers, 4, gpx.size()));
    EXPECT_FALSE(ReadGpxInPieces(MemoryBytes(gpx), readers, 1, 200));
}

// Bytes in memory that count what is read of them.
class CountedBytes : public MemoryBytes {
public:
    using MemoryBytes::MemoryBytes;
    std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) const override {
        const std::size_t got = MemoryBytes::ReadAt(offset, buffer, size);
        read += got;
        return got;
    }
    mutable std::uint64_t read = 0;
};

// A piece handed to its parse in several steps, whose last step is shorter
// than the token left unfinished before it: the cut after it is proven all
// the same: the rest of the file is not read again.
TEST(GpxPieces, CutAfterLongTokenIsProven) {
    std::string caches;
    for (int i = 0; caches.size() < (160u << 10); ++i) caches += Cache(i) + Parking(i);
    const std::string head = Document("").substr(0, Document("").size() - std::string("</gpx>\n").size());
    const std::size_t longAt = head.size() + caches.size();
    // A start tag of 100 KiB that ends a little after 256 KiB into the piece.
    caches += "  <wpt lat=\"1\" lon=\"2\"><name>GCLONG</name><desc x=\"" + std::string(100 << 10, 'a') +
              "\">d</desc></wpt>\n";
    for (int i = 5000; caches.size() < (900u << 10); ++i) caches += Cache(i) + Parking(i);
    const std::string gpx = Document(caches);
    const std::size_t pieceBytes = longAt + 50;
    GpxPieceReaders readers;
    readers.make = [](GpxReader::RecordSink record, GpxReader::ChildSink) {
        return std::make_unique<GpxReader>(std::move(record));
    };
    std::size_t records = 0;
    readers.record = [&](const CacheRecord&, std::size_t) { ++records; };
    for (const std::size_t piece : {pieceBytes, std::size_t{64} << 10}) {
        records = 0;
        const CountedBytes bytes(gpx);
        ASSERT_TRUE(ReadGpxInPieces(bytes, readers, 2, piece));
        // Where a cut went unproven, the rest is read again (what is looked
        // through for the cuts is read twice).
        EXPECT_LT(bytes.read, gpx.size() + gpx.size() / 2) << "pieces of " << piece;
        const Outcome whole = Read(gpx, Use::Plain, 1);
        EXPECT_EQ(records,
                  static_cast<std::size_t>(std::count(whole.output.begin(), whole.output.end(), '\n')));
    }
    ExpectBothWaysAlike(gpx, "a long start tag before a cut");
}

}  // namespace
}  // namespace velkor
