// GPSBabel 1.8 (Debian's gpsbabel), an independent reader, reads back every
// GPI file Velkor writes: every POI, its name, its position to the format's
// resolution and its alert distance.
#include <gtest/gtest.h>
#include <QProcess>
#include <QStringList>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "conversion/category_files.h"
#include "conversion/code_page.h"
#include "conversion/poi_format.h"
#include "io/safe_save.h"
#include "tests/conversion/poi_fixture.h"
#include "tests/io/scratch_folder.h"

namespace velkor {
namespace {

// One row of unicsv's output, by its header's column names.
using Row = std::map<std::string, std::string>;

// Splits a single line, so a quoted field cannot hold a line break here; names in these tests must
// do without one.
std::vector<std::string> CsvFields(const std::string& line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // Tested before the plain quote, which would otherwise toggle twice and lose the
        // character: \"\"\"Zum Rad\"\"\" must give \"Zum Rad\" with its quotes.
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

class GpsbabelGpiTest : public test::ScratchFolderTest {
protected:
    std::vector<Row> ReadBack(const std::string& bytes) {
        const std::string path = dir + "/x.gpi";
        // Each call overwrites the same file, which works because GPSBabel has ended before
        // ReadBack returns.
        WriteWholeFile(path, bytes);
        QProcess babel;
        babel.start("gpsbabel", QStringList{"-i", "garmin_gpi", "-f", QString::fromStdString(path), "-o",
                                            "unicsv", "-F", "-"});
        EXPECT_TRUE(babel.waitForFinished(120000));
        // The text behind << is read only if the check fails, so after a success the error output
        // is still complete for the next step.
        EXPECT_EQ(babel.exitCode(), 0) << babel.readAllStandardError().toStdString();
        const std::string err = babel.readAllStandardError().toStdString();
        EXPECT_EQ(err, "") << "GPSBabel warns";
        std::vector<Row> rows;
        std::vector<std::string> header;
        for (const QByteArray& line : babel.readAllStandardOutput().split('\n')) {
            std::string text = line.toStdString();
            if (!text.empty() && text.back() == '\r') text.pop_back();
            if (text.empty()) continue;
            std::vector<std::string> fields = CsvFields(text);
            // The first line that is not blank names the columns; a file without POIs therefore
            // gives no rows.
            if (header.empty()) {
                header = fields;
                continue;
            }
            Row row;
            // Stops at the shorter of the two. A column the line does not reach gets no key, and
            // at() on it would throw.
            for (std::size_t i = 0; i < header.size() && i < fields.size(); ++i) row[header[i]] = fields[i];
            rows.push_back(row);
        }
        return rows;
    }

    // Each POI once, with its name, position and alert.
    void ExpectEveryPoi(const std::vector<Row>& rows, const std::vector<PoiEntry>& pois,
                        const std::string& proximity) {
        ASSERT_EQ(rows.size(), pois.size());
        std::map<std::string, const PoiEntry*> byName;
        // The key is the name as GPSBabel should show it: cut to 255 code page bytes, then turned
        // into UTF-8. The map points into pois, which must not change meanwhile.
        for (const PoiEntry& poi : pois) byName[Utf8FromCodePage(poi.comment.substr(0, 255))] = &poi;
        ASSERT_EQ(byName.size(), pois.size()) << "the test's names are unique";
        for (const Row& row : rows) {
            const auto found = byName.find(row.at("Name"));
            ASSERT_NE(found, byName.end()) << row.at("Name");
            const PoiEntry& poi = *found->second;
            // Six decimals of a unit of 180 / 2^31 degrees.
            const double tolerance = 0.5e-6 + 0.5 * 180.0 / 2147483648.0 + 1e-12;
            const double lon = std::stod(std::string(poi.longitudeText));
            EXPECT_NEAR(std::stod(row.at("Latitude")), std::stod(std::string(poi.latitudeText)), tolerance);
            // 180 east is written as 180 west.
            EXPECT_NEAR(std::stod(row.at("Longitude")), lon == 180 ? -180 : lon, tolerance);
            if (proximity.empty()) {
                // Without an alert the column may be absent or empty.
                EXPECT_EQ(row.count("Proximity") ? row.at("Proximity") : "", "");
            } else {
                EXPECT_EQ(row.at("Proximity"), proximity);
            }
            // A found name is taken out, so a second row with it would fail; with equal counts,
            // each POI is matched exactly once.
            byName.erase(found);
        }
    }
};

TEST_F(GpsbabelGpiTest, EveryCountOfPoisReadsBackWhole) {
    // 0 checks that a file without POIs can be read too.
    for (int n : {0, 1, 20, 21, 129, 10000}) {
        SCOPED_TRACE(n);
        test::PoiFixture pois;
        pois.AddSpread(n, "Traditional Cache");
        PoiFileOptions options;
        options.alertMetres = 250;
        ExpectEveryPoi(ReadBack(WritePoiFile(PoiFormat::Gpi, pois.Entries(), options)), pois.Entries(),
                       "250");
    }
}

TEST_F(GpsbabelGpiTest, NamesAndPlacesOfEveryKind) {
    test::PoiFixture pois;
    // The expected name keeps its @, unlike in the checks of GPX and CSV.
    pois.Add("8.1234560", "48.1234500", "GC12AB;Trad;@30 Tankstelle");
    pois.Add("-86.8920000", "-33.5000000", "0815 4711 digits");
    pois.Add("180.0000000", "90.0000000", std::string(255, 'a'));
    // The ä is byte 256, so the name expected back is the 255 letters alone.
    pois.Add("-180.0000000", "-90.0000000", std::string(255, 'b') + "\xE4");
    // The quotes and the comma make GPSBabel quote the field and so test CsvFields as well.
    pois.Add("0.0000050", "-0.0000050", "M\xFChle \"Zum Rad\", am Bach");
    // An empty name must come back empty. It is a key like the others, so a second nameless POI
    // would break the uniqueness that ExpectEveryPoi asks for.
    pois.Add("-0.0000150", "0.0000150", "");
    ExpectEveryPoi(ReadBack(WritePoiFile(PoiFormat::Gpi, pois.Entries(), {})), pois.Entries(), "");
}

TEST_F(GpsbabelGpiTest, EachFileOfASetReadsBack) {
    test::PoiFixture pois;
    pois.AddSpread(40, "Traditional Cache");
    pois.AddSpread(7, "Mystery Cache");
    // POIs without a category belong to the set as well.
    pois.AddSpread(3, "");
    PoiFileOptions options;
    options.alertMetres = 10000;
    const std::vector<PoiSetFile> files = WriteCategoryFiles(PoiFormat::Gpi, pois.Entries(), options);
    const std::vector<CategoryGroup> groups = GroupByCategory(pois.Entries());
    ASSERT_EQ(files.size(), groups.size());
    // Files and groups are paired by index, so both functions must give the categories in the same
    // order. Each file is checked against its own group, which also shows that no POI strayed into
    // another file.
    for (std::size_t i = 0; i < files.size(); ++i) {
        ExpectEveryPoi(ReadBack(files[i].bytes), groups[i].pois, "10000");
    }
}

}  // namespace
}  // namespace velkor
