// GPX against the export: random caches written once as GPX and once as the
// GC export that holds the same caches must convert to the same bytes, the
// same error count and the same failure messages, whatever the settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "conversion/code_page.h"
#include "conversion/conversion_run.h"
#include "conversion/record_fields.h"
#include "input/append_session.h"
#include "tests/input/zip_builder.h"

namespace velkor {
namespace {

struct Outcome {
    std::string output;
    std::size_t errors = 0;
    std::vector<std::string> messages;
    std::vector<std::size_t> failedLines;
};

Outcome Converted(std::string_view bytes, const FilterSettings& settings, std::size_t piece) {
    Outcome outcome;
    SessionSinks sinks;
    sinks.line = [&](std::string_view line) {
        outcome.output.append(line);
        outcome.output += "\r\n";
    };
    sinks.failure = [&](std::string_view, std::size_t line, std::string_view message) {
        outcome.failedLines.push_back(line);
        outcome.messages.emplace_back(message);
    };
    AppendSession session("GC_random.db", "GC_random.db", settings, sinks);
    for (std::size_t at = 0; at < bytes.size(); at += piece) session.Feed(bytes.substr(at, piece));
    session.Finish();
    outcome.errors = session.ErrorCount();
    return outcome;
}

// One text of a cache as the GPX writes it (UTF-8, escaped one of several
// ways) and as the export holds it (code page bytes).
struct Text {
    std::string gpx, exported;
};

class CacheWriter {
public:
    explicit CacheWriter(std::uint64_t seed) : random_(seed) {}

    // A cache of fieldCount export fields (the GPX omits what lies beyond).
    void Add() {
        const std::size_t count = Pick<std::size_t>({10, 10, 10, 10, 10, 10, 9, 8, 7, 6, 5, 2, 1});
        const Text name = NameText();
        const Text lat = Pick(kCoordinates), lon = Pick(kCoordinates);
        const Text type = Pick(kTypes), size = Pick(kSizes);
        const Text code{"GC" + std::to_string(random_() % 100000), ""};

        // The export: every field quoted, its quotes doubled.
        std::vector<std::string> fields = {"1",           name.exported, "owner",      "1",
                                           "2",           lat.exported,  lon.exported, type.exported,
                                           size.exported, code.gpx};
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) export_ += ',';
            export_ += '"';
            for (char c : fields[i]) export_ += c == '"' ? std::string("\"\"") : std::string(1, c);
            export_ += '"';
        }
        export_ += "\r\n";

        // Waypoints that are no caches go between the caches, as in a real file.
        if (random_() % 4 == 0)
            Line("<wpt lat=\"1\" lon=\"2\"><name>PK" + code.gpx + "</name><sym>Parking</sym></wpt>");
        if (random_() % 8 == 0) {
            Line("<rte><rtept lat=\"3\" lon=\"4\"><name>RT</name>" + CacheOpen() +
                 "<gs:name>route</gs:name><gs:type>Traditional Cache</gs:type></gs:cache></rtept></rte>");
        }
        std::string wpt = "<wpt";
        if (count > 5) wpt += " lat=\"" + lat.gpx + "\"";
        if (count > 6) wpt += " lon=\"" + lon.gpx + "\"";
        wpt += ">";
        lines_.push_back(Line(wpt));
        if (count > 9) Line("  <name>" + code.gpx + "</name>");
        Line("  <desc>not the name</desc>");
        const bool inExtensions = random_() % 2 == 0;
        if (inExtensions) Line("  <extensions>");
        Line("  " + CacheOpen());
        if (random_() % 3 == 0) {
            // A travel bug's name before the cache's own must not count.
            Line(
                "    <gs:travelbugs><gs:travelbug><gs:name>TB name</gs:name><gs:type>Travel Bug</gs:type>"
                "</gs:travelbug></gs:travelbugs>");
        }
        if (count > 1) Line("    <gs:name>" + name.gpx + "</gs:name>");
        if (count > 7) Line("    <gs:type>" + type.gpx + "</gs:type>");
        if (count > 8) Line("    <gs:container>" + size.gpx + "</gs:container>");
        Line("    <gs:name>a second name does not count</gs:name>");
        Line("  </gs:cache>");
        if (inExtensions) Line("  </extensions>");
        Line("</wpt>");
    }

