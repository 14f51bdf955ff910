// One Append of a file of any kind: the kind told once, archives read entry
// by entry, and a refused file giving nothing at all.
#include "input/append_session.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "conversion/code_page.h"
#include "conversion/record_fields.h"
#include "input/pane_text.h"
#include "input/refused_file.h"
#include "tests/input/zip_builder.h"

namespace velkor {
namespace {

using testing_zip::Archive;

// Binary mode hands the bytes over unchanged, line breaks included, which the comparisons below
// depend on. A file that can't be opened fails the test at the EXPECT but doesn't stop it: the
// result is then an empty string.
std::string Example(const std::string& name) {
    std::ifstream file(std::string(VELKOR_EXAMPLES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(file) << name;
    return {std::istreambuf_iterator<char>(file), {}};
}

// What one session gave, gathered from its sinks and queries. An empty refusal means that the file
// was accepted, and a refusal is held in code page bytes, so ü stands as \xFC.
struct Outcome {
    std::string output;
    std::vector<std::string> failures;  // "entry:line: message"
    std::size_t errors = 0;
    std::string refusal;
    std::optional<InputKind> kind;
};

// Streams the bytes through Feed and then calls Finish, as for a file that arrives in parts. A
// RefusedFile becomes outcome.refusal, while an exception of another type goes through to the
// test. The piece must be greater than zero, or the loop would not advance. The default name is
// the one that the expected refusals quote.
Outcome Convert(std::string_view bytes, std::size_t piece = 4096, const std::string& name = "GC_x.db") {
    Outcome outcome;
    SessionSinks sinks;
    // The sink gets a line without its line break. Adding one after each line keeps the borders
    // visible, so that two lines run together would not compare equal to the expected output.
    sinks.line = [&](std::string_view line) {
        outcome.output.append(line);
        outcome.output += "\r\n";
    };
    sinks.failure = [&](std::string_view entry, std::size_t line, std::string_view message) {
        outcome.failures.push_back((entry.empty() ? "" : std::string(entry) + ":") + std::to_string(line) +
                                   ": " + std::string(message));
    };
    AppendSession session(name, name, FilterSettings{}, sinks);
    try {
        // substr cuts the last piece short: 10,000 bytes in pieces of 4096 are fed from 0, 4096
        // and 8192, the last with 1808 bytes. Empty input makes no Feed at all, just Finish.
        for (std::size_t at = 0; at < bytes.size(); at += piece) session.Feed(bytes.substr(at, piece));
        session.Finish();
    } catch (const RefusedFile& refused) {
        outcome.refusal = refused.message();
    }
    // Read after the try block, so that a refused session reports its count and kind too. The test
    // of a refused file needs this to see that the count is zero.
    outcome.errors = session.ErrorCount();
    outcome.kind = session.Kind();
    return outcome;
}

// The same as read anywhere (an archive with seeks), on up to threads threads.
Outcome ConvertWhole(std::string_view bytes, unsigned threads = 1,
                     std::size_t pieceBytes = AppendSession::kGpxPiece) {
    Outcome outcome;
    SessionSinks sinks;
    sinks.line = [&](std::string_view line) {
        outcome.output.append(line);
        outcome.output += "\r\n";
    };
    sinks.failure = [&](std::string_view entry, std::size_t line, std::string_view message) {
        outcome.failures.push_back(std::string(entry) + ":" + std::to_string(line) + ": " +
                                   std::string(message));
    };
    AppendSession session("GC_x.db", "GC_x.db", FilterSettings{}, sinks);
    session.ReadGpxOnThreads(threads, pieceBytes);
    try {
        session.Read(MemoryBytes(bytes));
    } catch (const RefusedFile& refused) {
        outcome.refusal = refused.message();
    }
    outcome.errors = session.ErrorCount();
    return outcome;
}

// UTF-8 text as UTF-16 (little or big endian), byte order mark first where asked.
std::string Utf16(std::string_view utf8, bool little, bool mark) {
    std::string out;
    const auto unit = [&](char16_t u) {
        // The unit is split into its two bytes and written in the order asked for: ü (U+00FC)
        // gives FC 00 in little endian and 00 FC in big endian.
        const char low = static_cast<char>(u & 0xFF), high = static_cast<char>(u >> 8);
        out += little ? low : high;
        out += little ? high : low;
    };
    // The mark goes through the same function as the text, so its bytes show the order: FF FE for
    // little endian, FE FF for big endian.
    if (mark) unit(0xFEFF);
    while (!utf8.empty()) {
        char32_t c = 0;
        const std::size_t length = Utf8SequenceLength(utf8, c);
        EXPECT_GT(length, 0u);
        // A character beyond U+FFFF needs two units. For U+1F600 the rest after taking off 0x10000
        // is 0xF600: its upper ten bits, 0x3D, give D83D and its lower ten, 0x200, give DE00.
        if (c >= 0x10000) {
            unit(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            unit(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            unit(static_cast<char16_t>(c));
        }
        utf8.remove_prefix(length);
    }
    return out;
}

// An entry as asked: in zip64's form (its size said as said where that is
// not 0), deflated (with the last cut bytes of the stream left off).
testing_zip::Entry Made(std::string name, std::string data, bool zip64, bool deflated, std::uint64_t said = 0,
                        std::size_t cut = 0) {
    testing_zip::Entry entry(std::move(name), std::move(data));
    entry.zip64 = zip64;
    entry.zip64Size = said;
    entry.deflated = deflated;
    entry.cut = cut;
    return entry;
}

// The entry with its local header's place said by zip64 alone, moved by shift.
testing_zip::Entry Placed(testing_zip::Entry entry, std::int64_t shift) {
    entry.zip64Place = shift;
    return entry;
}

// An archive whose comment, as long as a comment may be, is full of end
// records: copies of its own, or ones that place the directory before
// the file's start.
std::string WithFalseEndRecords(const std::string& gpx, bool copies) {
    std::string record = Archive({{"a.gpx", gpx}});
    record = record.substr(record.size() - 22);
    if (!copies) {
        record.replace(12, 8, "\xFF\xFF\xFF\x7F\xFF\xFF\xFF\x7F");
    }
    std::string comment;
    while (comment.size() + record.size() <= 0xFFFF) comment += record;
    comment.resize(0xFFFF, 'c');
    return Archive({{"a.gpx", gpx}}, 0, comment);
}

// Changes the first occurrence and leaves later ones. The text must hold what is sought: otherwise
// find gives npos and replace throws std::out_of_range, so a changed example can't slip through
// unedited.
std::string Replaced(std::string text, std::string_view what, std::string_view with) {
    text.replace(text.find(what), what.size(), with);
    return text;
}

// Holds the example as GPX and the conversion of the matching export, which is the yardstick for
// the GPX tests. The order of the members matters, since body_ is cut from gpx_ and so must be
// declared after it. GoogleTest builds a new object for each test.
class AppendSessionTest : public testing::Test {
protected:
    const std::string gpx_ = Example("GC_schwarzwald.gpx");
    const Outcome fromExport_ = Convert(Example("GC_schwarzwald.db"), 4096, "GC_schwarzwald.db");
    // The document from its root on, without the XML declaration, so that a case can put its own
    // opening before it. With no declaration and no mark, XML takes the bytes as UTF-8.
    const std::string body_ = gpx_.substr(gpx_.find("<gpx"));
};

TEST_F(AppendSessionTest, GpxOfEveryOpeningConvertsAsTheExport) {
    // The example must hold a record that fails. Otherwise the comparison of error counts below
    // would just compare zero with zero.
    ASSERT_EQ(fromExport_.errors, 1u);
    // The declaration has to name the encoding that the bytes are about to get from Utf16, or the
    // two would contradict each other.
    const std::string utf16Body = Replaced(gpx_, "encoding=\"utf-8\"", "encoding=\"UTF-16\"");
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"as written", gpx_},
        {"UTF-16 LE without a byte order mark", Utf16(utf16Body, true, false)},
        {"UTF-16 BE without a byte order mark", Utf16(utf16Body, false, false)},
        {"UTF-16 LE with its mark", Utf16(utf16Body, true, true)},
        {"a byte order mark and a line break", "\xEF\xBB\xBF\r\n" + body_},
        {"a comment before the root", "<!-- pocket query -->\n" + body_},
        {"a processing instruction", "<?xml-stylesheet href='a.xsl'?>" + body_},
        {"5,000 blanks", std::string(5000, ' ') + body_},
        {"a prefixed root",
         Replaced(Replaced(body_, "<gpx ", "<g:gpx xmlns:g=\"http://www.topografix.com/GPX/1/0\" "), "</gpx>",
                  "</g:gpx>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Pieces of 7 bytes cut through the openings: with a byte order mark and a line break, the
        // first piece ends after "<g", before the root's name is complete. Being odd, 7 also
        // splits UTF-16 units between two calls. The large size gives up to 1 MiB at once.
        for (const std::size_t piece : {std::size_t{7}, std::size_t{1} << 20}) {
            const Outcome outcome = Convert(c.bytes, piece);
            EXPECT_EQ(outcome.refusal, "");
            EXPECT_EQ(outcome.kind, InputKind::Gpx);
            EXPECT_EQ(outcome.output, fromExport_.output);
            EXPECT_EQ(outcome.errors, fromExport_.errors);
        }
    }
}

// What a GPX cache lacks is said as the file's element, where the user
// can find and mend it; an export's missing field keeps its own message.
TEST_F(AppendSessionTest, AGpxCacheThatLacksAnElementIsToldWhichOne) {
    const struct {
        std::string removed, message;
    } cases[] = {
        {"<groundspeak:type>Traditional Cache</groundspeak:type>",
         "Dem Cache GC1A025 fehlt das Element groundspeak:type"},
        {"<groundspeak:container>Other</groundspeak:container>",
         "Dem Cache GC1A025 fehlt das Element groundspeak:container"},
        {" lat=\"47.85312\"", "Dem Cache GC1A025 fehlt das Attribut lat des Elements wpt"},
        {"<name>GC1A025</name>", "Dem Cache fehlt das Element name (der Wegpunktcode)"},
    };
    const std::vector<std::string> before = Convert(gpx_, 4096, "GC_x.gpx").failures;
    for (const auto& c : cases) {
        const Outcome outcome = Convert(Replaced(gpx_, c.removed, ""), 4096, "GC_x.gpx");
        ASSERT_EQ(outcome.failures.size(), before.size() + 1) << c.removed;
        EXPECT_EQ(outcome.failures[0], "6: " + c.message);
    }
    // The export's record without its type (field 7).
    const Outcome exported = Convert("1,N,o,1,1,47.8,8.7\r\n");
    ASSERT_EQ(exported.failures.size(), 1u);
    EXPECT_EQ(exported.failures[0], "1: " + RecordFields::IndexFailureMessage(7));
}

TEST_F(AppendSessionTest, ARefusedFileGivesNoLineAndNoFailure) {
    // A failing record, then a fault at the very end.
    const Outcome outcome = Convert(gpx_ + "<gpx/>");
    EXPECT_EQ(outcome.refusal, "Datei GC_x.db ist keine g\xFCltige GPX-Datei (Zeile " +
                                   std::to_string(1 + std::count(gpx_.begin(), gpx_.end(), '\n')) +
                                   ", Spalte 1: Daten nach dem Wurzelelement)");
    EXPECT_EQ(outcome.output, "");
    EXPECT_TRUE(outcome.failures.empty());
    EXPECT_EQ(outcome.errors, 0u);

    // A document type is refused wherever the first markup is.
    EXPECT_NE(Convert("<!DOCTYPE gpx><gpx/>").refusal.find("Dokumenttypdeklaration"), std::string::npos);
}

// What a refused file converted is not remembered as converted: the output
// does not hold it. Each kind, refused late, read in pieces and whole.
TEST_F(AppendSessionTest, ARefusedFileLeavesTheKnownCachesAsTheyWere) {
    const std::string archive = Archive({{"a.gpx", gpx_}, {"b.gpx", "<gpx>"}});
    for (const std::string& refused : {gpx_ + "<gpx/>", archive}) {
        for (const bool whole : {false, true}) {
            SeenWaypoints seen;
            seen.Insert("GC-before");
            AppendSession session("x.gpx", "x.gpx", FilterSettings{}, {}, {}, &seen);
            EXPECT_THROW(
                whole ? session.Read(MemoryBytes(refused)) : (session.Feed(refused), session.Finish()),
                RefusedFile);
            EXPECT_EQ(seen.Size(), 1u);
            EXPECT_TRUE(seen.Contains("GC-before"));
        }
    }
    // Read whole, its caches are known, and with EachCacheOnce a second read gives nothing.
    SeenWaypoints seen;
    FilterSettings once;
    once.EachCacheOnce = true;
    std::size_t lines = 0;
    for (int i = 0; i < 2; ++i) {
        AppendSession session("x.gpx", "x.gpx", once, {[&](std::string_view) { ++lines; }, {}, {}}, {},
                              &seen);
        session.Feed(gpx_);
        session.Finish();
        EXPECT_EQ(session.LeftOut().repeats, i == 0 ? 0u : lines);
    }
    EXPECT_GT(lines, 0u);
    EXPECT_EQ(seen.Size(), lines);
}

// The nearest N of a file go out once it was read whole, the same from GPX
// as from the export, and only they count as in the output: a later Append
// with Each cache once takes them for repeats, and the rest not.
TEST_F(AppendSessionTest, TheNearestGoOutAtTheEndAndOnlyTheyAreKnown) {
    FilterSettings settings;
    settings.NearLatitudeText = "48.0";
    settings.NearLongitudeText = "7.85";
    settings.WithinText = "25";
    settings.NearestText = "3";
    settings.Order = OutputOrder::Distance;
    settings.EachCacheOnce = true;
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {{"GC_schwarzwald.db", Example("GC_schwarzwald.db")}, {"x.gpx", gpx_}};
    std::vector<std::string> outputs;
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        SeenWaypoints seen;
        seen.Insert("GC-before");
        std::string output;
        std::vector<std::size_t> chosen;
        for (int append = 0; append < 3; ++append) {
            std::size_t lines = 0;
            SessionSinks sinks;
            sinks.line = [&](std::string_view line) {
                output.append(line);
                output += "\r\n";
                ++lines;
            };
            AppendSession session(file.name, file.name, settings, sinks, {}, &seen);
            for (std::size_t at = 0; at < file.bytes.size(); at += 100) {
                session.Feed(std::string_view(file.bytes).substr(at, 100));
                // Nothing goes out before the end.
                EXPECT_EQ(lines, 0u);
            }
            session.Finish();
            chosen.push_back(lines);
            EXPECT_EQ(session.LeftOut().nearest, append == 0 ? 4u : append == 1 ? 1u : 0u);
            EXPECT_EQ(session.LeftOut().repeats, append == 0 ? 0u : append == 1 ? 3u : 6u);
        }
        // 7 within the distance: 3, then 3 of the other 4, then the last.
        EXPECT_EQ(chosen, (std::vector<std::size_t>{3, 3, 1}));
        EXPECT_EQ(seen.Size(), 8u);
        EXPECT_TRUE(seen.Contains("GC-before"));
        outputs.push_back(output);
    }
    EXPECT_EQ(outputs[0], outputs[1]);
}

// An export whose pieces were converted elsewhere goes through the session
// as one fed whole: its lines, failures, figures, warning, the nearest over
// all of it, and the IDs the output then knows. A file that is no export,
// or settings that take one run, are left to be read as usual.
TEST_F(AppendSessionTest, PiecesConvertedElsewhereMergeAsTheWholeFile) {
    const std::string text = Example("GC_schwarzwald.db") + "1,short\r\n";
    FilterSettings nearest;
    nearest.NearLatitudeText = "48.0";
    nearest.NearLongitudeText = "7.85";
    nearest.WithinText = "25";
    nearest.NearestText = "3";
    nearest.Order = OutputOrder::Distance;
    for (const FilterSettings& settings : {FilterSettings{}, nearest}) {
        struct Result {
            std::string output;
            std::vector<std::string> failures;
            std::size_t errors;
            LeftOutCounts leftOut;
            std::string warning;
            std::size_t seen;
        };
        const auto run = [&](bool merged) {
            Result result;
            SessionSinks sinks;
            sinks.line = [&](std::string_view line) { result.output.append(line).append("\r\n"); };
            sinks.failure = [&](std::string_view, std::size_t line, std::string_view message) {
                result.failures.push_back(std::to_string(line) + ": " + std::string(message));
            };
            SeenWaypoints seen;
            AppendSession session("GC_s.db", "GC_s.db", settings, sinks, {}, &seen);
            if (merged) {
                EXPECT_TRUE(session.MergeFrom(std::string_view(text).substr(0, 100), false));
                // Cut where lines start, a third of the way and two thirds.
                std::size_t from = 0;
                for (const std::size_t nominal : {text.size() / 3, 2 * text.size() / 3, text.size()}) {
                    const std::size_t to =
                        nominal >= text.size() ? text.size() : text.find('\n', nominal) + 1;
                    PieceConversion piece("GC_s.db", settings, {true, true, true});
                    piece.Feed(std::string_view(text).substr(from, to - from));
                    ExportPiece done = piece.Finish();
                    EXPECT_TRUE(session.MergePiece(done));
                    from = to;
                }
            } else {
                session.Feed(text);
            }
            session.Finish();
            result.errors = session.ErrorCount();
            result.leftOut = session.LeftOut();
            result.warning = session.Warning().text;
            result.seen = seen.Size();
            return result;
        };
        const Result whole = run(false), merged = run(true);
        EXPECT_EQ(merged.output, whole.output);
        EXPECT_EQ(merged.failures, whole.failures);
        EXPECT_EQ(merged.errors, whole.errors);
        EXPECT_EQ(merged.leftOut, whole.leftOut);
        EXPECT_EQ(merged.warning, whole.warning);
        EXPECT_EQ(merged.seen, whole.seen);
        EXPECT_EQ(whole.failures.size(), 2u);
    }
    SessionSinks none;
    AppendSession gpx("x.gpx", "x.gpx", FilterSettings{}, none);
    EXPECT_FALSE(gpx.MergeFrom(gpx_.substr(0, 200), false));
    EXPECT_FALSE(gpx.Kind().has_value());
    FilterSettings once;
    once.EachCacheOnce = true;
    AppendSession repeats("GC_s.db", "GC_s.db", once, none);
    EXPECT_FALSE(repeats.MergeFrom(text.substr(0, 100), false));
}

TEST_F(AppendSessionTest, ManyDocumentsInARowAreRefusedAtTheSecond) {
    std::string many;
    for (int i = 0; i < 200000; ++i) many += "<gpx/>\n";
    const Outcome outcome = Convert(many, 256 << 10);
    EXPECT_NE(outcome.refusal.find("(Zeile 2, Spalte 1: Daten nach dem Wurzelelement"), std::string::npos)
        << outcome.refusal;
}

TEST_F(AppendSessionTest, BlankLinesBeforeAnExportAreDecidedWithinTheLookAhead) {
    // Far more blank lines than the look-ahead: an export, converted as one.
    const std::string records = Example("GC_schwarzwald.db");
    // The kind has to be settled while nothing but line breaks has come in. The equal output also
    // shows that the blank lines add no line of their own.
    const Outcome outcome = Convert(std::string(4 * kKindLookahead, '\n') + records, 1000);
    EXPECT_EQ(outcome.kind, InputKind::Export);
    EXPECT_EQ(outcome.output, fromExport_.output);
}

TEST_F(AppendSessionTest, ArchivesConvertEntryByEntryStreamedOrReadAnywhere) {
    const std::string utf16 = Replaced(gpx_, "encoding=\"utf-8\"", "encoding=\"UTF-16\"");
    const struct {
        const char* what;
        std::string archive;
    } cases[] = {
        {"the example", Example("pocket_query.zip")},
        {"UTF-16 files",
         Archive({{"a.gpx", Utf16(utf16, true, true)}, {"b-wpts.gpx", Utf16(body_, false, false)}})},
        {"a name of 2,000 bytes", Archive({{std::string(1996, 'n') + ".gpx", gpx_}})},
        {"the longest comment", Archive({{"a.gpx", gpx_}}, 0, std::string(0xFFFF, 'c'))},
        // As archivers write an entry over 4 GiB, with its true sizes in
        // zip64 extra fields.
        {"deflated", Archive({Made("a.gpx", gpx_, false, true)})},
        {"zip64 sizes", Archive({Made("a.gpx", gpx_, true, false)})},
        {"zip64 sizes, deflated", Archive({Made("a.gpx", gpx_, true, true)})},
        {"zip64 places of local headers", Archive({Placed(Made("a.gpx", gpx_, true, true), 0),
                                                   Placed(Made("b-wpts.gpx", "<gpx/>", false, false), 0)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome streamed = Convert(c.archive);
        EXPECT_EQ(streamed.refusal, "");
        EXPECT_EQ(streamed.kind, InputKind::Zip);
        const Outcome whole = ConvertWhole(c.archive);
        const std::size_t copies = std::string_view(c.what) == "UTF-16 files" ? 2 : 1;
        std::string expected;
        for (std::size_t i = 0; i < copies; ++i) expected += fromExport_.output;
        EXPECT_EQ(streamed.output, expected);
        EXPECT_EQ(whole.output, expected);
        EXPECT_EQ(whole.errors, copies * fromExport_.errors);
    }
    // A failure names the file of the archive that holds it.
    const Outcome named = Convert(Archive({{"q.gpx", gpx_}}));
    ASSERT_EQ(named.failures.size(), 1u);
    EXPECT_TRUE(named.failures[0].starts_with("q.gpx:")) << named.failures[0];
}

TEST_F(AppendSessionTest, ArchivesInflatedAheadConvertAsInflatedInTurn) {
    // A GPX file of many pieces of inflated text: the example's caches again and again.
    const std::size_t first = gpx_.find("<wpt"), last = gpx_.rfind("</wpt>") + 6;
    std::string many = gpx_.substr(0, first);
    while (many.size() < 600'000) many += gpx_.substr(first, last - first) + "\n";
    many += gpx_.substr(last);
    // Faults past the first piece: a tag closed wrongly, a damaged stream.
    std::string misclosed = many;
    misclosed.replace(misclosed.find("</wpt>", 200'000), 6, "</wpx>");
    const struct {
        const char* what;
        std::string archive;
        std::string refusal;
    } cases[] = {
        {"the example", Example("pocket_query.zip"), ""},
        {"a file of many pieces and a small one",
         Archive({Made("a.gpx", many, false, true), Made("b.gpx", gpx_, false, true)}), ""},
        {"a tag closed wrongly in the fourth piece",
         Archive({Made("a.gpx", gpx_, false, true), Made("b.gpx", misclosed, false, true)}),
         "Datei GC_x.db/b.gpx ist keine g\xFCltige GPX-Datei (Zeile "},
        {"a stream cut short", Archive({Made("a.gpx", many, false, true, 0, 40)}),
         "Datei GC_x.db ist kein lesbares ZIP-Archiv (a.gpx ist besch\xE4"
         "digt)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome inTurn = ConvertWhole(c.archive, 1);
        EXPECT_TRUE(inTurn.refusal.starts_with(c.refusal)) << inTurn.refusal;
        EXPECT_EQ(inTurn.output.empty(), !c.refusal.empty());
        const Outcome ahead = ConvertWhole(c.archive, 4);
        EXPECT_EQ(ahead.refusal, inTurn.refusal);
        EXPECT_EQ(ahead.output, inTurn.output);
        EXPECT_EQ(ahead.failures, inTurn.failures);
        EXPECT_EQ(ahead.errors, inTurn.errors);
    }
}

TEST_F(AppendSessionTest, ArchivesReadInPiecesOnThreadsConvertAsOnOneJob) {
    // Files of many 64 KiB pieces: the example's caches again and again.
    const std::size_t first = gpx_.find("<wpt"), last = gpx_.rfind("</wpt>") + 6;
    const auto many = [&](const std::string& body) {
        std::string text = gpx_.substr(0, first);
        while (text.size() < 700'000) text += body + "\n";
        return text + gpx_.substr(last);
    };
    const std::string caches = gpx_.substr(first, last - first);
    const std::string a = many(caches);
    // A cache that lacks its type, a tag closed wrongly, a cut inside a
    // comment: each far past the first piece.
    std::string lacking = a, misclosed = a, commented = a;
    lacking.replace(lacking.find("<groundspeak:type>", 300'000), 18, "<groundspeak:typo>");
    lacking.replace(lacking.find("</groundspeak:type>", 300'000), 19, "</groundspeak:typo>");
    misclosed.replace(misclosed.find("</wpt>", 400'000), 6, "</wpx>");
    commented.insert(commented.find("<wpt", 200'000), "<!-- ");
    commented.insert(commented.find("</wpt>", 500'000) + 6, " -->");
    const struct {
        const char* what;
        std::string archive;
        std::string refusal;
    } cases[] = {
        {"three files, one stored",
         Archive({Made("c.gpx", a, false, true), Made("a.gpx", gpx_, false, false),
                  Made("b.gpx", lacking, false, true)}),
         ""},
        {"a cut inside a comment", Archive({Made("a.gpx", commented, false, true)}), ""},
        {"a tag closed wrongly in the second file",
         Archive({Made("a.gpx", a, false, true), Made("b.gpx", misclosed, false, true)}),
         "Datei GC_x.db/b.gpx ist keine g\xFCltige GPX-Datei (Zeile "},
        {"a stream cut short after a good file",
         Archive({Made("a.gpx", a, false, true), Made("b.gpx", a, false, true, 0, 40)}),
         "Datei GC_x.db ist kein lesbares ZIP-Archiv (b.gpx ist besch\xE4"
         "digt)"},
        {"a stream cut short in a file that a tag closed wrongly refuses",
         Archive({Made("a.gpx", misclosed, false, true, 0, 40)}),
         "Datei GC_x.db ist kein lesbares ZIP-Archiv (a.gpx ist besch\xE4"
         "digt)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome oneJob = ConvertWhole(c.archive, 1);
        EXPECT_TRUE(oneJob.refusal.starts_with(c.refusal)) << oneJob.refusal;
        EXPECT_EQ(oneJob.output.empty(), !c.refusal.empty());
        EXPECT_EQ(oneJob.failures.empty(), !c.refusal.empty());
        for (const unsigned threads : {2u, 5u}) {
            const Outcome pieces = ConvertWhole(c.archive, threads, 64 * 1024);
            EXPECT_EQ(pieces.refusal, oneJob.refusal);
            EXPECT_EQ(pieces.output, oneJob.output);
            EXPECT_EQ(pieces.failures, oneJob.failures);
            EXPECT_EQ(pieces.errors, oneJob.errors);
        }
    }
}

// A large export read anywhere keeping each cache once makes room for the
// IDs its first part lets guess: the same caches are left out as when fed.
TEST(AppendSessionExpectTest, ALargeExportKeepsEachCacheOnceAsFed) {
    std::string text = "#no,name,owner,difficulty,terrain,lat,lon,type,size,waypoint\r\n";
    // Repeats only late in the file, after the guess; long lines first, so
    // that the guess falls short of the IDs and the table grows after it.
    for (std::size_t i = 0; text.size() < (30 << 20); ++i) {
        const std::size_t id = i < 300'000 ? i : i - 300'000;
        text += std::to_string(i) + ",\"" + std::string(i < 40'000 ? 150 : 20, 'n') +
                "\",o,2,2,48.1,7.8,\"Traditional Cache\",Micro,GC" + std::to_string(id) + "\r\n";
    }
    FilterSettings settings;
    settings.EachCacheOnce = true;
    const auto convert = [&](bool whole, SeenWaypoints& seen) {
        std::string output;
        AppendSession session("GC_x.db", "GC_x.db", settings,
                              {[&](std::string_view line) {
                                   output.append(line);
                                   output += "\n";
                               },
                               {},
                               {}},
                              {}, &seen);
        if (whole) {
            session.Read(MemoryBytes(text));
        } else {
            for (std::size_t at = 0; at < text.size(); at += 1 << 16)
                session.Feed(std::string_view(text).substr(at, 1 << 16));
            session.Finish();
        }
        return output;
    };
    SeenWaypoints fed, read;
    const std::string expected = convert(false, fed);
    EXPECT_EQ(convert(true, read), expected);
    EXPECT_EQ(read.Size(), fed.Size());
    EXPECT_EQ(read.Size(), 300'000u);
}

TEST_F(AppendSessionTest, HostileArchivesAreRefusedBeforeAnythingIsInflated) {
    const struct {
        const char* what;
        std::string archive;
        std::string message;
    } cases[] = {
        {"entries that share bytes", Archive({{"a.gpx", gpx_}}, 300),
         "Datei GC_x.db ist kein lesbares ZIP-Archiv (a.gpx und a.gpx \xFC"
         "berlappen sich)"},
        {"a local header naming another file", Archive({{"a.gpx", gpx_, "b.gpx"}}),
         "Datei GC_x.db ist kein lesbares ZIP-Archiv (der lokale Kopf von a.gpx nennt einen anderen Namen)"},
        {"the end record alone", Archive({}), "Datei GC_x.db enth\xE4lt keine GPX-Datei"},
        {"a second document in an entry", Archive({{"a.gpx", gpx_ + "<gpx/>"}}),
         "Datei GC_x.db/a.gpx ist keine g\xFCltige GPX-Datei (Zeile "},
        {"a control character in a name", Archive({{"GC_\x1B]0;owned\x07.gpx", "<gpx"}}),
         "Datei GC_x.db/GC_\\x1B]0;owned\\x07.gpx ist keine g\xFCltige GPX-Datei (Zeile 1, Spalte 1: "},
        // The last end record is the archive's, as unzip and Python's
        // zipfile take it, and these point at no directory.
        {"a comment full of copied end records", WithFalseEndRecords(gpx_, true),
         "Datei GC_x.db ist kein lesbares ZIP-Archiv"},
        {"a comment full of end records placing the directory before the file",
         WithFalseEndRecords(gpx_, false), "Datei GC_x.db ist kein lesbares ZIP-Archiv"},
        {"a zip64 size that the data does not have",
         Archive({Made("a.gpx", gpx_, true, false, gpx_.size() + 1)}),
         "Datei GC_x.db ist kein lesbares ZIP-Archiv (a.gpx ist besch\xE4"
         "digt)"},
        {"a zip64 place of no local header", Archive({Placed(Made("a.gpx", gpx_, true, true), 1)}),
         "Datei GC_x.db ist kein lesbares ZIP-Archiv (a.gpx ist besch\xE4"
         "digt)"},
        {"zip64 places of entries that share bytes",
         Archive({Placed(Made("a.gpx", gpx_, true, false), 0)}, 2),
         "Datei GC_x.db ist kein lesbares ZIP-Archiv (a.gpx und a.gpx \xFC"
         "berlappen sich)"},
        {"a deflated stream cut short", Archive({Made("a.gpx", gpx_, false, true, 0, 10)}),
         "Datei GC_x.db ist kein lesbares ZIP-Archiv (a.gpx ist besch\xE4"
         "digt)"},
        {"more inflated than said", Archive({Made("a.gpx", gpx_, true, true, gpx_.size() - 1)}),
         "Datei GC_x.db ist kein lesbares ZIP-Archiv (a.gpx ist besch\xE4"
         "digt)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Outcome& outcome : {Convert(c.archive), ConvertWhole(c.archive)}) {
            EXPECT_TRUE(outcome.refusal.starts_with(c.message)) << outcome.refusal;
            EXPECT_EQ(outcome.output, "");
        }
    }
}

TEST_F(AppendSessionTest, TheShownTextConvertsAsTheFile) {
    // The window shows GPX decoded and an archive under its files' names; read
    // back, they give what the files give.
    const std::string utf16 = Utf16(Replaced(gpx_, "encoding=\"utf-8\"", "encoding=\"UTF-16\""), true, true);
    const std::string latin1 =
        Replaced(CodePageFromUtf8(gpx_), "encoding=\"utf-8\"", "encoding=\"ISO-8859-1\"");
    for (const std::string& file : {gpx_, utf16, latin1}) {
        const FilePaneText shown = PaneTextOf(file, SIZE_MAX, "f");
        ASSERT_EQ(shown.kind, InputKind::Gpx);
        EXPECT_NE(shown.Text().find("Schwarzwald H\xC3\xBCtte"), std::string::npos);
        Outcome outcome;
        AppendSession session("x", "x", FilterSettings{},
                              {[&](std::string_view line) {
                                   outcome.output.append(line);
                                   outcome.output += "\r\n";
                               },
                               {},
                               {}});
        session.ReadAsPaneText();
        session.Feed(shown.Text());
        session.Finish();
        EXPECT_EQ(outcome.output, fromExport_.output);
    }
    const std::string archive = Archive({{"a.gpx", utf16}, {"b.gpx", latin1}});
    const FilePaneText shown = PaneTextOf(archive, SIZE_MAX, "pq.zip");
    ASSERT_EQ(shown.kind, InputKind::Zip);
    EXPECT_TRUE(shown.text.starts_with("==> a.gpx <==\r\n<?xml"));
    Outcome outcome;
    AppendSession session("x", "x", FilterSettings{},
                          {[&](std::string_view line) {
                               outcome.output.append(line);
                               outcome.output += "\r\n";
                           },
                           {},
                           {}});
    session.ReadArchivePaneText(shown.text);
    EXPECT_EQ(outcome.output, fromExport_.output + fromExport_.output);
    // What an archive inflates to meets a capacity as it is inflated; an
    // archive the readers refuse is refused in the program's words, naming
    // the file.
    try {
        (void)PaneTextOf(archive, 1000, "pq.zip");
        ADD_FAILURE() << "shown past the capacity";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.message(), messages::kMemoCapacity);
    }
    try {
        (void)PaneTextOf(archive.substr(0, archive.size() / 2), SIZE_MAX, "pq.zip");
        ADD_FAILURE() << "a cut archive shown";
    } catch (const RefusedFile& refused) {
        EXPECT_EQ(refused.message().rfind("Datei pq.zip ", 0), 0u) << refused.message();
    }
}

}  // namespace
}  // namespace velkor
