// The window says and judges what velkor-convert says and judges: the
// texts of its settings, a half place, why a run kept nothing, and an
// archive's files where Read found them.
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <fstream>
#include <map>

#include "conversion/error_box_text.h"
#include "conversion/setting_rows.h"
#include "input/input_messages.h"
#include "tests/input/zip_builder.h"
#include "tests/setting_texts.h"
#include "tests/ui/window_fixture.h"
#include "ui/text_pane.h"

namespace velkor::test {
namespace {

struct ConvertRun {
    std::string out, err;
};

ConvertRun Convert(const QStringList& arguments) {
    QProcess process;
    process.start(VELKOR_CONVERT, arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
}

class EditionsTest : public WindowTest {
protected:
    QString Put(const char* name, const std::string& bytes) {
        const QString path = dir.filePath(name);
        std::ofstream(path.toStdString(), std::ios::binary) << bytes;
        return path;
    }
    void Read(const QString& path) { form->OpenFromOutside(QFile::encodeName(path).toStdString()); }
    std::string Output() { return std::string(TextPane(*OutputPane()).WholeText()); }
    QString Figures() {
        return RecordsFigure()->text() + " " + SizeFigure()->text() + " " + ErrorsFigure()->text();
    }
    QString Note() { return Control<QLabel>("AppendNote")->text(); }
    // Append, answering an error box where one comes; its text, or empty.
    QString AppendSaying() {
        auto shown = std::make_shared<ShownError>();
        auto answer = ExpectErrorBox(shown);
        AppendButton()->click();
        const bool boxed = answer->Finished();
        ModalAnswer::CancelAll();
        return boxed ? shown->text : QString();
    }
    QTemporaryDir dir;
};

// The error box's text of a refusal in the table.
QString ErrorBoxText(const std::string& refusal) { return QString::fromStdString(WithFullStop(refusal)); }

TEST_F(EditionsTest, EveryTextOfTheTableIsAcceptedOrRefusedAsVelkorConvertDoes) {
    // The window's boxes, and those of the dialog for what a GPX file knows
    // (judged at its OK), by their settings' names.
    const std::map<std::string, const char*> boxes = {{"lon-min", "Edit1"},
                                                      {"lon-max", "Edit2"},
                                                      {"lat-min", "Edit3"},
                                                      {"lat-max", "Edit4"},
                                                      {"max-chars", "Edit5"},
                                                      {"near-lat", "NearLatitudeEdit"},
                                                      {"near-lon", "NearLongitudeEdit"},
                                                      {"within", "WithinEdit"},
                                                      {"nearest", "NearestEdit"}};
    const std::map<std::string, const char*> dialogBoxes = {{"difficulty", "DifficultyEdit"},
                                                            {"terrain", "TerrainEdit"},
                                                            {"placed-after", "PlacedAfterEdit"},
                                                            {"min-favourites", "MinFavouritesEdit"},
                                                            {"max-comment", "MaxCommentEdit"}};
    const auto rows = SettingTexts(VELKOR_TEST_DATA);
    ASSERT_FALSE(rows.empty());
    for (const SettingText& row : rows) {
        SCOPED_TRACE(row.setting + " '" + row.text + "'");
        const QString text = QString::fromStdString(row.text);
        if (dialogBoxes.contains(row.setting)) {
            auto shown = std::make_shared<ShownError>();
            bool refused = false, typed = false;
            auto answer = ModalAnswer::Next<QDialog>(
                [&](QDialog& dialog) {
                    auto* box = dialog.findChild<QLineEdit*>(dialogBoxes.at(row.setting));
                    box->setFocus();
                    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
                    QTest::keyClick(box, Qt::Key_Delete);
                    QTest::keyClicks(box, text);
                    typed = box->text() == text;
                    auto error = ExpectErrorBox(shown);
                    dialog.accept();
                    refused = error->Finished();
                    if (dialog.isVisible()) dialog.reject();  // Cancel puts back what was there
                },
                "GpxFactsDialog");
            Control<QPushButton>("GpxFactsButton")->click();
            ASSERT_TRUE(answer->Finished());
            ModalAnswer::CancelAll();  // the error box that an accepted text did not bring
            EXPECT_TRUE(typed);
            EXPECT_EQ(refused, !row.refusal.empty());
            if (refused) {
                EXPECT_EQ(shown->text, ErrorBoxText(row.refusal));
            }
            continue;
        }
        auto* box = Control<NumberEdit>(boxes.at(row.setting));
        box->setFocus(Qt::TabFocusReason);
        const SettingRow& setting = *SettingRowNamed(row.setting);
        if (setting.keys == BoxKeys::Any) {
            // Typed over the whole text, as a user types it: nothing is dropped.
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(box, Qt::Key_Delete);
            QTest::keyClicks(box, text);
        } else {
            box->setText(text);  // the design's boxes filter keystrokes; pasted, say
        }
        EXPECT_EQ(box->text(), text);
        auto shown = std::make_shared<ShownError>();
        auto answer = ExpectErrorBox(shown);
        QTest::keyClick(box, Qt::Key_Tab);
        EXPECT_EQ(answer->Finished(), !row.refusal.empty());
        if (!row.refusal.empty()) {
            EXPECT_EQ(shown->text, ErrorBoxText(row.refusal));
        }
        Settle();
        EXPECT_EQ(QApplication::focusWidget() == box, !row.refusal.empty());
        ModalAnswer::CancelAll();
        box->setText(QString::fromStdString(InitialText(setting)));
    }
}

TEST_F(EditionsTest, ThePlaceAndTheDistanceTakeWhatIsPasted) {
    auto* within = Control<NumberEdit>("WithinEdit");
    QApplication::clipboard()->setText("2,5");
    within->setFocus(Qt::TabFocusReason);
    QTest::keyClick(within, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(within, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(within->text(), "2,5");
    // Refused in the decimal reading's words, never read as 25.
    auto shown = std::make_shared<ShownError>();
    auto answer = ExpectErrorBox(shown);
    QTest::keyClick(within, Qt::Key_Tab);
    ASSERT_TRUE(answer->Finished());
    EXPECT_EQ(shown->text, QString::fromUtf8("'2,5' ist kein g\u00fcltiger Gleitkommawert."));
    Settle();
    within->setText("5");
    // The design's boxes keep their filter: Ctrl+V pastes nothing there.
    LonMinBox()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(LonMinBox(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(LonMinBox()->text(), "-180.0");
}

TEST_F(EditionsTest, AHalfPlaceIsRefusedOnceBeforeAnyRecordIsRead) {
    Read(QString(VELKOR_TEST_DATA) + "/GC_sample.db");
    for (const auto& [lat, lon] : {std::pair{"48.1", ""}, std::pair{"", "7.5"}}) {
        Control<NumberEdit>("NearLatitudeEdit")->setText(lat);
        Control<NumberEdit>("NearLongitudeEdit")->setText(lon);
        EXPECT_EQ(AppendSaying(), Text(std::string(kIncompletePlace) + "."));
        EXPECT_EQ(Output(), "");
        EXPECT_EQ(Figures(), "0 0 0");
    }
    // velkor-convert refuses the same place in the same words.
    EXPECT_NE(
        Convert({"--near", "48.1,", "-o", dir.filePath("x.asc"), QString(VELKOR_TEST_DATA) + "/GC_sample.db"})
            .err.find("Der Ort ist unvollst\u00e4ndig: Breite und L\u00e4nge angeben\n"),
        std::string::npos);
}

// Append says why it kept nothing as velkor-convert says it.
TEST_F(EditionsTest, ARunThatKeepsNothingSaysWhyInVelkorConvertsWords) {
    const QString files[] = {
        Put("GC_pfalz.db", "1,N,o,1,1,50,7,normal,small,N1\r\n"),
        Put("none.gpx", "<gpx><wpt lat='1' lon='2'><name>Parking</name></wpt></gpx>"),
        Put("GC_empty.db", ""),
        Put("pfalz.db", "1,N,o,1,1,50,7,normal,small,N1\r\n"),
    };
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        Read(file);
        EXPECT_EQ(AppendSaying(), "");
        const std::string said = Convert({"-o", dir.filePath("x.asc"), file}).err;
        const std::size_t from = said.find("': ") + 3;
        std::string reason = said.substr(from, said.find('\n') - from);
        if (reason.ends_with(" (siehe --name)")) reason.resize(reason.size() - 15);
        EXPECT_EQ(Note(), QString::fromStdString(reason) + ".");
    }
    // A run that keeps something says what it left out.
    Read(Put("GC_kept.db", "1,N,o,1,1,50,7,Multi,small,N1\r\n1,N,o,1,1,40,7,Multi,small,N2\r\n"));
    LatMaxBox()->setText("45");
    AppendButton()->click();
    EXPECT_EQ(Note(), "Ausgelassen: 1 au\u00dferhalb des Gebiets");
}

// A GPX file may hold a line that looks like the name line of a shown
// archive; Append takes the files where Read put them.
TEST_F(EditionsTest, AnArchivesFilesAreWhereReadPutThemWhateverTheyHold) {
    const auto cache = [](int i) {
        return "<wpt lat=\"48.0" + std::to_string(i) + "\" lon=\"8.0" + std::to_string(i) + "\"><name>GC0" +
               std::to_string(i) +
               "</name><sym>Geocache</sym><groundspeak:cache "
               "xmlns:groundspeak=\"http://www.groundspeak.com/cache/1/0/1\"><groundspeak:name>T</"
               "groundspeak:name><groundspeak:type>Traditional "
               "Cache</groundspeak:type><groundspeak:container>Regular</groundspeak:container></"
               "groundspeak:cache></wpt>\n";
    };
    const std::string a = "<?xml version=\"1.0\"?>\n<gpx xmlns=\"http://www.topografix.com/GPX/1/0\">\n" +
                          cache(1) + "<!-- notes\n==> x.gpx <==\n-->\n" + cache(2) + "</gpx>\n";
    const std::string b = "<?xml version=\"1.0\"?>\n<gpx xmlns=\"http://www.topografix.com/GPX/1/0\">\n" +
                          cache(3) + "</gpx>\n";
    const QString zip = Put("pq.zip", testing_zip::Archive({{"a.gpx", a}, {"b.gpx", b}}));
    const std::string expected = Convert({"-q", zip}).out;
    ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), 3) << expected;

    Read(zip);
    EXPECT_EQ(AppendSaying(), "");
    EXPECT_EQ(Output(), expected);
    EXPECT_EQ(Note(), "");

    // Edited, the pane is parted at its name lines, and the window says so.
    TextPane input(*InputPane());
    std::string edited(input.WholeText());
    const std::size_t comment = edited.find("<!-- notes");
    edited.erase(comment, edited.find("-->", comment) + 3 - comment);
    input.ReplaceText(edited);
    TextPane(*OutputPane()).ReplaceText("");
    EXPECT_EQ(AppendSaying(), "");
    EXPECT_EQ(Output(), expected);
    EXPECT_EQ(Note(), Text(WithFullStop(input_messages::kEditedArchiveSplitAtNames)));

    // Without a name line, nothing is converted, and the error box says why.
    input.ReplaceText(b);
    EXPECT_EQ(AppendSaying(), Text(WithFullStop(input_messages::kEditedArchiveWithoutNames)));
    EXPECT_EQ(Output(), expected);
}

// The failed records are at hand from the keyboard, and their list moves
// off the line it selects.
TEST_F(EditionsTest, TheFailedRecordsAreListedFromTheKeyboardBesideTheirLine) {
    Read(QDir::cleanPath(QString(VELKOR_TEST_DATA) + "/../../examples") + "/GC_schwarzwald.db");
    AppendButton()->click();
    ASSERT_EQ(ErrorsFigure()->text(), "1");
    WriteButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(WriteButton(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), ErrorsFigure());
    QTest::keyClick(ErrorsFigure(), Qt::Key_Return);
    auto* dialog = form->findChild<QDialog*>("FailedRecords");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    auto* list = dialog->findChild<QListView*>("FailedRecordsList");
    // The list has the dialog's focus: the keyboard works in it at once.
    EXPECT_EQ(dialog->focusWidget(), list);
    // Over the input pane, the list moves off the line it selects; Return chooses and keeps it open.
    dialog->move(InputPane()->mapToGlobal(QPoint(0, 0)));
    QTest::keyClick(list, Qt::Key_Down);
    if (!list->currentIndex().isValid()) list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(InputPane()->selectedText().contains("48.31x")) << InputPane()->selectedText().toStdString();
    int line = 0, index = 0;
    InputPane()->getCursorPosition(&line, &index);
    const long at = InputPane()->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line - 1);
    const long y = InputPane()->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, at);
    const QRect selected(InputPane()->viewport()->mapToGlobal(QPoint(0, static_cast<int>(y))),
                         QSize(InputPane()->viewport()->width(), 10));
    EXPECT_FALSE(dialog->frameGeometry().intersects(selected));
    dialog->close();
    // Without failures the figure is no stop of Tab.
    TextPane(*InputPane()).ReplaceText("");
    AppendButton()->click();
    EXPECT_EQ(ErrorsFigure()->focusPolicy(), Qt::NoFocus);
}

// The window opens where the design puts it when the screen has room, and
// else as far left and up as its whole frame needs: at 1024 x 768 the
// Distance column stays on the screen.
TEST(OpeningPlaceTest, TheWholeWindowFitsTheScreen) {
    const struct {
        QRect room;
        QPoint place;
    } cases[] = {
        {QRect(0, 0, 1920, 1080), QPoint(215, 30)},
        {QRect(0, 0, 1024, 768), QPoint(132, 30)},
        {QRect(1920, 0, 1024, 768), QPoint(1920 + 132, 30)},  // a second screen
        {QRect(0, 0, 800, 600), QPoint(4, 30)},               // too narrow: the left edge shows
        {QRect(0, 0, 1024, 560), QPoint(132, 23)},            // the title bar stays on the screen
        {QRect(), QPoint(215, 30)},
    };
    for (const auto& c : cases) {
        const QPoint place = TForm1::OpeningPlace(c.room);
        EXPECT_EQ(place.x(), c.place.x()) << c.room.width() << "x" << c.room.height();
        EXPECT_EQ(place.y(), c.place.y()) << c.room.width() << "x" << c.room.height();
        if (c.room.width() >= 1024) {
            EXPECT_LE(place.x() + TForm1::kClientWidth + 4, c.room.right() + 1);
        }
    }
}

// As the page's "Empty the output": the output pane's menu empties the
// pane, its figures and the caches it knows.
TEST_F(EditionsTest, TheOutputPanesMenuEmptiesTheOutput) {
    const QString file = QString(VELKOR_TEST_DATA) + "/gpx/choosing_a.gpx";
    Read(file);
    Control<QCheckBox>("EachCacheOnceBox")->setChecked(true);
    AppendButton()->click();
    const std::string once = Output();
    const QString figures = Figures(), note = Note();
    ASSERT_NE(figures, "0 0 0");
    bool emptied = false;
    QTimer::singleShot(50, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        auto* action = menu->findChild<QAction*>("EmptyOutput");
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), "Empty the output");
        action->trigger();
        menu->close();
        emptied = true;
    });
    // The menu key opens it as the right mouse button does.
    QContextMenuEvent opened(QContextMenuEvent::Keyboard, QPoint(5, 5),
                             OutputPane()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(OutputPane(), &opened);
    ASSERT_TRUE(emptied);
    EXPECT_EQ(Output(), "");
    EXPECT_EQ(Figures(), "0 0 0");
    EXPECT_EQ(Note(), "");
    // The emptied output knows no cache: Each cache once leaves none out.
    AppendButton()->click();
    EXPECT_EQ(Output(), once);
    EXPECT_EQ(Figures(), figures);
    EXPECT_EQ(Note(), note);
}

}  // namespace
}  // namespace velkor::test