    std::string Export() const { return "#no,name,owner,d,t,lat,lon,type,size,code\r\n" + export_; }
    std::string Gpx() const {
        return "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\">\n" +
               gpx_ + "</gpx>\n";
    }
    // The line of each cache's <wpt>.
    const std::vector<std::size_t>& WaypointLines() const { return lines_; }

private:
    template <typename T>
    T Pick(const std::vector<T>& choices) {
        return choices[random_() % choices.size()];
    }

    // Adds a line; returns its number (after the declaration and the root's tag).
    std::size_t Line(const std::string& line) {
        const std::size_t number = 3 + static_cast<std::size_t>(std::count(gpx_.begin(), gpx_.end(), '\n'));
        gpx_ += line + "\n";
        return number;
    }

    std::string CacheOpen() {
        // Any prefix will do: the namespace decides.
        static const std::vector<std::string> spaces = {"http://www.groundspeak.com/cache/1/0",
                                                        "http://www.groundspeak.com/cache/1/0/1",
                                                        "http://www.groundspeak.com/cache/1/0/2"};
        return "<gs:cache xmlns:gs=\"" + Pick(spaces) + "\" id=\"1\" available=\"True\" archived=\"False\">";
    }

    Text NameText() {
        static const std::vector<Text> parts = {
            {"Old", "Old"},
            {" ", " "},
            {"Mill", "Mill"},
            {",", ","},
            {"\"", "\""},
            {"&quot;", "\""},
            {"&amp;", "&"},
            {"&lt;b&gt;", "<b>"},
            {"&apos;", "'"},
            {"\xC3\xBC", "\xFC"},       // ü
            {"&#xFC;", "\xFC"},         // ü by reference
            {"\xE2\x82\xAC", "\x80"},   // €, in the code page's upper half
            {"\xCE\xA9", "?"},          // Ω: not in the code page
            {"\xE6\xBC\xA2", "?"},      // 漢
            {"\xF0\x9F\x98\x80", "?"},  // an emoji, four bytes
            {"&#x1F600;", "?"},
            {"\n", " "},  // a line break becomes a blank
            {"&#13;", " "},
            {"\t", "\t"},
            {"<![CDATA[a<&>b]]>", "a<&>b"},
            {"#", "#"},
        };
        Text text;
        const std::size_t length = random_() % 8;
        for (std::size_t i = 0; i < length; ++i) {
            const Text& part = Pick(parts);
            text.gpx += part.gpx;
            text.exported += part.exported;
        }
        return text;
    }

    static inline const std::vector<Text> kCoordinates = {
        {"49.2", "49.2"},       {"8.9", "8.9"},
        {"48.7", "48.7"},       {"9", "9"},
        {"49.5", "49.5"},       {"-8.123456", "-8.123456"},
        {"8.40123", "8.40123"}, {" 49.1", " 49.1"},
        {"49.1 ", "49.1 "},     {"1e2", "1e2"},
        {"49,5", "49,5"},       {"", ""},
        {"abc", "abc"},         {"+7.5", "+7.5"},
        {".5", ".5"},           {"4&amp;9", "4&9"},
        {"1e5000", "1e5000"},   {"-0.0", "-0.0"},
        {"180", "180"},         {"48.99999999999", "48.99999999999"},
    };
    static inline const std::vector<Text> kTypes = {
        {"Traditional Cache", "Traditional Cache"},
        {"Multi-cache", "Multi-cache"},
        {"Webcam Cache", "Webcam Cache"},
        {"Event Cache", "Event Cache"},
        {"Virtual Cache", "Virtual Cache"},
        {"Unknown Cache", "Unknown Cache"},
        {"Letterbox Hybrid", "Letterbox Hybrid"},
        {"Trad", "Trad"},
        {"", ""},
        {"Tra", "Tra"},
    };
    static inline const std::vector<Text> kSizes = {
        {"Micro", "Micro"}, {"Small", "Small"},       {"Regular", "Regular"},
        {"Large", "Large"}, {"Other", "Other"},       {"Not chosen", "Not chosen"},
        {"", ""},           {"M\xC3\xA4h", "M\xE4h"},
    };

    std::mt19937_64 random_;
    std::string export_, gpx_;
    std::vector<std::size_t> lines_;
};

