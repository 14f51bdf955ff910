#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QProcess>
#include <QProgressDialog>
#include <QSettings>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QUrl>
#include <csignal>
#include <fstream>
#include <iterator>

#include "conversion/line_text.h"
#include "conversion/record_fields.h"
#include "io/io_error.h"
#include "tests/input/zip_builder.h"
#include "tests/ui/window_fixture.h"
#include "ui/file_drop.h"
#include "ui/number_edit.h"
#include "ui/text_pane.h"
#include "ui/work_progress.h"

namespace velkor::test {
namespace {

std::string ReadBytes(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const QString& path, const std::string& bytes) {
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}

// What a file dialog showed when it opened.
struct SeenDialog {
    QStringList filters;
    QString selectedFilter, defaultSuffix, initialFile;
    bool confirmsOverwrite = false;
};

class CommandsTest : public WindowTest {
protected:
    // Answers the next file dialog by choosing path (and a filter entry, when given).
    std::shared_ptr<ModalAnswer> ChooseFile(const QString& path, std::shared_ptr<SeenDialog> seen = nullptr,
                                            const QString& filter = {}, bool confirmOverwrite = false) {
        return ModalAnswer::Next<QFileDialog>([=](QFileDialog& dialog) {
            if (seen) {
                seen->filters = dialog.nameFilters();
                seen->selectedFilter = dialog.selectedNameFilter();
                seen->defaultSuffix = dialog.defaultSuffix();
                seen->initialFile = dialog.selectedFiles().value(0);
                seen->confirmsOverwrite = !dialog.testOption(QFileDialog::DontConfirmOverwrite);
            }
            if (!filter.isEmpty()) dialog.selectNameFilter(filter);
            // Typed into the name box, as a user would.
            auto* nameBox = dialog.findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(nameBox, nullptr);
            dialog.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
            nameBox->setFocus();
            nameBox->setText(path);
            if (confirmOverwrite) {
                ModalAnswer::Next<QMessageBox>(
                    [](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); });
            }
            static_cast<QDialog&>(dialog).accept();  // as the OK button does
        });
    }
    std::shared_ptr<ModalAnswer> CancelFileDialog() {
        return ModalAnswer::Next<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
    }
    std::string Input() { return std::string(TextPane(*InputPane()).WholeText()); }
    std::string Output() { return std::string(TextPane(*OutputPane()).WholeText()); }
    QString Figures() {
        return RecordsFigure()->text() + " " + SizeFigure()->text() + " " + ErrorsFigure()->text();
    }
    QString Sample(const char* name) {
        const QString path = dir.filePath(name);
        QFile::copy(QString(VELKOR_TEST_DATA) + "/" + name, path);
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(CommandsTest, ReadLoadsTheFileAndTheDialogRemembersItsChoice) {
    const QString path = dir.filePath("GC_breaks.db");
    WriteBytes(path, "A\nB\rC\r\nD");
    auto seen = std::make_shared<SeenDialog>();
    auto answer = ChooseFile(path, seen, "GeoCache Database (GC*.db)");
    ReadButton()->click();
    ASSERT_TRUE(answer->Finished());
    EXPECT_EQ(seen->filters,
              QStringList({"GeoCache Database (GC*.db)", "NaviCache Databease (NC*.db)",
                           "All Cache Databases (*.db)", "GPX Files (*.gpx *.zip)", "All files (*)"}));
    EXPECT_EQ(seen->selectedFilter, "All Cache Databases (*.db)");
    EXPECT_EQ(seen->defaultSuffix, "db");
    EXPECT_EQ(Input(), "A\r\nB\r\nC\r\nD");
    EXPECT_EQ(form->OpenDialogState().fileName, path);
    EXPECT_EQ(form->OpenDialogState().filterIndex, 1);
    EXPECT_EQ(Output(), "");
    EXPECT_EQ(Figures(), "0 0 0");

    // The next dialog opens with the remembered path and entry; Cancel keeps them.
    answer = ModalAnswer::Next<QFileDialog>([seen](QFileDialog& dialog) {
        seen->initialFile = dialog.selectedFiles().value(0);
        seen->selectedFilter = dialog.selectedNameFilter();
        dialog.reject();
    });
    ReadButton()->click();
    ASSERT_TRUE(answer->Finished());
    EXPECT_EQ(seen->initialFile, path);
    EXPECT_EQ(seen->selectedFilter, "GeoCache Database (GC*.db)");
    EXPECT_EQ(form->OpenDialogState().fileName, path);
    EXPECT_EQ(Input(), "A\r\nB\r\nC\r\nD");

    // A name typed without an extension gets ".db".
    WriteBytes(dir.filePath("NC_plain.db"), "x");
    answer = ChooseFile(dir.filePath("NC_plain"));
    ReadButton()->click();
    ASSERT_TRUE(answer->Finished());
    EXPECT_EQ(form->OpenDialogState().fileName, dir.filePath("NC_plain.db"));
    EXPECT_EQ(Input(), "x");
}

TEST_F(CommandsTest, ReadFailureNamesTheFullPathAndKeepsThePane) {
    const QString good = Sample("GC_sample.db");
    auto answer = ChooseFile(good);
    ReadButton()->click();
    ASSERT_TRUE(answer->Finished());
    const std::string loaded = Input();

    const QString missing = dir.filePath("NC_missing.db");
    auto shown = std::make_shared<ShownError>();
    answer = ChooseFile(missing);
    auto box = ExpectErrorBox(shown);
    ReadButton()->click();
    ASSERT_TRUE(answer->Finished());
    ASSERT_TRUE(box->Finished());
    EXPECT_EQ(shown->text, "Datei " + missing + QString::fromUtf8(" kann nicht ge\u00f6ffnet werden."));
    EXPECT_EQ(shown->title, "Velkor");
    EXPECT_EQ(Input(), loaded);
    EXPECT_EQ(form->OpenDialogState().fileName, missing);  // remembered all the same

    // The old text now runs with the new name's dialect: NC words only.
    AppendButton()->click();
    EXPECT_EQ(Output(), "");
    EXPECT_EQ(Figures(), "0 0 2");
}

// A file that Read or Append refuses shows one line in German in the
// error box: what the readers refuse is said by the readers, the window
// adds nothing but the full stop.
TEST_F(CommandsTest, ARefusedFileShowsOneLineInGerman) {
    const QString cutZip = dir.filePath("pq.zip"), cutGpx = dir.filePath("cut.gpx");
    WriteBytes(cutZip, std::string("PK\x03\x04", 4) + std::string(40, 'x'));
    WriteBytes(cutGpx, "<gpx><wpt lat='1' lon='2'>");
    const struct {
        QString path;
        bool append;  // refused at Append, not at Read
        QString line;
    } cases[] = {
        {dir.filePath("GC_gone.db"), false,
         "Datei " + dir.filePath("GC_gone.db") + QString::fromUtf8(" kann nicht ge\u00f6ffnet werden.")},
        {cutZip, false, "Datei " + cutZip + " ist kein lesbares ZIP-Archiv."},
        {cutGpx, true,
         "Datei " + cutGpx +
             QString::fromUtf8(
                 " ist keine g\u00fcltige GPX-Datei (Zeile 1, Spalte 27: kein Element gefunden)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        auto answer = ChooseFile(c.path);
        auto shown = std::make_shared<ShownError>();
        auto box = ExpectErrorBox(shown);
        ReadButton()->click();
        ASSERT_TRUE(answer->Finished());
        if (c.append) AppendButton()->click();
        ASSERT_TRUE(box->Finished());
        EXPECT_EQ(shown->text, c.line);
    }
}

TEST_F(CommandsTest, AppendBeforeAnyReadMakesNothing) {
    TextPane(*InputPane()).ReplaceText("1,T,o,1,1,49,8,Multi,Large,W\r\n");
    AppendButton()->click();
    EXPECT_EQ(Output(), "");
    EXPECT_EQ(Figures(), "0 0 0");
}

TEST_F(CommandsTest, AppendFollowsThePanesBreakRuleAndCountsTheWholePane) {
    form->OpenDialogState().fileName = "/data/GC_west.db";
    TextPane(*InputPane())
        .ReplaceText("1,Thirty,o,1,1,49,8,Multi,Large,W1\r\n2,Thirty,o,1,1,49,8,Multi,Large,W2\r\nbad\r\n");
    MaxCharsBox()->setText("0");
    AddWaypointIdBox()->setChecked(false);
    AddCacheSizeBox()->setChecked(false);
    AppendButton()->click();
    EXPECT_EQ(Output(), "8.0000000,49.0000000,\"Mult;\"\r\n8.0000000,49.0000000,\"Mult;\"\r\n");
    EXPECT_EQ(Figures(), "2 60 1");

    // Text typed without a final break: lines go after a break, and none follows.
    TextPane(*OutputPane()).ReplaceText("X");
    AppendButton()->click();
    EXPECT_EQ(Output(), "X\r\n8.0000000,49.0000000,\"Mult;\"\r\n8.0000000,49.0000000,\"Mult;\"");
    EXPECT_EQ(Figures(), "3 61 1");

    // An empty input pane changes nothing but the figures.
    TextPane(*InputPane()).ReplaceText("");
    AppendButton()->click();
    EXPECT_EQ(Figures(), "3 61 0");
}

TEST_F(CommandsTest, WriteSavesThePaneByteForByte) {
    auto seen = std::make_shared<SeenDialog>();
    const QString path = dir.filePath("out.asc");
    TextPane(*OutputPane()).ReplaceText("a,b,\"\xFC\"\r\nno break");
    auto answer = ChooseFile(path, seen);
    WriteButton()->click();
    ASSERT_TRUE(answer->Finished());
    EXPECT_EQ(
        seen->filters,
        (QStringList{
            "POI Warner File (*.asc)", "TomTom OV2 (*.ov2)", "Garmin GPX (*.gpx)", "Garmin CSV (*.csv)",
            "Garmin GPI (*.gpi)", "POI Warner File, one file per cache type (*.asc)",
            "TomTom OV2, one file per cache type (*.ov2)", "Garmin GPX, one file per cache type (*.gpx)",
            "Garmin CSV, one file per cache type (*.csv)", "Garmin GPI, one file per cache type (*.gpi)"}));
    EXPECT_EQ(seen->selectedFilter, "POI Warner File (*.asc)");
    EXPECT_EQ(QFileInfo(seen->initialFile).fileName(),
              QString::fromUtf8("D\u00b0Freizeit\u00b0Geocaching.asc"));
    EXPECT_EQ(seen->defaultSuffix, "");
    EXPECT_TRUE(seen->confirmsOverwrite);
    EXPECT_EQ(ReadBytes(path), "a,b,\"\xFC\"\r\nno break");
    EXPECT_EQ(form->SaveDialogState().fileName, path);

    // Over the existing file, after the confirmation; an empty pane gives 0 bytes.
    TextPane(*OutputPane()).ReplaceText("");
    answer = ChooseFile(path, nullptr, {}, true);
    WriteButton()->click();
    ASSERT_TRUE(answer->Finished());
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(ReadBytes(path), "");

    // A name without extension is used as typed; Cancel writes nothing.
    answer = ChooseFile(dir.filePath("plain"));
    WriteButton()->click();
    ASSERT_TRUE(answer->Finished());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("plain")));
    answer = CancelFileDialog();
    WriteButton()->click();
    ASSERT_TRUE(answer->Finished());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

TEST_F(CommandsTest, WriteFailuresLeaveTheOldFile) {
    // A folder that cannot be written; root drops its rights for the while.
    QDir(dir.path()).mkdir("locked");
    QFile::setPermissions(dir.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner);
    const QString bad = dir.filePath("locked/out.asc");
    auto shown = std::make_shared<ShownError>();
    auto answer = ChooseFile(bad);
    auto box = ExpectErrorBox(shown);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(seteuid(65534), 0);
    }
    WriteButton()->click();
    if (root) {
        ASSERT_EQ(seteuid(0), 0);
    }
    ASSERT_TRUE(box->Finished());
    EXPECT_EQ(shown->text, "Datei " + bad + " kann nicht erstellt werden.");

    // A full disk, made by a file size limit that the write runs into.
    const QString path = dir.filePath("full.asc");
    WriteBytes(path, "OLD");
    for (int i = 0; i < 200; ++i) TextPane(*OutputPane()).AppendLine("8.0000000,49.0000000,\"some comment\"");
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &small);
    answer = ChooseFile(path, nullptr, {}, true);
    box = ExpectErrorBox(shown);
    WriteButton()->click();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(answer->Finished());
    ASSERT_TRUE(box->Finished()) << ReadBytes(path).size();
    EXPECT_EQ(shown->text, "Stream-Write-Fehler.");
    EXPECT_EQ(ReadBytes(path), "OLD");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"full.asc"});  // no partial file

