// velkor-convert judges the texts of its settings as the window's and the
// page's boxes do (tests/data/setting_texts.tsv), and refuses a half place
// before it reads anything.
#include <gtest/gtest.h>
#include <QProcess>

#include <string>

#include "tests/setting_texts.h"

namespace {

struct ToolRun {
    int status = -1;
    std::string err;
};

// A run over an empty standard input with these settings.
ToolRun Convert(const QStringList& settings) {
    QProcess process;
    process.start(VELKOR_CONVERT, QStringList{"-q", "--name", "GC_x.db"} + settings + QStringList{"-"});
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardError().toStdString()};
}

// The options that give a setting this text.
QStringList Options(const velkor::test::SettingText& row) {
    const QString text = QString::fromStdString(row.text);
    if (row.setting == "within") return {"--near", "48,7", "--within", text};
    if (row.setting == "near-lat") return {"--near", text + ",7"};
    if (row.setting == "near-lon") return {"--near", "48," + text};
    if (row.setting == "nearest") return {"--near", "48,7", "--nearest", text};
    return {QString::fromStdString("--" + row.setting), text};
}

TEST(SettingTextsTest, EveryTextIsAcceptedOrRefusedInTheWindowsWords) {
    const auto rows = velkor::test::SettingTexts(VELKOR_TEST_DATA);
    ASSERT_FALSE(rows.empty());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.setting + " '" + row.text + "'");
        const ToolRun run = Convert(Options(row));
        if (row.refusal.empty()) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.err,
                      "velkor-convert: " + row.refusal + "\nMehr dazu mit 'velkor-convert --help'.\n");
        }
    }
}

TEST(SettingTextsTest, APlaceGivenHalfIsRefusedAsIncomplete) {
    const std::string refused =
        "velkor-convert: Der Ort ist unvollst\u00e4ndig: Breite und L\u00e4nge angeben\n"
        "Mehr dazu mit 'velkor-convert --help'.\n";
    for (const char* place : {"48.1,", ",7.5", ","}) {
        const ToolRun run = Convert({"--near", place});
        EXPECT_EQ(run.status, 2) << place;
        EXPECT_EQ(run.err, refused) << place;
    }
    EXPECT_EQ(Convert({"--near", "48.1,7.5"}).status, 0);
}

}  // namespace