FilterSettings RandomSettings(std::mt19937_64& random) {
    const auto pick = [&](const std::vector<std::string>& texts) { return texts[random() % texts.size()]; };
    FilterSettings settings;
    settings.LonMinText = pick({"-180.0", "-180.0", "0", "8.4", "-9"});
    settings.LonMaxText = pick({"180.0", "180.0", "9", "8.40123"});
    settings.LatMinText = pick({"-180.0", "-180.0", "49", "1e2"});
    settings.LatMaxText = pick({"180.0", "180.0", "49.5", "x"});
    settings.MaxCharsText = pick({"40", "40", "0", "3", "-1", "2147483647", "abc"});
    for (bool* flag :
         {&settings.KeepTraditional, &settings.KeepMulti, &settings.KeepWebcam, &settings.KeepEvent,
          &settings.KeepVirtual, &settings.KeepUnknown, &settings.AddWaypointId, &settings.AddCacheType,
          &settings.AddCacheSize, &settings.AddText}) {
        *flag = random() % 5 != 0;
    }
    return settings;
}

// The same failures, but for a missing field: the export names its index,
// GPX the element (or attribute) the cache lacks.
void ExpectSameFailures(const std::vector<std::string>& fromGpx, const std::vector<std::string>& fromExport) {
    ASSERT_EQ(fromGpx.size(), fromExport.size());
    const std::pair<std::size_t, std::string> elements[] = {
        {1, "das Element groundspeak:name"},      {5, "das Attribut lat des Elements wpt"},
        {6, "das Attribut lon des Elements wpt"}, {7, "das Element groundspeak:type"},
        {8, "das Element groundspeak:container"}, {9, "das Element name (der Wegpunktcode)"}};
    for (std::size_t i = 0; i < fromGpx.size(); ++i) {
        std::string expected = fromExport[i];
        for (const auto& [index, element] : elements) {
            if (fromExport[i] != RecordFields::IndexFailureMessage(static_cast<long long>(index))) continue;
            expected = "fehlt " + element;
            EXPECT_TRUE(fromGpx[i].starts_with("Dem Cache ")) << fromGpx[i];
            EXPECT_TRUE(fromGpx[i].ends_with(expected)) << fromGpx[i] << " for " << fromExport[i];
            expected.clear();
        }
        if (!expected.empty()) {
            EXPECT_EQ(fromGpx[i], expected);
        }
    }
}

TEST(GpxDifferentialTest, RandomCachesConvertAsTheirExportDoes) {
    std::mt19937_64 random(20261215);
    std::size_t converted = 0, failed = 0;
    for (int trial = 0; trial < 300; ++trial) {
        CacheWriter writer(random());
        const std::size_t caches = 1 + random() % 30;
        for (std::size_t i = 0; i < caches; ++i) writer.Add();
        const FilterSettings settings = RandomSettings(random);
        const std::string gpx = writer.Gpx();
        const Outcome fromExport = Converted(writer.Export(), settings, 1 << 20);
        // Any piece size: the reader holds its state across pieces.
        const std::size_t piece = trial % 3 == 0 ? 1 + random() % 17 : gpx.size();
        const Outcome fromGpx = Converted(gpx, settings, piece);

        SCOPED_TRACE("trial " + std::to_string(trial) + "\n" + gpx);
        ASSERT_EQ(fromGpx.output, fromExport.output);
        ASSERT_EQ(fromGpx.errors, fromExport.errors);
        ExpectSameFailures(fromGpx.messages, fromExport.messages);
        // In an archive, alone or after a file without caches, the same.
        const std::string archive = trial % 2 == 0
                                        ? testing_zip::Archive({{"pq.gpx", gpx}})
                                        : testing_zip::Archive({{"pq.gpx", gpx}, {"pq-wpts.gpx", "<gpx/>"}});
        const Outcome fromArchive = Converted(archive, settings, piece);
        ASSERT_EQ(fromArchive.output, fromExport.output);
        ASSERT_EQ(fromArchive.messages, fromGpx.messages);
        ASSERT_EQ(fromArchive.failedLines, fromGpx.failedLines);
        // A failure names the line of its cache's <wpt>.
        for (const std::size_t line : fromGpx.failedLines) {
            EXPECT_NE(std::find(writer.WaypointLines().begin(), writer.WaypointLines().end(), line),
                      writer.WaypointLines().end())
                << line;
        }
        converted += static_cast<std::size_t>(std::count(fromGpx.output.begin(), fromGpx.output.end(), '\n'));
        failed += fromGpx.errors;
    }
    // The random settings must leave both kinds of outcome common.
    EXPECT_GT(converted, 100u);
    EXPECT_GT(failed, 200u);
}

}  // namespace
}  // namespace velkor
