// Every format velkor-convert writes, read back by programs of others:
// GPSBabel for OV2 and GPX, xmllint against the GPX schema with Garmin's
// extensions, and the CSV by its own rule.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "conversion/code_page.h"
#include "conversion/poi_lines.h"

namespace velkor {
namespace {

// status stays -1 where a program did not end normally, which no expected exit code equals.
struct ProgramRun {
    int status = -1;
    std::string out, err;
};

ProgramRun Program(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // Closing its input gives a program that reads standard input an end of file instead of a wait
    // until the time limit of two minutes.
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(120000)) << program.toStdString();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
}

ProgramRun Convert(const QStringList& arguments) { return Program(VELKOR_CONVERT, arguments); }

std::string Bytes(const QString& path) {
    QFile file(path);
    // The marker makes a missing file show up in a failed comparison, where an empty string could
    // pass for an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("<missing>");
}

void Put(const QString& path, const std::string& bytes) {
    QFile file(path);
    // ASSERT leaves only this helper: the calling test runs on after the failure.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// The rows of CSV text (quotes doubled inside quoted fields), split at commas.
std::vector<std::vector<std::string>> CsvRows(std::string_view text) {
    // Starting with one row of one empty field keeps rows.back().back() valid from the first
    // character on.
    std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // A doubled quote must be tested before the closing one: \"a\"\"b\" in the text gives
            // a\"b, with the second quote skipped by ++i.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                rows.back().back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                rows.back().back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.back().emplace_back();
        } else if (c == '\n') {
            // A new row again gets one empty field. Line breaks and commas inside quotes do not
            // come here, as the quoted branch keeps them as text.
            rows.emplace_back(1);
        } else if (c != '\r') {
            rows.back().back() += c;
        }
    }
    // The line break that ends the last row has opened another one; it is dropped here, and so is
    // the starting row of an empty text. Blank lines further up stay as rows.
    if (rows.back() == std::vector<std::string>(1)) rows.pop_back();
    return rows;
}

// A POI as a reader gives it: degrees as text of GPSBabel's six decimals,
// the name in UTF-8.
using Poi = std::tuple<std::string, std::string, std::string>;  // latitude, longitude, name

// Turns units of 1e-5 degrees into text, with a final 0 as the sixth decimal: 812346 gives
// "8.123460".
std::string SixDecimals(std::int32_t units) {
    // Widened before abs, since the smallest 32-bit value has no positive counterpart in 32 bits.
    const std::int64_t magnitude = std::abs(std::int64_t{units});
    // Adding 100000 and cutting the leading 1 keeps the zeros in front: 5 becomes "100005", then
    // "00005".
    std::string fraction = std::to_string(magnitude % 100000 + 100000).substr(1);
    // The sign is written apart because a whole part of 0 would lose it: -1 gives "-0.000010".
    return (units < 0 ? "-" : "") + std::to_string(magnitude / 100000) + "." + fraction + "0";
}

// What GPSBabel's unicsv output lists, sorted; name "" where it has none.
std::vector<Poi> GpsBabelPois(const std::string& unicsv, std::vector<std::string>* proximity = nullptr) {
    const auto rows = CsvRows(unicsv);
    // Even a file without POIs must yield the header row.
    EXPECT_FALSE(rows.empty());
    if (rows.empty()) return {};
    // Columns are found by their header's name, so their order does not matter; -1 says that there
    // is none.
    const auto column = [&](const char* name) {
        const auto at = std::find(rows[0].begin(), rows[0].end(), name);
        return at == rows[0].end() ? -1 : static_cast<int>(at - rows[0].begin());
    };
    const int lat = column("Latitude"), lon = column("Longitude"), name = column("Name"),
              near = column("Proximity");
    std::vector<Poi> pois;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const auto& row = rows[i];
        // at() throws on a row that is too short, and also on a missing latitude or longitude
        // column, as -1 turns into a huge index.
        pois.emplace_back(row.at(lat), row.at(lon), name >= 0 ? row.at(name) : "");
        // These stay in the order of the rows while the POIs are sorted below, so an entry here
        // does not belong to the POI of the same index.
        if (proximity) proximity->push_back(near >= 0 ? row.at(near) : "");
    }
    std::sort(pois.begin(), pois.end());
    return pois;
}

class FormatsTest : public testing::Test {
protected:
    QTemporaryDir dir;
    QString Path(const QString& name) const { return dir.filePath(name); }