    // A device is written into, never replaced by a file; its failure shows.
    answer = ChooseFile("/dev/full", nullptr, {}, true);
    box = ExpectErrorBox(shown);
    WriteButton()->click();
    EXPECT_TRUE(answer->Finished());
    ASSERT_TRUE(box->Finished());
    EXPECT_EQ(shown->text, "Stream-Write-Fehler.");
    EXPECT_FALSE(QFileInfo("/dev/full").isFile());
}

// The window keeps what it remembers only while it runs: the file dialogs'
// history goes to no settings file in the user's home.
TEST_F(CommandsTest, ReadAndWriteLeaveNoFileInTheHomeFolder) {
    const QString home = qEnvironmentVariable("HOME");
    ASSERT_TRUE(home.startsWith(QDir::tempPath())) << "the tests run with a scratch HOME";
    auto answer = ChooseFile(Sample("GC_sample.db"));
    ReadButton()->click();
    ASSERT_TRUE(answer->Finished());
    answer = ChooseFile(dir.filePath("out.asc"));
    WriteButton()->click();
    ASSERT_TRUE(answer->Finished());
    EXPECT_TRUE(QFile::exists(dir.filePath("out.asc")));
    QApplication::processEvents();
    const QStringList left = QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
}

// Write in each format gives velkor-convert's bytes for the same caches:
// the categories of a GPX file's caches and of an export's, after two
// Appends; the type list chooses, or the name's suffix under the design's
// own entry.
TEST_F(CommandsTest, WriteInEveryFormatGivesTheBatchConvertersBytes) {
    const QString examples = QDir::cleanPath(QString(VELKOR_TEST_DATA) + "/../../examples");
    const QString gpx = examples + "/GC_schwarzwald.gpx", db = examples + "/GC_schwarzwald.db";
    for (const QString& file : {gpx, db}) {
        form->OpenFromOutside(QFile::encodeName(file).toStdString());
        AppendButton()->click();
    }
    const struct {
        const char *format, *name, *filter;
    } cases[] = {
        {"ov2", "pois.ov2", "TomTom OV2 (*.ov2)"},       {"gpx", "pois.gpx", "Garmin GPX (*.gpx)"},
        {"csv", "pois.csv", "Garmin CSV (*.csv)"},       {"gpi", "pois.gpi", "Garmin GPI (*.gpi)"},
        {"ov2", "typed.ov2", "POI Warner File (*.asc)"},  // the suffix asks
        {"csv", "listed", "Garmin CSV (*.csv)"},          // the list asks
        {"asc", "pois.asc", "POI Warner File (*.asc)"},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(c.name);
        auto answer = ChooseFile(path, nullptr, c.filter);
        WriteButton()->click();
        ASSERT_TRUE(answer->Finished());
        QProcess convert;
        convert.start(VELKOR_CONVERT, {"-q", "--format", c.format, gpx, db});
        ASSERT_TRUE(convert.waitForFinished(60000));
        const std::string expected = convert.readAllStandardOutput().toStdString();
        EXPECT_GT(expected.size(), 1000u);
        EXPECT_EQ(ReadBytes(path), expected) << c.name;
    }
    EXPECT_NE(ReadBytes(dir.filePath("pois.gpx")).find("<gpxx:Category>Traditional Cache</gpxx:Category>"),
              std::string::npos);
}

