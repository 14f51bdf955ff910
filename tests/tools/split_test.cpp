// velkor-convert --split type: one file per cache type, each with its icon.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>

#include "tests/tools/shell_run.h"

namespace velkor {
namespace {

using test::Shell;

// Shell runs each script in dir's path, so a relative path such as set/ in a script and
// Files("set") name the same folder. Each test has its own dir, empty at the start.
class SplitTest : public testing::Test {
protected:
    QTemporaryDir dir;

    // Sorted by name, without subfolders or hidden files. A folder that does not exist gives an
    // empty list, not an error.
    QStringList Files(const QString& folder) const {
        return QDir(dir.filePath(folder)).entryList(QDir::Files, QDir::Name);
    }
    // A file that cannot be opened gives the marker "<missing>", so a check of its size or content
    // fails with a readable value instead of passing as an empty file.
    std::string Bytes(const QString& path) const {
        QFile file(dir.filePath(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("<missing>");
    }
};

const QString kExample = QString(VELKOR_EXAMPLES) + "/GC_schwarzwald.gpx";

TEST_F(SplitTest, EveryTypeGetsItsFileAndItsIcon) {
    const test::ShellRun run =
        Shell(dir.path(), "$TOOL --split type --format ov2 -o set/ '" + kExample + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    const QStringList types{"Event Cache",   "Multi-cache",   "Solved Mystery", "Traditional Cache",
                            "Unknown Cache", "Virtual Cache", "Webcam Cache"};
    QStringList expected;
    // Files sorts by name, so types must stay in alphabetical order and .bmp must come before
    // .ov2: "Event Cache.bmp", "Event Cache.ov2", "Multi-cache.bmp" and so on.
    for (const QString& type : types) expected << type + ".bmp" << type + ".ov2";
    EXPECT_EQ(Files("set"), expected);
    for (const QString& type : types)
        EXPECT_EQ(Bytes("set/" + type + ".bmp").size(), 1606u) << type.toStdString();
    // The equal sizes above would also hold if every type got the same picture.
    EXPECT_NE(Bytes("set/Event Cache.bmp"), Bytes("set/Multi-cache.bmp"));

    // The set holds the POIs of the one file, no more, no fewer: each OV2 POI
    // record is a type byte 2.
    const test::ShellRun whole = Shell(dir.path(), "$TOOL --format asc '" + kExample + "' | wc -l");
    std::size_t pois = 0;
    for (const QString& type : types) {
        // tail drops the unicsv header, which leaves one line per POI. If gpsbabel fails, wc still
        // prints 0 and the sum falls short of the whole.
        const test::ShellRun read = Shell(
            dir.path(), "gpsbabel -i tomtom -f 'set/" + type + ".ov2' -o unicsv -F - | tail -n +2 | wc -l");
        pois += std::stoul(read.out);
    }
    EXPECT_EQ(pois, std::stoul(whole.out));
}

TEST_F(SplitTest, GpiFilesHoldTheirIconsAndAlerts) {
    // The first command is expected to fail: the ";" drops its status and 2>&1 puts its message in
    // run.out. run.status is therefore that of the second run, into the folder made in between.
    const test::ShellRun run = Shell(
        dir.path(), "$TOOL --split type --format gpi --alert 300 -o new/folder/ '" + kExample +
                        "' 2>&1; mkdir -p new && $TOOL --split type --format gpi --alert 300 -o new/ '" +
                        kExample + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    // A missing folder is made, but not a missing folder's folder.
    EXPECT_NE(run.out.find("Ordner new/folder/ kann nicht erstellt werden"), std::string::npos) << run.out;
    const QStringList files = Files("new");
    EXPECT_EQ(files.size(), 7);  // the example's six types and its solved mystery
    for (const QString& file : files) {
        EXPECT_TRUE(file.endsWith(".gpi")) << file.toStdString();
        // tr removes the CRs, which would otherwise stand after the 300 that each line must end
        // with.
        const test::ShellRun read = Shell(dir.path(), "gpsbabel -i garmin_gpi -f 'new/" + file +
                                                          "' -o unicsv -F - | tr -d '\\r' | tail -n +2");
        EXPECT_EQ(read.status, 0);
        EXPECT_FALSE(read.out.empty());
        // Every POI with its alert distance.
        for (const QString& line : QString::fromStdString(read.out).split('\n', Qt::SkipEmptyParts)) {
            EXPECT_TRUE(line.endsWith(",300")) << line.toStdString();
        }
    }
    // The same run gives the same bytes.
    const std::string before = Bytes("new/Traditional Cache.gpi");
    // This run writes over the set already there, so bytes added to the old file would show as
    // well.
    ASSERT_EQ(
        Shell(dir.path(), "$TOOL --split type --format gpi --alert 300 -o new/ '" + kExample + "'").status,
        0);
    EXPECT_EQ(Bytes("new/Traditional Cache.gpi"), before);
}

TEST_F(SplitTest, ASetNeedsAFolder) {
    const struct {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"--split type", "--split verlangt --output DIR/ (einen Ordner, mit Schr\u00e4gstrich)"},
        {"--split type -o set", "--split verlangt --output DIR/ (einen Ordner, mit Schr\u00e4gstrich)"},
        {"--split type -o -", "--split verlangt --output DIR/ (einen Ordner, mit Schr\u00e4gstrich)"},
        {"--split size -o set/", "unbekannte Aufteilung 'size' (type)"},
        {"--split type --append -o set/", "--append und --split gehen nicht zusammen"},
    };
    for (const auto& c : cases) {
        // The arguments are pasted in unquoted so that bash splits them into words; only the
        // example's path is quoted.
        const test::ShellRun run = Shell(dir.path(), QString("$TOOL ") + c.arguments + " '" + kExample + "'");
        EXPECT_EQ(run.status, 2) << c.arguments;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.arguments << ": " << run.err;
    }
    // The example lies outside dir, so a file here could only come from a refused run, such as one
    // named "set" from "-o set".
    EXPECT_TRUE(Files(".").isEmpty());
}

}  // namespace
}  // namespace velkor