    // The POI lines velkor-convert writes for these arguments.
    std::vector<PoiEntry> Lines(const QStringList& arguments, std::string& text) {
        // Standard output gives the POI lines that the other formats are measured against. The
        // text goes into the caller's string, which is declared before the entries and so outlives
        // them.
        const ProgramRun run = Convert(QStringList{"-q", "-o", "-"} + arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        text = run.out;
        return ReadPoiLines(text);
    }

    // Writes every format for the arguments and reads each back.
    void ExpectEveryFormatReadsBack(const QStringList& arguments, const std::string& what) {
        // Adds the name of the input to each failure reported from here, since many inputs share
        // these checks.
        SCOPED_TRACE(what);
        std::string text;
        const std::vector<PoiEntry> lines = Lines(arguments, text);

        // OV2: GPSBabel finds every POI at its position rounded to 1e-5, under its name.
        ASSERT_EQ(Convert(QStringList{"-q", "-o", Path("pois.ov2")} + arguments).status, 0);
        std::vector<Poi> expected;
        // For OV2 the name is cut in code page bytes and only then turned into UTF-8, so the
        // result may be longer than 255 bytes. GPX below does it the other way round.
        for (const PoiEntry& line : lines) {
            std::int32_t lon = 0, lat = 0;
            ASSERT_TRUE(HundredThousandthsOf(line.longitudeText, lon));
            ASSERT_TRUE(HundredThousandthsOf(line.latitudeText, lat));
            // 255 bytes of the code page at most.
            expected.emplace_back(SixDecimals(lat), SixDecimals(lon),
                                  Utf8FromCodePage(line.comment.substr(0, 255)));
        }
        // Both sides are sorted, so the comparison does not depend on the order in which GPSBabel
        // lists the POIs.
        std::sort(expected.begin(), expected.end());
        const ProgramRun ov2 =
            Program("gpsbabel", {"-i", "tomtom", "-f", Path("pois.ov2"), "-o", "unicsv", "-F", "-"});
        ASSERT_EQ(ov2.status, 0) << ov2.err;
        EXPECT_EQ(GpsBabelPois(ov2.out), expected);

        // GPX: valid against the schemas, and GPSBabel reads every waypoint
        // with its warning distance.
        ASSERT_EQ(Convert(QStringList{"-q", "--alert", "120", "-o", Path("pois.gpx")} + arguments).status, 0);
        // --nonet keeps xmllint from fetching anything over the network, so the schemas have to be
        // found locally.
        const ProgramRun valid = Program(
            "xmllint", {"--nonet", "--noout", "--schema",
                        QString(VELKOR_TEST_DATA) + "/schemas/gpx-with-garmin.xsd", Path("pois.gpx")});
        EXPECT_EQ(valid.status, 0) << valid.err;
        const ProgramRun gpx =
            Program("gpsbabel", {"-i", "gpx", "-f", Path("pois.gpx"), "-o", "unicsv", "-F", "-"});
        ASSERT_EQ(gpx.status, 0) << gpx.err;
        std::vector<std::string> proximity;
        const std::vector<Poi> read = GpsBabelPois(gpx.out, &proximity);
        ASSERT_EQ(read.size(), lines.size());
        // Counting suffices here: with as many rows as lines, that many values of "120" mean that
        // no waypoint lacks its distance.
        EXPECT_EQ(std::count(proximity.begin(), proximity.end(), "120"), static_cast<long>(lines.size()));
        // Names may repeat, so each is counted; equal maps mean the same names equally often.
        std::map<std::string, int> names, readNames;
        for (const PoiEntry& line : lines) {
            if (!line.comment.empty()) {
                std::string name = Utf8FromCodePage(line.comment);
                // The replacement holds no @, so the loop ends. It comes before the cut, and its
                // extra bytes count towards the 255: "@50" becomes "(at)50".
                for (std::size_t at; (at = name.find('@')) != std::string::npos;) name.replace(at, 1, "(at)");
                // 255 bytes of UTF-8 at most, cut before the character the cut falls in.
                std::size_t cut = std::min<std::size_t>(name.size(), 255);
                // Bytes of the form 10xxxxxx continue a character. For 254 letters and a two-byte
                // ü, the size is 256 and the cut starts at 255, on the second byte of the ü; it
                // moves back to 254 and the ü is left out whole.
                while (cut < name.size() && cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
                    --cut;
                ++names[name.substr(0, cut)];
            }
        }
        for (const Poi& poi : read) {
            // Names starting with WPT are taken as GPSBabel's own for waypoints without one,
            // matching the empty comments skipped above. A test comment must therefore not start
            // with WPT.
            if (!std::get<2>(poi).starts_with("WPT")) ++readNames[std::get<2>(poi)];
        }
        EXPECT_EQ(readNames, names);
        // Positions to GPSBabel's six decimals.
        std::vector<std::pair<double, double>> at, readAt;
        for (const PoiEntry& line : lines)
            at.emplace_back(std::stod(std::string(line.latitudeText)),
                            std::stod(std::string(line.longitudeText)));
        for (const Poi& poi : read)
            readAt.emplace_back(std::stod(std::get<0>(poi)), std::stod(std::get<1>(poi)));
        // Each list is sorted on its own and then paired by index; GPSBabel's order plays no part.
        std::sort(at.begin(), at.end());
        std::sort(readAt.begin(), readAt.end());
        for (std::size_t i = 0; i < at.size(); ++i) {
            EXPECT_NEAR(readAt[i].first, at[i].first, 1e-6);
            // 180 east and 180 west are the same meridian, and it is read back as -180.
            EXPECT_NEAR(readAt[i].second, at[i].second == 180 ? -180 : at[i].second, 1e-6);
        }

        // CSV: the line's coordinates, the name and the comment.
        ASSERT_EQ(Convert(QStringList{"-q", "-o", Path("pois.csv")} + arguments).status, 0);
        // CSV keeps the order of the lines, so rows are compared by index without sorting. It has
        // no header row: the counts must be equal.
        const auto rows = CsvRows(Bytes(Path("pois.csv")));
        ASSERT_EQ(rows.size(), lines.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            std::string text(lines[i].comment);
            for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, "(at)");
            // The third field is the comment cut to 255 code page bytes, the fourth the whole of
            // it, both after @ was replaced.
            EXPECT_EQ(rows[i], (std::vector<std::string>{std::string(lines[i].longitudeText),
                                                         std::string(lines[i].latitudeText),
                                                         text.substr(0, 255), text}));
        }
    }
};

TEST_F(FormatsTest, TheExamplesInEveryFormat) {
    const QString examples = VELKOR_EXAMPLES;
    for (const char* name : {"GC_schwarzwald.db", "GC_schwarzwald.gpx", "NC_pfalz.db", "pocket_query.zip"})
        ExpectEveryFormatReadsBack({examples + "/" + name}, name);
    ExpectEveryFormatReadsBack({QString(VELKOR_TEST_DATA) + "/GC_sample.db"}, "GC_sample.db");
}

TEST_F(FormatsTest, TiesLongNamesSpeedMarksAndEmptyComments) {
    std::string records;
    int number = 0;
    // Builds one database record. The running number also goes into the code at its end, so
    // records with like texts stay distinct.
    const auto add = [&](const std::string& lat, const std::string& lon, const std::string& text) {
        ++number;
        records += std::to_string(number) + ",\"" + text + "\",o,1,1," + lat + "," + lon +
                   ",\"Traditional Cache\",Regular,GCT" + std::to_string(number) + "\r\n";
    };
    // Every sign at a tie of the sixth decimal.
    add("48.123455", "8.123455", "tie");
    add("-48.123455", "-8.123455", "tie west");
    // Half a step of 1e-5 on either side of zero, where rounding can also change the sign.
    add("0.000005", "-0.000005", "tie at zero");
    add("-86.892", "-179.999995", "west end");
    add("90", "180", "corner");
    // 255 and 256 bytes of comment with a two-byte character (in UTF-8) at the cut.
    add("1", "1", std::string(254, 'a') + "\xFC");
    // The ü is byte 256 in the code page, so OV2 drops it. In UTF-8 the cut at 255 falls on its
    // first byte, and GPX keeps the 255 letters as well.
    add("2", "2", std::string(255, 'b') + "\xFC");
    // One @ directly before digits and one with a space between, as both must be replaced.
    add("3", "3", "Blitzer @50 und @ 80 km/h");
    Put(Path("GC_edge.db"), records);
    // The box's bounds are not themselves inside it: 180 needs a wider one.
    const QStringList text = {"--comment", "text", "--max-chars",     "300", "--lon-max", "181",
                              "--lat-max", "91",   Path("GC_edge.db")};
    std::string lines;
    // Makes sure that all eight records get through the options, as a record filtered out would be
    // missing from both sides of the checks below unnoticed. The limit of 300 characters leaves
    // the cut at 255 to the formats.
    ASSERT_EQ(Lines(text, lines).size(), 8u);
    ExpectEveryFormatReadsBack(text, "edges");
    ExpectEveryFormatReadsBack({"--comment", "none", Path("GC_edge.db")}, "empty comments");
    // No latitude lies below -100, so each format is written without a POI and must still be
    // readable.
    ExpectEveryFormatReadsBack({"--lat-max", "-100", Path("GC_edge.db")}, "no POI");
}

TEST_F(FormatsTest, TenThousandPois) {
    std::string records;
    for (int i = 0; i < 10000; ++i) {
        // Multiplying and taking the remainder scatters the points the same way in each run:
        // latitudes from -85 to just under 85 degrees, longitudes from -175 to just under 175. The
        // largest product, 9999 * 104729, still fits an int of 32 bits.
        const int lat = (i * 7919) % 17000000 - 8500000, lon = (i * 104729) % 35000000 - 17500000;
        const auto degrees = [](int units) {
            // The 5 at the end puts each coordinate halfway between two steps of 1e-5, so all of
            // them test the rounding: -8492081 gives "-84.920815".
            return (units < 0 ? "-" : "") + std::to_string(std::abs(units) / 100000) + "." +
                   std::to_string(std::abs(units) % 100000 + 100000).substr(1) + "5";
        };
        records += std::to_string(i) + ",\"POI " + std::to_string(i) + "\",o,1,1," + degrees(lat) + "," +
                   degrees(lon) + ",Multi,Large,GCM" + std::to_string(i) + "\r\n";
    }
    Put(Path("GC_many.db"), records);
    ExpectEveryFormatReadsBack({Path("GC_many.db")}, "10000");
}

TEST_F(FormatsTest, TheFormatIsChosenByOptionOrSuffixAndMisuseIsRefused) {
    const QString input = QString(VELKOR_EXAMPLES) + "/GC_schwarzwald.db";
    // Without a format or an output file the result is asc on standard output; it is the reference
    // for the files below.
    const std::string asc = Convert({"-q", input}).out;
    ASSERT_FALSE(asc.empty());
    // The suffix chooses, in any case; --format wins over it.
    ASSERT_EQ(Convert({"-q", "-o", Path("POIS.OV2"), input}).status, 0);
    EXPECT_EQ(Bytes(Path("POIS.OV2"))[0], '\x01');
    // Byte equality with asc shows that the .gpx suffix had no say.
    ASSERT_EQ(Convert({"-q", "--format", "asc", "-o", Path("pois.gpx"), input}).status, 0);
    EXPECT_EQ(Bytes(Path("pois.gpx")), asc);
    // A suffix that belongs to no format falls back to asc.
    ASSERT_EQ(Convert({"-q", "-o", Path("pois.txt"), input}).status, 0);
    EXPECT_EQ(Bytes(Path("pois.txt")), asc);
    ASSERT_EQ(Convert({"-q", "--format", "csv", "-o", Path("pois"), input}).status, 0);
    // Only the first field is compared, up to the comma: CSV and asc both begin with the longitude
    // but differ later in the line.
    EXPECT_EQ(Bytes(Path("pois")).substr(0, asc.find(',')), asc.substr(0, asc.find(',')));
    const ProgramRun toStdout = Convert({"-q", "--format", "ov2", input});
    EXPECT_EQ(toStdout.out, Bytes(Path("POIS.OV2")));

    // Each case gets the input file added behind its arguments, so the refusal is due to the
    // options and not to a missing input.
    const struct {
        QStringList arguments;
        std::string message;
    } refused[] = {
        {{"--format", "kml"}, "unbekanntes Format 'kml' (asc, ov2, gpx, csv oder gpi)"},
        {{"--append", "-o", Path("a.ov2")},
         "--append verlangt das Format asc; eine ov2-Datei wird als Ganzes geschrieben"},
        {{"--alert", "0", "-o", Path("a.gpx")}, "Die Warnentfernung muss zwischen 1 und 10000 m liegen"},
        {{"--alert", "x", "-o", Path("a.gpx")}, "'x' ist kein g\u00fcltiger Integerwert"},
        {{"--alert", "50", "-o", Path("a.ov2")}, "--alert verlangt das Format gpx oder gpi"},
        {{"-o", Path("Blitzer50.gpx")}, "Der Dateiname 'Blitzer50' enth\u00e4lt Ziffern"},
        {{"-o", Path("caches2.csv")}, "Der Dateiname 'caches2' enth\u00e4lt Ziffern"},
    };
    for (const auto& c : refused) {
        const ProgramRun run = Convert(c.arguments + QStringList{input});
        // Status 2 marks misuse. The message is searched for within the error output, so other
        // text may stand around it.
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_NE(run.err.find("velkor-convert: " + c.message), std::string::npos) << run.err;
    }
    // A refused run must not leave an output file behind.
    EXPECT_FALSE(QFile::exists(Path("Blitzer50.gpx")));
    // Digits are fine where POI Loader does not read the name.
    EXPECT_EQ(Convert({"-q", "-o", Path("caches2.ov2"), input}).status, 0);
}

}  // namespace
}  // namespace velkor