// Several files chosen at once keep their lines' categories as one file does.
TEST_F(CommandsTest, WriteInAFormatAfterSeveralFilesGivesTheBatchConvertersBytes) {
    const QString examples = QDir::cleanPath(QString(VELKOR_TEST_DATA) + "/../../examples");
    for (const char* name : {"GC_schwarzwald.gpx", "GC_schwarzwald.db"})
        QFile::copy(examples + "/" + name, dir.filePath(name));
    // The dialog then opens in the files' folder.
    form->OpenFromOutside(QFile::encodeName(dir.filePath("GC_schwarzwald.db")).toStdString());
    auto answer = ModalAnswer::Next<QFileDialog>([](QFileDialog& dialog) {
        dialog.selectNameFilter("All files (*)");
        auto* list = dialog.findChild<QListView*>("listView");
        EXPECT_TRUE(QTest::qWaitFor([list] { return list->model()->rowCount(list->rootIndex()) >= 2; }));
        list->clearSelection();
        dialog.findChild<QLineEdit*>("fileNameEdit")->setText("\"GC_schwarzwald.gpx\" \"GC_schwarzwald.db\"");
        static_cast<QDialog&>(dialog).accept();
    });
    ReadButton()->click();
    ASSERT_TRUE(answer->Finished());
    AppendButton()->click();
    answer = ChooseFile(dir.filePath("both.gpx"), nullptr, "Garmin GPX (*.gpx)");
    WriteButton()->click();
    ASSERT_TRUE(answer->Finished());
    QProcess convert;
    convert.start(VELKOR_CONVERT, {"-q", "--format", "gpx", dir.filePath("GC_schwarzwald.gpx"),
                                   dir.filePath("GC_schwarzwald.db")});
    ASSERT_TRUE(convert.waitForFinished(60000));
    const std::string expected = convert.readAllStandardOutput().toStdString();
    EXPECT_NE(expected.find("<gpxx:Category>Solved Mystery</gpxx:Category>"), std::string::npos);
    EXPECT_EQ(ReadBytes(dir.filePath("both.gpx")), expected);
}

// A cache's own waypoints, held until the file was read, keep their
// categories too (a parking place its own).
TEST_F(CommandsTest, WriteInAFormatKeepsTheCategoriesOfACachesOwnWaypoints) {
    auto answer = ModalAnswer::Next<QDialog>(
        [](QDialog& dialog) {
            for (auto* box : dialog.findChildren<QCheckBox*>()) box->setChecked(false);
            dialog.findChild<QCheckBox*>("WithParkingBox")->setChecked(true);
            dialog.accept();
        },
        "GpxFactsDialog");
    Control<QPushButton>("GpxFactsButton")->click();
    ASSERT_TRUE(answer->Finished());
    const QString zip = QString(VELKOR_TEST_DATA) + "/gpx/parking_pocket_query.zip";
    form->OpenFromOutside(QFile::encodeName(zip).toStdString());
    AppendButton()->click();
    answer = ChooseFile(dir.filePath("parking.gpx"), nullptr, "Garmin GPX (*.gpx)");
    WriteButton()->click();
    ASSERT_TRUE(answer->Finished());
    QProcess convert;
    convert.start(VELKOR_CONVERT, {"-q", "--format", "gpx", "--with", "parking", zip});
    ASSERT_TRUE(convert.waitForFinished(60000));
    const std::string expected = convert.readAllStandardOutput().toStdString();
    EXPECT_NE(expected.find("<gpxx:Category>Parking Area</gpxx:Category>"), std::string::npos);
    EXPECT_EQ(ReadBytes(dir.filePath("parking.gpx")), expected);
}

// Write as a set: one file per cache type (with its icon beside it, but
// for GPI) in the folder chosen, velkor-convert --split's files byte for byte.
TEST_F(CommandsTest, WriteAsASetGivesTheBatchConvertersFiles) {
    // Two files whose equal lines carry different types (the GPX file knows
    // a mystery is solved): each line keeps its own.
    const QString examples = QDir::cleanPath(QString(VELKOR_TEST_DATA) + "/../../examples");
    const QString gpx = examples + "/GC_schwarzwald.gpx", db = examples + "/GC_schwarzwald.db";
    for (const QString& file : {gpx, db}) {
        form->OpenFromOutside(QFile::encodeName(file).toStdString());
        AppendButton()->click();
    }
    for (const char* format : {"gpi", "ov2"}) {
        const QString window = dir.filePath(QString("window-") + format);
        ASSERT_TRUE(QDir().mkdir(window));
        const QString filter = QString(format == std::string("gpi") ? "Garmin GPI" : "TomTom OV2") +
                               ", one file per cache type (*." + format + ")";
        auto answer = ChooseFile(window, nullptr, filter);
        WriteButton()->click();
        ASSERT_TRUE(answer->Finished());
        const QString batch = dir.filePath(QString("batch-") + format) + "/";
        QProcess convert;
        convert.start(VELKOR_CONVERT, {"-q", "--split", "type", "--format", format, "-o", batch, gpx, db});
        ASSERT_TRUE(convert.waitForFinished(60000));
        ASSERT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();
        const QStringList files = QDir(batch).entryList(QDir::Files, QDir::Name);
        EXPECT_EQ(QDir(window).entryList(QDir::Files, QDir::Name), files);
        // The example's six types and its solved mystery.
        EXPECT_EQ(files.size(), format == std::string("gpi") ? 7 : 14) << files.join(',').toStdString();
        for (const QString& name : files) {
            EXPECT_EQ(ReadBytes(window + "/" + name), ReadBytes(batch + name)) << name.toStdString();
        }
    }
}

// An output edited by hand: a line the window did not make has no
// category; one that is no POI line, or a name POI Loader would misread,
// is said in the error box and nothing is written.
TEST_F(CommandsTest, WriteInAFormatReadsAnEditedOutput) {
    form->OpenFromOutside(QFile::encodeName(Sample("GC_sample.db")).toStdString());
    AppendButton()->click();
    const std::string made = Output();
    TextPane(*OutputPane()).AppendLine("-8.1234550,-48.1234500,\"typed @50\"");
    auto answer = ChooseFile(dir.filePath("edited.gpx"), nullptr, "Garmin GPX (*.gpx)");
    WriteButton()->click();
    ASSERT_TRUE(answer->Finished());
    const std::string file = ReadBytes(dir.filePath("edited.gpx"));
    EXPECT_NE(file.find("<wpt lat=\"-48.1234500\" lon=\"-8.1234550\"><name>typed (at)50</name></wpt>"),
              std::string::npos)
        << file;
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 3 + std::count(made.begin(), made.end(), '\n') + 1);

    const struct {
        const char *name, *filter;
        QString message;
    } refused[] = {
        {"Blitzer30.gpx", "Garmin GPX (*.gpx)", "Der Dateiname 'Blitzer30' enth\u00e4lt Ziffern"},
        {"bad.ov2", "TomTom OV2 (*.ov2)", "Zeile 8: keine POI-Zeile (L\u00e4nge,Breite,\"Kommentar\")"},
    };
    TextPane(*OutputPane()).AppendLine("free text");
    for (const auto& c : refused) {
        auto shown = std::make_shared<ShownError>();
        answer = ChooseFile(dir.filePath(c.name), nullptr, c.filter);
        auto box = ExpectErrorBox(shown);
        WriteButton()->click();
        ASSERT_TRUE(answer->Finished());
        ASSERT_TRUE(box->Finished());
        EXPECT_TRUE(shown->text.startsWith(c.message)) << shown->text.toStdString();
        EXPECT_FALSE(QFile::exists(dir.filePath(c.name)));
    }
}

TEST_F(CommandsTest, ReadAppendAppendWriteEndToEnd) {
    const QString input = Sample("GC_sample.db");
    auto answer = ChooseFile(input);
    ReadButton()->click();
    ASSERT_TRUE(answer->Finished());
    AppendButton()->click();
    AppendButton()->click();
    const QString output = dir.filePath("GC_sample.asc");
    answer = ChooseFile(output);
    WriteButton()->click();
    ASSERT_TRUE(answer->Finished());

    const std::string once = ReadBytes(QString(VELKOR_TEST_DATA) + "/GC_sample.db.asc");
    EXPECT_EQ(ReadBytes(output), once + once);
    EXPECT_EQ(Figures(), QString("12 %1 2").arg(2 * once.size()));
}

}  // namespace
}  // namespace velkor::test

namespace velkor::test {
namespace {

// A file named from outside (velkor FILE, "Open with" in a file manager) is
// read as Read reads it, and remembered as Read's choice.
TEST_F(CommandsTest, AFileFromOutsideIsReadAsReadReadsIt) {
    const QString path = Sample("GC_sample.db");
    form->OpenFromOutside(QFile::encodeName(path).toStdString());
    EXPECT_EQ(Input(), NormalizeLineBreaks(ReadBytes(path)));
    EXPECT_EQ(form->OpenDialogState().fileName, path);
    AppendButton()->click();  // its name chose the dialect
    EXPECT_FALSE(Output().empty());

    auto seen = std::make_shared<SeenDialog>();
    auto answer = ModalAnswer::Next<QFileDialog>([seen](QFileDialog& dialog) {
        seen->initialFile = dialog.selectedFiles().value(0);
        dialog.reject();
    });
    ReadButton()->click();
    ASSERT_TRUE(answer->Finished());
    EXPECT_EQ(seen->initialFile, path);  // the dialog starts at that file

    const QString missing = dir.filePath("GC_missing.db");
    auto shown = std::make_shared<ShownError>();
    auto box = ExpectErrorBox(shown);
    form->OpenFromOutside(QFile::encodeName(missing).toStdString());
    ASSERT_TRUE(box->Finished());
    EXPECT_EQ(shown->text, "Datei " + missing + QString::fromUtf8(" kann nicht ge\u00f6ffnet werden."));
    EXPECT_EQ(form->OpenDialogState().fileName, missing);
}

// GPX and pocket queries are read by their content and shown as an editor
// shows UTF-8; Append converts them as the export of the same caches.
TEST_F(CommandsTest, GpxAndPocketQueriesConvertAsTheExportOfTheirCaches) {
    const QString examples = QDir::cleanPath(QString(VELKOR_TEST_DATA) + "/../../examples") + "/";
    form->OpenFromOutside(QFile::encodeName(examples + "GC_schwarzwald.db").toStdString());
    EXPECT_FALSE(InputPane()->isUtf8());
    AppendButton()->click();
    const std::string fromExport = Output();
    const QString figures = Figures();
    ASSERT_EQ(figures, "39 2403 1");

    for (const char* name : {"GC_schwarzwald.gpx", "pocket_query.zip"}) {
        SCOPED_TRACE(name);
        TextPane(*OutputPane()).ReplaceText("");
        form->OpenFromOutside(QFile::encodeName(examples + name).toStdString());
        EXPECT_TRUE(InputPane()->isUtf8());
        EXPECT_NE(Input().find("Schwarzwald H\xC3\xBCtte Burg"), std::string::npos);
        AppendButton()->click();
        EXPECT_EQ(Output(), fromExport);
        EXPECT_EQ(Figures(), figures);
    }

    // GPX that is refused converts nothing: the output pane stays as it was.
    TextPane(*InputPane()).ReplaceText(Input().substr(0, 3000));
    auto shown = std::make_shared<ShownError>();
    auto box = ExpectErrorBox(shown);
    AppendButton()->click();
    ASSERT_TRUE(box->Finished());
    // The file of the archive that is cut short is named.
    EXPECT_TRUE(shown->text.startsWith(
        "Datei " + examples + "pocket_query.zip/24681357.gpx ist keine g\u00fcltige GPX-Datei (Zeile "))
        << shown->text.toStdString();
    EXPECT_EQ(Output(), fromExport);

    // An archive that gives no GPX keeps the input pane.
    const std::string input = Input();
    box = ExpectErrorBox(shown);
    form->OpenFromOutside(QFile::encodeName(QString(VELKOR_TEST_DATA) + "/gpx/no_gpx.zip").toStdString());
    ASSERT_TRUE(box->Finished());
    EXPECT_TRUE(shown->text.endsWith("no_gpx.zip enth\u00e4lt keine GPX-Datei."))
        << shown->text.toStdString();
    EXPECT_EQ(Input(), input);
}

// Two overlapping pocket queries, Appended one after the other with every
// setting of the switches that choose caches, give what velkor-convert gives
// for both files in one run.
TEST_F(CommandsTest, ChoosingCachesGivesTheBatchConvertersBytes) {
    const QString a = QString(VELKOR_TEST_DATA) + "/gpx/choosing_a.gpx";
    const QString b = QString(VELKOR_TEST_DATA) + "/gpx/choosing_b.gpx";
    const struct {
        const char* name;
        const char* option;
    } switches[] = {{"OtherTypesBox", "--types=all"},
                    {"SkipArchivedBox", "--skip=archived"},
                    {"SkipDisabledBox", "--skip=disabled"},
                    {"SkipFoundBox", "--skip=found"},
                    {"EachCacheOnceBox", "--unique"}};
    for (int combination = 0; combination < 32; ++combination) {
        QStringList options = {"-q"};
        QStringList skipped;
        for (int i = 0; i < 5; ++i) {
            const bool on = (combination >> i) & 1;
            Control<QCheckBox>(switches[i].name)->setChecked(on);
            if (!on) continue;
            const QString option = switches[i].option;
            if (option.startsWith("--skip=")) {
                skipped << option.mid(7);
            } else {
                options << option;
            }
        }
        if (!skipped.isEmpty()) options << "--skip" << skipped.join(',');
        SCOPED_TRACE(options.join(' ').toStdString());
        TextPane(*OutputPane()).ReplaceText("");  // a new output knows no cache
        for (const QString& file : {a, b}) {
            form->OpenFromOutside(QFile::encodeName(file).toStdString());
            AppendButton()->click();
        }
        QProcess convert;
        convert.start(VELKOR_CONVERT, options + QStringList{a, b});
        ASSERT_TRUE(convert.waitForFinished(60000));
        EXPECT_EQ(Output(), convert.readAllStandardOutput().toStdString());
    }
}

// Several files chosen in Read at once are one Append, as velkor-convert's
// run over them: each converts with its own name's dialect and its failures
// named by their file; a refused one among them converts none, and the
// caches of the files before it are not known afterwards.
TEST_F(CommandsTest, SeveralFilesAreOneAppendThatARefusedFileRefusesWhole) {
    const QString examples = QDir::cleanPath(QString(VELKOR_TEST_DATA) + "/../../examples");
    const QString sample = Sample("GC_sample.db");
    for (const char* name : {"choosing_a.gpx", "choosing_b.gpx", "truncated.gpx"})
        QFile::copy(QString(VELKOR_TEST_DATA) + "/gpx/" + name, dir.filePath(name));
    QFile::copy(examples + "/pocket_query.zip", dir.filePath("pocket_query.zip"));
    const auto choose = [this](const QStringList& names) {
        auto answer = ModalAnswer::Next<QFileDialog>([names](QFileDialog& dialog) {
            // As a user picks them in the list once it shows the folder's
            // files; the name box then quotes each.
            dialog.selectNameFilter("All files (*)");
            auto* list = dialog.findChild<QListView*>("listView");
            ASSERT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
            EXPECT_TRUE(QTest::qWaitFor([list] { return list->model()->rowCount(list->rootIndex()) >= 5; }));
            list->clearSelection();
            dialog.findChild<QLineEdit*>("fileNameEdit")->setText("\"" + names.join("\" \"") + "\"");
            static_cast<QDialog&>(dialog).accept();
        });
        ReadButton()->click();
        EXPECT_TRUE(answer->Finished());
    };
    const QString a = dir.filePath("choosing_a.gpx"), b = dir.filePath("choosing_b.gpx");
    const QString bad = dir.filePath("truncated.gpx"), archive = dir.filePath("pocket_query.zip");
    Control<QCheckBox>("EachCacheOnceBox")->setChecked(true);
    form->OpenFromOutside(QFile::encodeName(sample).toStdString());
    AppendButton()->click();
    const std::string kept = Output();
    const QString figures = Figures();

    choose({"choosing_a.gpx", "truncated.gpx", "choosing_b.gpx"});
    EXPECT_EQ(Input(), (a + "\r\n" + bad + "\r\n" + b).toStdString());
    EXPECT_TRUE(InputPane()->isReadOnly());
    EXPECT_EQ(form->OpenDialogState().fileName, a);
    auto shown = std::make_shared<ShownError>();
    auto box = ExpectErrorBox(shown);
    AppendButton()->click();
    ASSERT_TRUE(box->Finished());
    EXPECT_TRUE(shown->text.startsWith("Datei " + bad + " ist keine g\u00fcltige GPX-Datei"))
        << shown->text.toStdString();
    EXPECT_EQ(Output(), kept);
    EXPECT_EQ(Figures(), figures);

    // Without the refused file: velkor-convert's bytes and failures, and
    // the first file's caches are no repeats.
    choose({"choosing_a.gpx", "pocket_query.zip", "choosing_b.gpx"});
    AppendButton()->click();
    QProcess convert;
    convert.start(VELKOR_CONVERT, {"-q", "--errors", "--unique", sample, a, archive, b});
    ASSERT_TRUE(convert.waitForFinished(60000));
    EXPECT_EQ(Output(), convert.readAllStandardOutput().toStdString());
    QString listed;
    for (std::size_t i = 0; i < form->FailedRecords().Size(); ++i) {
        const FailedRecord record = form->FailedRecords().At(i);
        listed += QString::fromUtf8(record.entry) + ":" + QString::number(record.line) + ": " +
                  QString::fromLatin1(record.message) + "\n";
    }
    const QString said = QString::fromUtf8(convert.readAllStandardError());
    ASSERT_FALSE(listed.isEmpty());
    EXPECT_TRUE(said.endsWith(listed)) << said.toStdString() << "\n" << listed.toStdString();
    EXPECT_EQ(ErrorsFigure()->text().toInt(), static_cast<int>(form->FailedRecords().Size()));

    // A file that cannot be opened is refused at Read, and the pane stays.
    const std::string names = Input();
    const QString missing = dir.filePath("NC_missing.db");
    try {
        form->LoadInputs({QFile::encodeName(a).toStdString(), QFile::encodeName(missing).toStdString()});
        ADD_FAILURE() << "read";
    } catch (const IoError& error) {
        EXPECT_EQ(std::string(error.what()), "Datei " + missing.toStdString() +
                                                 " kann nicht ge\xF6"
                                                 "ffnet werden");
    }
    EXPECT_EQ(Input(), names);

    // One file read makes the pane that file's again, to edit and Append.
    form->OpenFromOutside(QFile::encodeName(sample).toStdString());
    EXPECT_FALSE(InputPane()->isReadOnly());
    EXPECT_EQ(Input(), NormalizeLineBreaks(ReadBytes(sample)));
}

// A place, a distance and a route, in the window as in velkor-convert, for
// the export and the GPX file of the same caches.
TEST_F(CommandsTest, NearAPlaceAndAlongARouteGiveTheBatchConvertersBytes) {
    const QString examples = QDir::cleanPath(QString(VELKOR_TEST_DATA) + "/../../examples");
    const QString route = examples + "/schwarzwald_route.gpx";
    const struct {
        const char *lat, *lon, *km;
        bool along;
    } cases[] = {
        {"48.0", "7.85", "25", false}, {"48.0", "7.85", "25.757391", false},
        {"", "", "5", true},           {"48.0", "7.85", "15", true},
        {"", "", "5", false},
    };
    for (const auto& c : cases) {
        Control<NumberEdit>("NearLatitudeEdit")->setText(c.lat);
        Control<NumberEdit>("NearLongitudeEdit")->setText(c.lon);
        Control<NumberEdit>("WithinEdit")->setText(c.km);
        if (c.along) {
            form->LoadRoute(QFile::encodeName(route).toStdString());
        } else {
            form->ClearRoute();
        }
        QStringList options = {"-q"};
        if (*c.lat) options << "--near" << QString("%1,%2").arg(c.lat, c.lon);
        if (c.along) options << "--along" << route;
        if (*c.lat || c.along) options << "--within" << c.km;
        SCOPED_TRACE(options.join(' ').toStdString());
        for (const char* file : {"/GC_schwarzwald.db", "/GC_schwarzwald.gpx"}) {
            TextPane(*OutputPane()).ReplaceText("");
            form->OpenFromOutside(QFile::encodeName(examples + file).toStdString());
            AppendButton()->click();
            QProcess convert;
            convert.start(VELKOR_CONVERT, options + QStringList{examples + file});
            ASSERT_TRUE(convert.waitForFinished(60000));
            EXPECT_EQ(Output(), convert.readAllStandardOutput().toStdString()) << file;
        }
    }
    EXPECT_EQ(Control<QLabel>("AppendNote")->text(), "");

    // A file without a route is refused; the route chosen before stays.
    form->LoadRoute(QFile::encodeName(route).toStdString());
    auto shown = std::make_shared<ShownError>();
    auto box = ExpectErrorBox(shown);
    ChooseFile(QString(VELKOR_TEST_DATA) + "/gpx/choosing_a.gpx");
    Control<QPushButton>("RouteButton")->click();
    ASSERT_TRUE(box->Finished());
    EXPECT_TRUE(shown->text.endsWith("choosing_a.gpx enth\u00e4lt keine Route und keinen Track."))
        << shown->text.toStdString();
    EXPECT_EQ(Control<QLabel>("RouteLabel")->text(), "schwarzwald_route.gpx");
    Control<NumberEdit>("WithinEdit")->setText("2");
    AppendButton()->click();
    EXPECT_EQ(Control<QLabel>("AppendNote")->text(), "Ausgelassen: 37 wegen der Entfernung");
    Control<QPushButton>("NoRouteButton")->click();
    EXPECT_EQ(Control<QLabel>("RouteLabel")->text(), "no route");
}

// The nearest N and the orders: an Append gives velkor-convert's bytes, for
// the export and the GPX file of the same caches, and says what it left out.
TEST_F(CommandsTest, TheNearestInOrderGiveTheBatchConvertersBytes) {
    const QString examples = QDir::cleanPath(QString(VELKOR_TEST_DATA) + "/../../examples");
    const QString route = examples + "/schwarzwald_route.gpx";
    auto* order = Control<QComboBox>("OrderBox");
    const struct {
        const char *lat, *lon, *km, *nearest, *order;
        bool along;
        const char* leftOut;
    } cases[] = {
        {"48.0", "7.85", "25", "3", "distance", false,
         "Ausgelassen: 32 wegen der Entfernung, 4 nicht unter den n\u00e4chsten N"},
        {"48.0", "7.85", "25", "3", "input", false,
         "Ausgelassen: 32 wegen der Entfernung, 4 nicht unter den n\u00e4chsten N"},
        {"48.0", "7.85", "25", "", "distance", false, "Ausgelassen: 32 wegen der Entfernung"},
        {"48.0", "7.85", "25", "1000", "distance", false, "Ausgelassen: 32 wegen der Entfernung"},
        {"", "", "5", "2", "route", true,
         "Ausgelassen: 34 wegen der Entfernung, 3 nicht unter den n\u00e4chsten N"},
        {"", "", "5", "", "route", true, "Ausgelassen: 34 wegen der Entfernung"},
        {"48.0", "7.85", "15", "1", "route", true,
         "Ausgelassen: 37 wegen der Entfernung, 1 nicht unter den n\u00e4chsten N"},
    };
    for (const auto& c : cases) {
        Control<NumberEdit>("NearLatitudeEdit")->setText(c.lat);
        Control<NumberEdit>("NearLongitudeEdit")->setText(c.lon);
        Control<NumberEdit>("WithinEdit")->setText(c.km);
        Control<NumberEdit>("NearestEdit")->setText(c.nearest);
        order->setCurrentIndex(order->findText(c.order));
        if (c.along) {
            form->LoadRoute(QFile::encodeName(route).toStdString());
        } else {
            form->ClearRoute();
        }
        QStringList options = {"-q", "--within", c.km, "--sort", c.order};
        if (*c.lat) options << "--near" << QString("%1,%2").arg(c.lat, c.lon);
        if (c.along) options << "--along" << route;
        if (*c.nearest) options << "--nearest" << c.nearest;
        SCOPED_TRACE(options.join(' ').toStdString());
        for (const char* file : {"/GC_schwarzwald.db", "/GC_schwarzwald.gpx"}) {
            TextPane(*OutputPane()).ReplaceText("");
            form->OpenFromOutside(QFile::encodeName(examples + file).toStdString());
            AppendButton()->click();
            EXPECT_EQ(Control<QLabel>("AppendNote")->text(), c.leftOut) << file;
            QProcess convert;
            convert.start(VELKOR_CONVERT, options + QStringList{examples + file});
            ASSERT_TRUE(convert.waitForFinished(60000));
            const std::string expected = convert.readAllStandardOutput().toStdString();
            EXPECT_FALSE(expected.empty());
            EXPECT_EQ(Output(), expected) << file;
        }
    }
    // Several files at once are one choice, as in velkor-convert.
    Control<NumberEdit>("NearLatitudeEdit")->setText("48.0");
    Control<NumberEdit>("NearLongitudeEdit")->setText("7.85");
    Control<NumberEdit>("WithinEdit")->setText("25");
    Control<NumberEdit>("NearestEdit")->setText("3");
    order->setCurrentIndex(order->findText("distance"));
    form->ClearRoute();
    TextPane(*OutputPane()).ReplaceText("");
    const QString db = examples + "/GC_schwarzwald.db", gpx = examples + "/GC_schwarzwald.gpx";
    form->LoadInputs({QFile::encodeName(db).toStdString(), QFile::encodeName(gpx).toStdString()});
    AppendButton()->click();
    {
        QProcess convert;
        convert.start(VELKOR_CONVERT, {"-q", "--near", "48.0,7.85", "--within", "25", "--nearest", "3",
                                       "--sort", "distance", db, gpx});
        ASSERT_TRUE(convert.waitForFinished(60000));
        EXPECT_EQ(Output(), convert.readAllStandardOutput().toStdString());
        EXPECT_EQ(Control<QLabel>("AppendNote")->text(),
                  "Ausgelassen: 64 wegen der Entfernung, 11 nicht unter den n\u00e4chsten N");
    }
    // Each Append chooses its own; with Each cache once the second takes the
    // next nearest, as only the chosen are in the output.
    Control<NumberEdit>("NearLatitudeEdit")->setText("48.0");
    Control<NumberEdit>("NearLongitudeEdit")->setText("7.85");
    Control<NumberEdit>("WithinEdit")->setText("25");
    Control<NumberEdit>("NearestEdit")->setText("3");
    order->setCurrentIndex(order->findText("distance"));
    Control<QCheckBox>("EachCacheOnceBox")->setChecked(true);
    TextPane(*OutputPane()).ReplaceText("");
    form->OpenFromOutside(QFile::encodeName(examples + "/GC_schwarzwald.gpx").toStdString());
    AppendButton()->click();
    AppendButton()->click();
    EXPECT_EQ(Control<QLabel>("AppendNote")->text(),
              "Ausgelassen: 32 wegen der Entfernung, 3 als Wiederholung, 1 nicht unter den n\u00e4chsten N");
    QProcess convert;
    convert.start(VELKOR_CONVERT, {"-q", "--near", "48.0,7.85", "--within", "25", "--nearest", "6", "--sort",
                                   "distance", examples + "/GC_schwarzwald.gpx"});
    ASSERT_TRUE(convert.waitForFinished(60000));
    EXPECT_EQ(Output(), convert.readAllStandardOutput().toStdString());
}

TEST_F(CommandsTest, TheOutputKnowsItsCachesUntilItIsEmptied) {
    const QString a = QString(VELKOR_TEST_DATA) + "/gpx/choosing_a.gpx";
    form->OpenFromOutside(QFile::encodeName(a).toStdString());
    // Appended while the switch is off, the caches are still known later.
    AppendButton()->click();
    const std::string once = Output();
    EXPECT_EQ(Control<QLabel>("AppendNote")->text(), "Ausgelassen: 14 wegen des Typs");
    Control<QCheckBox>("EachCacheOnceBox")->setChecked(true);
    AppendButton()->click();
    // The cache without an ID is never a repeat.
    const std::string noId = "8.2400000,48.2400000,\";Trad;Regu;No ID\"\r\n";
    EXPECT_EQ(Output(), once + noId);
    EXPECT_EQ(Figures(), QString("11 %1 0").arg(once.size() + noId.size()));
    EXPECT_EQ(Control<QLabel>("AppendNote")->text(), "Ausgelassen: 14 wegen des Typs, 9 als Wiederholung");
    const QString label = Control<QLabel>("AppendNote")->text();

    // Write does not empty the output; a refused file changes nothing.
    ChooseFile(dir.filePath("out.asc"));
    WriteButton()->click();
    TextPane(*InputPane()).ReplaceText(Input().substr(0, 3000));
    auto shown = std::make_shared<ShownError>();
    auto box = ExpectErrorBox(shown);
    AppendButton()->click();
    ASSERT_TRUE(box->Finished());
    EXPECT_EQ(Control<QLabel>("AppendNote")->text(), label);
    form->OpenFromOutside(QFile::encodeName(a).toStdString());
    AppendButton()->click();
    EXPECT_EQ(Output(), once + noId + noId);

    // Emptied by hand, as a user empties it, the output knows no cache.
    OutputPane()->setFocus();
    QTest::keyClick(OutputPane(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(OutputPane(), Qt::Key_Delete);
    ASSERT_EQ(Output(), "");
    AppendButton()->click();
    EXPECT_EQ(Output(), once);
}

// The Errors figure lists the last Append's failed records as velkor-convert
// --errors does; choosing one selects its line in the input pane.
TEST_F(CommandsTest, TheErrorsFigureListsTheFailedRecordsAndShowsTheirLines) {
    const QString examples = QDir::cleanPath(QString(VELKOR_TEST_DATA) + "/../../examples") + "/";
    for (const char* name : {"GC_schwarzwald.db", "GC_schwarzwald.gpx", "pocket_query.zip"}) {
        SCOPED_TRACE(name);
        form->OpenFromOutside(QFile::encodeName(examples + name).toStdString());
        AppendButton()->click();
        ASSERT_EQ(ErrorsFigure()->text(), "1");
        UserClick(ErrorsFigure());
        auto* dialog = form->findChild<QDialog*>("FailedRecords");
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        auto* list = dialog->findChild<QListView*>("FailedRecordsList");
        ASSERT_EQ(list->model()->rowCount(), 1);
        QProcess convert;
        convert.start(VELKOR_CONVERT, {"--errors", "-q", "-o", "/dev/null", examples + name});
        ASSERT_TRUE(convert.waitForFinished(60000));
        EXPECT_EQ(list->model()->index(0, 0).data().toString(),
                  QString::fromUtf8(convert.readAllStandardError()).trimmed());

        list->setCurrentIndex(list->model()->index(0, 0));
        const QString selected = InputPane()->selectedText();
        // The record's own line: the export's line, the cache's <wpt> tag.
        EXPECT_TRUE(std::string_view(name).ends_with(".db") ? selected.contains("48.31x")
                                                            : selected.trimmed().startsWith("<wpt"))
            << selected.toStdString();
        dialog->close();
    }
    // A run without failures lists none: the Errors figure opens nothing.
    TextPane(*InputPane()).ReplaceText("");
    AppendButton()->click();
    ASSERT_EQ(ErrorsFigure()->text(), "0");
    UserClick(ErrorsFigure());
    EXPECT_FALSE(form->findChild<QDialog*>("FailedRecords")->isVisible());
}

// A file of short broken lines fails a record every three bytes: the list
// keeps them in less than the file's size (as a message and a name each,
// they took some 60 times its size), and still lists each as it failed.
TEST_F(CommandsTest, MillionsOfFailedRecordsTakeLessThanTheirFile) {
    std::string broken;
    for (int i = 0; i < 1000000; ++i) broken += i % 1000 == 0 ? "1,T,o,1,1,4x,8\r\n" : "x\r\n";
    const QString path = dir.filePath("GC_broken.db");
    WriteBytes(path, broken);
    form->OpenFromOutside(QFile::encodeName(path).toStdString());
    AppendButton()->click();
    ASSERT_EQ(ErrorsFigure()->text(), "1000000");
    EXPECT_LE(form->FailedRecords().MemoryBytes(), broken.size());
    const FailedRecord first = form->FailedRecords().At(0), last = form->FailedRecords().At(999999);
    EXPECT_EQ(first.line, 1u);
    EXPECT_EQ(first.message, "'4x' ist kein g\xFCltiger Gleitkommawert");
    EXPECT_EQ(last.line, 1000000u);
    EXPECT_EQ(last.message, RecordFields::IndexFailureMessage(5));
}

// Long Reads and Appends show their progress; Cancel stops them, and the
// panes, the figures and the caches the output knows stay as they were.
TEST_F(CommandsTest, ProgressOfLongCommandsAndCancel) {
    const auto restore = WorkProgress::ShowAfter();
    WorkProgress::ShowAfter() = std::chrono::milliseconds(0);
    std::string big;
    for (int i = 0; i < 400000; ++i) big += "1,T,o,1,1,49,8,Multi,Large,GC" + std::to_string(i) + "\r\n";
    const QString path = dir.filePath("GC_big.db");
    WriteBytes(path, big);
    TextPane(*InputPane()).ReplaceText("1,T,o,1,1,49,8,Multi,Large,GC1\r\n");
    Control<QCheckBox>("EachCacheOnceBox")->setChecked(true);
    AppendButton()->click();
    const std::string input = Input(), output = Output();
    const QString figures = Figures();

    const auto cancel = [] {
        return ModalAnswer::Next<QProgressDialog>([](QProgressDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), "Velkor");
            EXPECT_TRUE(dialog.labelText().startsWith("Reading GC_big.db") ||
                        dialog.labelText() == "Appending");
            dialog.cancel();
        });
    };
    auto answer = cancel();
    form->OpenFromOutside(QFile::encodeName(path).toStdString());
    ASSERT_TRUE(answer->Finished());
    EXPECT_EQ(Input(), input);  // no error box either: ModalAnswer would have closed it

    // Read whole, then the Append stopped.
    WorkProgress::ShowAfter() = std::chrono::milliseconds(60000);
    form->OpenFromOutside(QFile::encodeName(path).toStdString());
    ASSERT_EQ(Input(), big);
    WorkProgress::ShowAfter() = std::chrono::milliseconds(0);
    answer = cancel();
    AppendButton()->click();
    ASSERT_TRUE(answer->Finished());
    EXPECT_EQ(Output(), output);
    EXPECT_EQ(Figures(), figures);
    // The stopped Append left no cache known: all but GC1 convert now.
    WorkProgress::ShowAfter() = restore;
    AppendButton()->click();
    EXPECT_EQ(RecordsFigure()->text(), "400000");
    WorkProgress::ShowAfter() = restore;
}

// Reading and indexing a route show their progress too; Cancel keeps the
// route chosen before.
TEST_F(CommandsTest, AStoppedRouteLeavesTheRouteAsItWas) {
    const auto restore = WorkProgress::ShowAfter();
    const QString examples = QDir::cleanPath(QString(VELKOR_TEST_DATA) + "/../../examples");
    form->LoadRoute(QFile::encodeName(examples + "/schwarzwald_route.gpx").toStdString());
    std::string track = "<gpx><trk><trkseg>";
    for (int i = 0; i < 60000; ++i) track += "<trkpt lat='4" + std::to_string(i % 10) + ".5' lon='8'/>";
    const QString path = dir.filePath("long_track.gpx");
    WriteBytes(path, track + "</trkseg></trk></gpx>");

    WorkProgress::ShowAfter() = std::chrono::milliseconds(0);
    auto answer = ModalAnswer::Next<QProgressDialog>([](QProgressDialog& dialog) {
        EXPECT_TRUE(dialog.labelText() == "Reading route long_track.gpx" ||
                    dialog.labelText() == "Indexing route long_track.gpx")
            << dialog.labelText().toStdString();
        dialog.cancel();
    });
    ChooseFile(path);
    Control<QPushButton>("RouteButton")->click();
    ASSERT_TRUE(answer->Finished());
    EXPECT_EQ(Control<QLabel>("RouteLabel")->text(), "schwarzwald_route.gpx");
    EXPECT_TRUE(Control<QPushButton>("NoRouteButton")->isEnabled());

    WorkProgress::ShowAfter() = std::chrono::milliseconds(60000);
    ChooseFile(path);
    Control<QPushButton>("RouteButton")->click();
    EXPECT_EQ(Control<QLabel>("RouteLabel")->text(), "long_track.gpx");
    WorkProgress::ShowAfter() = restore;
}

// One local file dropped anywhere on the window is read; several files, or
// what is not a local file, are refused.
// A pocket query whose GPX files are UTF-16 converts as any other: each
// file is shown as its characters under its name and read as itself.
TEST_F(CommandsTest, APocketQueryOfUtf16FilesConvertsAsItsExport) {
    const QString examples = QDir::cleanPath(QString(VELKOR_TEST_DATA) + "/../../examples") + "/";
    form->OpenFromOutside(QFile::encodeName(examples + "GC_schwarzwald.db").toStdString());
    AppendButton()->click();
    const std::string fromExport = Output();
    TextPane(*OutputPane()).ReplaceText("");

    QString gpx = QString::fromUtf8(ReadBytes(examples + "GC_schwarzwald.gpx"));
    gpx.replace("encoding=\"utf-8\"", "encoding=\"UTF-16\"");
    const auto utf16 = [&](QStringConverter::Encoding encoding, bool mark) {
        QStringEncoder encoder(encoding,
                               mark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
        return QByteArray(encoder.encode(gpx)).toStdString();
    };
    QTemporaryDir dir;
    const QString archive = dir.filePath("pq.zip");
    WriteBytes(archive, testing_zip::Archive({{"1.gpx", utf16(QStringConverter::Utf16LE, true)},
                                              {"2.gpx", utf16(QStringConverter::Utf16BE, false)}}));
    form->OpenFromOutside(QFile::encodeName(archive).toStdString());
    EXPECT_TRUE(Input().starts_with("==> 1.gpx <==\r\n<?xml"));
    EXPECT_NE(Input().find("Schwarzwald H\xC3\xBCtte Burg"), std::string::npos);
    AppendButton()->click();
    EXPECT_EQ(Output(), fromExport + fromExport);
    EXPECT_EQ(Figures().split(' ').value(2), "2");

    // A second document in a file of the archive is refused, naming the file,
    // and converts nothing.
    WriteBytes(archive,
               testing_zip::Archive({{"1.gpx", ReadBytes(examples + "GC_schwarzwald.gpx") + "<gpx/>"}}));
    form->OpenFromOutside(QFile::encodeName(archive).toStdString());
    auto shown = std::make_shared<ShownError>();
    auto box = ExpectErrorBox(shown);
    AppendButton()->click();
    ASSERT_TRUE(box->Finished());
    EXPECT_TRUE(shown->text.contains("/1.gpx ist keine g\u00fcltige GPX-Datei (Zeile ") &&
                shown->text.contains("Daten nach dem Wurzelelement"))
        << shown->text.toStdString();
    EXPECT_EQ(Output(), fromExport + fromExport);
}

TEST_F(CommandsTest, OneLocalFileDroppedAnywhereIsRead) {
    const QString path = Sample("NC_sample.db");
    const auto drag = [](QWidget* target, const QList<QUrl>& urls, bool drop) {
        QMimeData data;
        data.setUrls(urls);
        if (drop) {
            QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            event.ignore();
            QApplication::sendEvent(target, &event);
            return event.isAccepted();
        }
        QDragEnterEvent event(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        event.ignore();
        QApplication::sendEvent(target, &event);
        return event.isAccepted();
    };
    const QList<QUrl> one{QUrl::fromLocalFile(path)};
    for (QWidget* target :
         {static_cast<QWidget*>(form.get()), InputPane()->viewport(), OutputPane()->viewport(),
          static_cast<QWidget*>(LonMinBox()), static_cast<QWidget*>(ReadButton())}) {
        EXPECT_TRUE(drag(target, one, false)) << target->objectName().toStdString();
        EXPECT_FALSE(drag(target, {QUrl::fromLocalFile(path), QUrl::fromLocalFile(path + "2")}, false));
        EXPECT_FALSE(drag(target, {QUrl("https://example.org/GC_west.db")}, false));
    }
    EXPECT_TRUE(Input().empty());
    EXPECT_TRUE(drag(OutputPane()->viewport(), one, true));
    EXPECT_EQ(Input(), NormalizeLineBreaks(ReadBytes(path)));
    EXPECT_EQ(form->OpenDialogState().fileName, path);
    EXPECT_TRUE(Output().empty());  // dropped on the output pane, it is still read into the input
}

// Names are bytes: a file whose name is no UTF-8 opens from the command line
// and from a drop (whose URL carries the byte percent-encoded).
TEST_F(CommandsTest, FileNamesFromOutsideAreOpenedAsTheirBytes) {
    const std::string name = QFile::encodeName(dir.path()).toStdString() + "/GC_M\xFCller.db";
    std::ofstream(name, std::ios::binary) << "1,T,o,1,1,49.5,8.5,Multi,Large,W1\r\n";
    form->OpenFromOutside(name);
    EXPECT_EQ(Input(), "1,T,o,1,1,49.5,8.5,Multi,Large,W1\r\n");

    TextPane(*InputPane()).ReplaceText("");
    QMimeData data;
    data.setUrls({QUrl::fromEncoded("file://" + QByteArray::fromStdString(name).toPercentEncoding("/"))});
    EXPECT_EQ(FileDrop::SingleLocalFile(&data), name);
    // A drop reaches the control that took the drag's entry.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(InputPane()->viewport(), &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(InputPane()->viewport(), &drop);
    EXPECT_EQ(Input(), "1,T,o,1,1,49.5,8.5,Multi,Large,W1\r\n");
    ::unlink(name.c_str());  // a name that QTemporaryDir's clean-up cannot spell
}

// What the input pane cannot hold is refused before it is read, and a FIFO
// is refused at once instead of hanging the window; the pane stays as it was.
TEST_F(CommandsTest, ReadRefusesWhatThePaneCannotHoldOrWhatIsNoFile) {
    TextPane(*InputPane()).ReplaceText("KEEP");
    const QString big = dir.filePath("GC_big.db"), fifo = dir.filePath("GC_fifo.db");
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(3LL << 30));
    }
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        QString path, message;
    } cases[] = {
        {big, QString::fromUtf8("Text \u00fcberschreitet Memo-Kapazit\u00e4t.")},
        {fifo, "Datei " + fifo + QString::fromUtf8(" ist keine gew\u00f6hnliche Datei.")},
    };
    for (const auto& c : cases) {
        auto shown = std::make_shared<ShownError>();
        auto box = ExpectErrorBox(shown);
        form->OpenFromOutside(QFile::encodeName(c.path).toStdString());
        ASSERT_TRUE(box->Finished());
        EXPECT_EQ(shown->text, c.message);
        EXPECT_EQ(Input(), "KEEP");
    }
}

// While another run holds the file, Write waits briefly, then says so.
TEST_F(CommandsTest, WriteOntoAFileAnotherRunHoldsSaysItIsLocked) {
    const QString path = dir.filePath("out.asc");
    WriteBytes(path, "OLD");
    const int holder = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    auto shown = std::make_shared<ShownError>();
    auto box = ExpectErrorBox(shown);
    auto answer = ChooseFile(path, nullptr, {}, true);
    WriteButton()->click();
    ::close(holder);
    ASSERT_TRUE(box->Finished());
    EXPECT_EQ(shown->text, "Datei " + path + " wird von einem anderen Lauf gesperrt.");
    EXPECT_EQ(ReadBytes(path), "OLD");
}

// The dialogs' history stays in memory: settings can reach no file.
TEST_F(CommandsTest, NoSettingsReachTheDisk) {
    QSettings qtProject(QSettings::UserScope, "QtProject");
    qtProject.setValue("probe", 1);
    qtProject.sync();
    EXPECT_EQ(qtProject.status(), QSettings::AccessError);
    EXPECT_TRUE(qtProject.fileName().startsWith("/dev/null/")) << qtProject.fileName().toStdString();
}

}  // namespace
}  // namespace velkor::test

namespace velkor::test {
namespace {

// What a GPX file knows, set in the window's dialog as a user sets it, gives
// what velkor-convert gives with the same options.
TEST_F(CommandsTest, WhatAGpxFileKnowsGivesTheBatchConvertersBytes) {
    const QString gpx = QString(VELKOR_TEST_DATA) + "/gpx/";
    const struct {
        const char* file;
        std::vector<std::pair<const char*, const char*>> boxes;
        std::vector<const char*> switches;
        QStringList options;
    } cases[] = {
        {"facts_gsak.gpx",
         {{"DifficultyEdit", "1-4"}, {"TerrainEdit", "-2"}},
         {},
         {"--difficulty", "1-4", "--terrain", "-2"}},
        {"facts_gsak.gpx",
         {{"MaxCommentEdit", "16"}},
         {"RatingsBox", "HintBox", "MarksBox"},
         {"--max-comment", "16", "--comment", "waypoint,type,size,text,dt,hint,marks"}},
        {"facts_cgeo.gpx", {}, {"SkipUnsolvedBox"}, {"--skip", "unsolved"}},
        {"facts_gsak.gpx",
         {{"PlacedAfterEdit", "2012-03-04"}, {"MinFavouritesEdit", "10"}},
         {},
         {"--placed-after", "2012-03-04", "--min-favourites", "10"}},
        {"parking_pocket_query.zip", {}, {"WithParkingBox", "WithStagesBox"}, {"--with", "parking,stages"}},
        {"parking_pocket_query.zip", {}, {"ParkingInsteadBox"}, {"--parking-instead"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        auto answer = ModalAnswer::Next<QDialog>(
            [&c](QDialog& dialog) {
                for (auto* edit : dialog.findChildren<QLineEdit*>()) edit->clear();
                for (auto* box : dialog.findChildren<QCheckBox*>()) box->setChecked(false);
                for (const auto& [name, text] : c.boxes) dialog.findChild<QLineEdit*>(name)->setText(text);
                for (const char* name : c.switches) dialog.findChild<QCheckBox*>(name)->setChecked(true);
                dialog.accept();
            },
            "GpxFactsDialog");
        Control<QPushButton>("GpxFactsButton")->click();
        ASSERT_TRUE(answer->Finished());
        EXPECT_EQ(Control<QPushButton>("GpxFactsButton")->text(), "GPX facts... (on)");
        TextPane(*OutputPane()).ReplaceText("");
        form->OpenFromOutside(QFile::encodeName(gpx + c.file).toStdString());
        AppendButton()->click();
        QProcess convert;
        convert.start(VELKOR_CONVERT, QStringList{"-q"} + c.options + QStringList{gpx + c.file});
        ASSERT_TRUE(convert.waitForFinished(60000));
        EXPECT_EQ(Output(), convert.readAllStandardOutput().toStdString());
    }
    // A -wpts.gpx file Read with its caches' file, before or after it.
    for (const QStringList& names :
         {QStringList{"parking-wpts.gpx", "parking.gpx"}, QStringList{"parking.gpx", "parking-wpts.gpx"}}) {
        auto answer = ModalAnswer::Next<QDialog>(
            [](QDialog& dialog) {
                for (auto* box : dialog.findChildren<QCheckBox*>()) box->setChecked(false);
                for (auto* edit : dialog.findChildren<QLineEdit*>()) edit->clear();
                dialog.findChild<QCheckBox*>("WithParkingBox")->setChecked(true);
                dialog.accept();
            },
            "GpxFactsDialog");
        Control<QPushButton>("GpxFactsButton")->click();
        ASSERT_TRUE(answer->Finished());
        TextPane(*OutputPane()).ReplaceText("");
        form->LoadInputs({QFile::encodeName(gpx + names[0]).toStdString(),
                          QFile::encodeName(gpx + names[1]).toStdString()});
        AppendButton()->click();
        QProcess convert;
        convert.start(VELKOR_CONVERT, QStringList{"-q", "--with", "parking", gpx + names[0], gpx + names[1]});
        ASSERT_TRUE(convert.waitForFinished(60000));
        EXPECT_EQ(Output(), convert.readAllStandardOutput().toStdString()) << names.join(' ').toStdString();
    }
    // A box that does not read keeps the dialog open with velkor-convert's words.
    auto shown = std::make_shared<ShownError>();
    auto answer = ModalAnswer::Next<QDialog>(
        [&](QDialog& dialog) {
            dialog.findChild<QLineEdit*>("TerrainEdit")->setText("4-2");
            auto box = ExpectErrorBox(shown);
            dialog.accept();
            EXPECT_TRUE(box->Finished());
            EXPECT_TRUE(dialog.isVisible());
            dialog.reject();  // Cancel puts back what was there
        },
        "GpxFactsDialog");
    Control<QPushButton>("GpxFactsButton")->click();
    ASSERT_TRUE(answer->Finished());
    EXPECT_EQ(shown->text.toStdString(),
              "'4-2' ist kein g\u00fcltiges Gel\u00e4nde (von 1 bis 5, etwa 1-2.5)");
    auto check = ModalAnswer::Next<QDialog>(
        [&](QDialog& dialog) {
            EXPECT_EQ(dialog.findChild<QLineEdit*>("TerrainEdit")->text(), "");
            dialog.reject();
        },
        "GpxFactsDialog");
    Control<QPushButton>("GpxFactsButton")->click();
    ASSERT_TRUE(check->Finished());
}

}  // namespace
}  // namespace velkor::test
