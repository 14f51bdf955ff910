/*
 * Drives a real main window with simulated keys, clicks and resizes, and checks its opening state,
 * layout, focus rules, splitter and error boxes. The fixture shows and activates a fresh window
 * for each of its tests, so they start from the designed texts with the focus on the Read button.
 * An error box is modal, so its answer is queued with ExpectErrorBox before the key, click or call
 * that may open it; Finished() then tells whether a box came. Settle() has to follow before the
 * focus is examined, since activation returns later than the box closes. The decimal separator
 * outlives a window, so the test that changes it puts it back.
 */
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>

#include "conversion/decimal_separator.h"
#include "tests/ui/window_fixture.h"
#include "ui/error_box.h"
#include "ui/number_edit.h"
#include "ui/pane_splitter.h"
#include "ui/text_pane.h"

namespace velkor::test {
namespace {

// Counts focus-in events and mouse presses that reach a widget.
class Witness : public QObject {
public:
    // The witness has no parent and lives as a local of the test. Qt drops an event filter when
    // the filter object is destroyed, so nothing has to be uninstalled by hand.
    explicit Witness(QWidget* widget) { widget->installEventFilter(this); }
    int focusIns = 0;
    int presses = 0;

protected:
    // An event filter is asked before the widget gets the event. Returning false passes the event
    // on, so counting does not change how the widget behaves, and a count of 0 means that the
    // event was never sent to it.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) ++focusIns;
        if (event->type() == QEvent::MouseButtonPress) ++presses;
        return false;
    }
};

TEST_F(WindowTest, StartsWithTheDesignedControls) {
    EXPECT_EQ(form->windowTitle(), "Velkor V1.1b by Tobrin");
    // A display name would be appended to the caption by the window system's
    // title ("... by Tobrin — Velkor"); the error box carries "Velkor" itself.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QGuiApplication::applicationName());
    EXPECT_FALSE(form->windowIcon().isNull());
    // The design's place, where the screen has room for it (see OpeningPlace).
    EXPECT_EQ(form->geometry().topLeft(),
              TForm1::OpeningPlace(QGuiApplication::primaryScreen()->availableGeometry()));
    EXPECT_EQ(form->size(), QSize(TForm1::kClientWidth, TForm1::kClientHeight));
    EXPECT_EQ(form->minimumSize(), QSize(TForm1::kClientWidth, TForm1::kClientHeight));

    const struct {
        QLineEdit* box;
        const char* text;
    } boxes[] = {{LonMinBox(), "-180.0"},
                 {LonMaxBox(), "180.0"},
                 {LatMinBox(), "-180.0"},
                 {LatMaxBox(), "180.0"},
                 {MaxCharsBox(), "40"}};
    for (const auto& b : boxes) EXPECT_EQ(b.box->text(), b.text) << b.box->objectName().toStdString();

    const QCheckBox* checks[] = {KeepTypeBox(1),    KeepTypeBox(2), KeepTypeBox(3),     KeepTypeBox(4),
                                 KeepTypeBox(5),    KeepTypeBox(6), AddWaypointIdBox(), AddCacheTypeBox(),
                                 AddCacheSizeBox(), AddTextBox()};
    const char* captions[] = {"Traditional/Normal", "Multi",     "Webcam",    "Event", "Virtual", "Unknown",
                              "Waypoint ID",        "Cachetype", "Cachesize", "Text"};
    // The bound of 10 has to match both arrays, which are paired by position: six cache types to
    // keep, then four items to add to the output. A check box added to one array needs its caption
    // at the same index in the other.
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(checks[i]->isChecked()) << i;
        EXPECT_EQ(checks[i]->text(), captions[i]);
    }
    EXPECT_EQ(ReadButton()->text(), "Read");
    EXPECT_EQ(AppendButton()->text(), "Append");
    EXPECT_EQ(WriteButton()->text(), "Write");
    for (QLabel* figure : {RecordsFigure(), SizeFigure(), ErrorsFigure()}) EXPECT_EQ(figure->text(), "0");
    EXPECT_EQ(Control<QLabel>("Label5")->text(), "Records:");
    EXPECT_EQ(Control<QLabel>("Label1")->text(), "< LON <");
    EXPECT_EQ(Control<QLabel>("Label1")->font().pixelSize(), 14);  // 15 does not fit its place
    EXPECT_EQ(Control<QLabel>("Label3")->font().pixelSize(), 11);
    EXPECT_EQ(Control<QGroupBox>("GroupBox1")->title(), "Filter");
    EXPECT_EQ(InputGroup()->title(), "Input");
    EXPECT_EQ(OutputGroup()->title(), "Output");
    EXPECT_EQ(TextPane(*InputPane()).WholeText(), "");
    EXPECT_EQ(TextPane(*OutputPane()).WholeText(), "");
    EXPECT_EQ(ReadButton()->geometry(), QRect(16, 506, 75, 25));
    EXPECT_EQ(Control<QGroupBox>("GroupBox1")->geometry(), QRect(8, 336, 573, 163));
    // The panel keeps its distance to the edges of the window, which is wider
    // than the design's by the distance column.
    EXPECT_EQ(TForm1::kClientWidth, TForm1::kDesignWidth + TForm1::kDistanceColumn);
    EXPECT_EQ(Control<QFrame>("Panel1")->geometry(), QRect(8, 16, 705 + TForm1::kDistanceColumn, 313));
    EXPECT_EQ(InputGroup()->height(), 152);
    // The tab order starts from this button, so the focus of a freshly shown window is part of
    // what users see.
    EXPECT_EQ(QApplication::focusWidget(), ReadButton());

    // Beyond the design, all off: what was always converted still is.
    const std::pair<const char*, const char*> choosing[] = {{"OtherTypesBox", "Other types"},
                                                            {"SkipArchivedBox", "Skip archived"},
                                                            {"SkipDisabledBox", "Skip disabled"},
                                                            {"SkipFoundBox", "Skip found"},
                                                            {"EachCacheOnceBox", "Each cache once"}};
    for (const auto& [name, caption] : choosing) {
        const auto* box = Control<QCheckBox>(name);
        EXPECT_EQ(box->text(), caption);
        EXPECT_FALSE(box->isChecked());
    }
    EXPECT_EQ(Control<QGroupBox>("CachesGroup")->title(), "Caches");
    EXPECT_EQ(Control<QLabel>("AppendNote")->text(), "");
    // No place, no route: the distance keeps everything.
    EXPECT_EQ(Control<QGroupBox>("DistanceGroup")->title(), "Distance");
    EXPECT_EQ(Control<QLineEdit>("NearLatitudeEdit")->text(), "");
    EXPECT_EQ(Control<QLineEdit>("NearLongitudeEdit")->text(), "");
    EXPECT_EQ(Control<QLineEdit>("WithinEdit")->text(), "5");
    // All caches, in input order.
    EXPECT_EQ(Control<QLineEdit>("NearestEdit")->text(), "");
    EXPECT_EQ(Control<QComboBox>("OrderBox")->currentText(), "input");
    EXPECT_EQ(Control<QComboBox>("OrderBox")->count(), 3);
    EXPECT_EQ(Control<QLabel>("RouteLabel")->text(), "no route");
    // Being disabled while there is no route also takes this button out of the tab order, which is
    // why the tab order test goes from RouteButton straight to WithinEdit.
    EXPECT_FALSE(Control<QPushButton>("NoRouteButton")->isEnabled());
}

// The controls beyond the design lie inside the window, each whole, and
// cover none of the design's, however the window is sized.
TEST_F(WindowTest, NewControlsCoverNoneOfTheDesigns) {
    // The smallest size is where controls are most crowded; the larger one catches a control that
    // stays put while its neighbours move or grow into it.
    for (const QSize size : {QSize(TForm1::kClientWidth, TForm1::kClientHeight),
                             QSize(TForm1::kClientWidth + 200, TForm1::kClientHeight + 150)}) {
        form->resize(size);
        // Lets pending layout and resize events run, so that the geometries read below belong to
        // the new size.
        QApplication::processEvents();
        for (const char* name : {"CachesGroup", "AppendNote", "DistanceGroup"}) {
            const QWidget* added = Control(name);
            EXPECT_TRUE(form->rect().contains(added->geometry())) << name;
            // Only direct children of the window are compared, because geometry() is relative to
            // the parent and two rectangles can be compared only in the same coordinates.
            for (const QWidget* other : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                // Unnamed and hidden children are passed over: they are not controls that could be
                // covered in the user's sight.
                if (other == added || other->objectName().isEmpty() || !other->isVisible()) continue;
                EXPECT_FALSE(added->geometry().intersects(other->geometry()))
                    << name << " covers " << other->objectName().toStdString();
            }
        }
        // Each caption fits its group: inside its frame, below its title.
        for (const QCheckBox* box : Control("CachesGroup")->findChildren<QCheckBox*>()) {
            // Takes 2 pixels off the left, right and bottom for the frame and one line of text off
            // the top for the title. A group of 100 by 80 with a font 14 high leaves a rectangle
            // at (2, 14) of 96 by 64.
            const QRect inside = box->parentWidget()->rect().adjusted(2, box->fontMetrics().height(), -2, -2);
            EXPECT_TRUE(inside.contains(box->geometry())) << box->objectName().toStdString();
            // Lying inside the group is not enough: a box narrower than its size hint would cut
            // its caption off.
            EXPECT_LE(box->sizeHint().width(), box->width()) << box->objectName().toStdString();
        }
        // The GPX facts button lies in the Filter group's free corner.
        const QWidget* facts = Control("GpxFactsButton");
        // These geometries are comparable only while the button and the three inner groups are
        // direct children of GroupBox1. Moving one of them to another parent would make the check
        // pass or fail by accident.
        EXPECT_TRUE(Control("GroupBox1")->rect().adjusted(2, 2, -2, -2).contains(facts->geometry()));
        for (const char* name : {"GroupBox6", "GroupBox4", "GroupBox5"})
            EXPECT_FALSE(facts->geometry().intersects(Control(name)->geometry())) << name;
        const QWidget* distance = Control("DistanceGroup");
        // This search is recursive, unlike the one over the window's children, so a widget nested
        // deeper in the group would be measured in its own parent's coordinates and could fail
        // here without being misplaced.
        for (const QWidget* inner : distance->findChildren<QWidget*>()) {
            const QRect inside = distance->rect().adjusted(2, inner->fontMetrics().height(), -2, -2);
            EXPECT_TRUE(inside.contains(inner->geometry())) << inner->objectName().toStdString();
            for (const QWidget* other : distance->findChildren<QWidget*>()) {
                if (other == inner) continue;
                EXPECT_FALSE(inner->geometry().intersects(other->geometry()))
                    << inner->objectName().toStdString() << " " << other->objectName().toStdString();
            }
        }
        for (const char* name : {"NearLabel", "AlongLabel", "WithinLabel", "NearestLabel"}) {
            // A label may be one pixel narrower than its size hint.
            EXPECT_LE(Control(name)->sizeHint().width(), Control(name)->width() + 1) << name;
        }
        // Every order's name shows whole.
        EXPECT_LE(Control("OrderBox")->sizeHint().width(), Control("OrderBox")->width());
        for (const char* name : {"RouteButton", "NoRouteButton"}) {
            const auto* button = Control<QPushButton>(name);
            // Compares the bare text width plus 8 pixels of margin with the button, as a strict
            // bound: a text 60 pixels wide needs a button of at least 69.
            EXPECT_LT(button->fontMetrics().horizontalAdvance(button->text()) + 8, button->width()) << name;
        }
    }
}

TEST_F(WindowTest, FirstShowMakesTheFullStopTheSeparatorForGood) {
    // The fixture has already shown its own window, so the full stop is in force before the second
    // window exists. The comma then set is a marker: whoever overwrites it is found by the next
    // check.
    EXPECT_EQ(DecimalSeparator(), '.');
    SetDecimalSeparator(',');
    TForm1 second;
    EXPECT_EQ(DecimalSeparator(), ',');
    second.show();
    EXPECT_EQ(DecimalSeparator(), '.');
    SetDecimalSeparator(',');
    second.hide();
    second.show();  // only the first show sets it
    EXPECT_EQ(DecimalSeparator(), ',');
    // The separator is shared by both windows and is not reset when they are destroyed, so the
    // usual value is restored for the tests that follow.
    SetDecimalSeparator('.');
}

TEST_F(WindowTest, TabOrderRunsThroughEveryControlAndBack) {
    // The loop presses Tab from here and names the control reached after each press, so the list
    // starts with the second control and ends with Button1 itself, closing the circle. The boxes
    // on the way hold their initial texts, which pass the leave checks; a bad text would open an
    // error box and hold the focus.
    ReadButton()->setFocus(Qt::TabFocusReason);
    const char* expected[] = {"Button2",
                              "Button3",
                              "Memo2",
                              "Memo1",
                              "CheckBox1",
                              "CheckBox2",
                              "CheckBox3",
                              "CheckBox4",
                              "CheckBox5",
                              "CheckBox6",
                              "CheckBox7",
                              "CheckBox8",
                              "CheckBox9",
                              "CheckBox10",
                              "Edit5",
                              "Edit1",
                              "Edit2",
                              "Edit3",
                              "Edit4",
                              "OtherTypesBox",
                              "SkipArchivedBox",
                              "SkipDisabledBox",
                              "SkipFoundBox",
                              "EachCacheOnceBox",
                              "NearLatitudeEdit",
                              "NearLongitudeEdit",
                              "RouteButton",
                              "WithinEdit",
                              "NearestEdit",
                              "OrderBox",
                              "GpxFactsButton",
                              "Button1"};
    for (const char* name : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Stops at the first wrong control, since every later step would be off as well and say
        // nothing new.
        ASSERT_EQ(QApplication::focusWidget()->objectName(), name);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "GpxFactsButton");
    // Counted back from GpxFactsButton: six steps reach NearLatitudeEdit, five more pass the
    // choosing boxes up to OtherTypesBox, and the twelfth lands on Edit4, the box checked next. A
    // control added between the two changes this number.
    for (int i = 0; i < 12; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    // A box reached from the keyboard has its whole text selected.
    EXPECT_EQ(LatMaxBox()->selectedText(), "180.0");
}

// One keystroke and whether it may alter the text, separately for the decimal boxes and for the
// integer box, which takes neither a minus nor a full stop.
struct KeyCase {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool changesDecimalBox;
    bool changesIntegerBox;
};

TEST_F(WindowTest, KeystrokeFiltersLetOnlyTheirCharactersThrough) {
    const KeyCase cases[] = {
        {Qt::Key_5, Qt::NoModifier, true, true},         {Qt::Key_0, Qt::NoModifier, true, true},
        {Qt::Key_Minus, Qt::NoModifier, true, false},    {Qt::Key_Period, Qt::NoModifier, true, false},
        {Qt::Key_Backspace, Qt::NoModifier, true, true}, {Qt::Key_A, Qt::NoModifier, false, false},
        {Qt::Key_E, Qt::NoModifier, false, false},       {Qt::Key_Space, Qt::NoModifier, false, false},
        {Qt::Key_Comma, Qt::NoModifier, false, false},   {Qt::Key_Plus, Qt::NoModifier, false, false},
        {Qt::Key_Delete, Qt::NoModifier, true, true},    {Qt::Key_V, Qt::ControlModifier, false, false},
        {Qt::Key_X, Qt::ControlModifier, false, false},  {Qt::Key_Z, Qt::ControlModifier, false, false},
        {Qt::Key_H, Qt::ControlModifier, true, true},  // Ctrl+H types a backspace
    };
    // Gives Ctrl+V something to paste. A paste that got through would turn "12" into "19992" and
    // show as a change.
    QApplication::clipboard()->setText("999");
    for (NumberEdit* box : {LonMinBox(), LonMaxBox(), LatMinBox(), LatMaxBox(), MaxCharsBox()}) {
        const bool integerBox = box == MaxCharsBox();
        for (const KeyCase& c : cases) {
            box->setFocus();
            box->setText("12");
            // With the caret between the two digits, both Backspace and Delete have a character to
            // remove, giving "2" and "1". A caret at either end would make one of them look
            // filtered.
            box->setCursorPosition(1);
            // With text selected, a keystroke would replace or delete the selection instead of
            // acting at the caret.
            box->deselect();
            QTest::keyClick(box, c.key, c.modifiers);
            // Looks at whether the text changed, not at what it became: a 5 gives "152" and a full
            // stop "1.2", and both count simply as let through.
            const bool changed = box->text() != "12";
            EXPECT_EQ(changed, integerBox ? c.changesIntegerBox : c.changesDecimalBox)
                << box->objectName().toStdString() << " key " << c.key << " gave "
                << box->text().toStdString();
        }
        // Leaves a number that decimal and integer boxes both take, so no half-typed text stays
        // behind when the focus moves to the next box.
        box->setText("40");
    }
    // Keys that type nothing move the caret as usual.
    LonMinBox()->setFocus();
    LonMinBox()->setText("123");
    LonMinBox()->setCursorPosition(3);
    QTest::keyClick(LonMinBox(), Qt::Key_Home);
    EXPECT_EQ(LonMinBox()->cursorPosition(), 0);
    QTest::keyClick(LonMinBox(), Qt::Key_Right);
    EXPECT_EQ(LonMinBox()->cursorPosition(), 1);
    // Enter and Escape are discarded too: nothing else reacts to them.
    QTest::keyClick(LonMinBox(), Qt::Key_Return);
    QTest::keyClick(LonMinBox(), Qt::Key_Escape);
    EXPECT_EQ(LonMinBox()->text(), "123");
    LonMinBox()->setText("-180.0");
}

TEST_F(WindowTest, ABadBoxCannotBeLeftWithTab) {
    Witness edit2(LonMaxBox());
    LonMinBox()->setFocus(Qt::TabFocusReason);
    LonMinBox()->setText("1.2.3");
    auto shown = std::make_shared<ShownError>();
    // Queued before the key is pressed, because the box opens and is answered while the keystroke
    // is still being handled; keyClick returns only after that.
    auto answer = ExpectErrorBox(shown);
    QTest::keyClick(LonMinBox(), Qt::Key_Tab);
    ASSERT_TRUE(answer->Finished());
    Settle();
    EXPECT_EQ(shown->title, "Velkor");
    EXPECT_EQ(shown->text, Text("'1.2.3' ist kein g\xFCltiger Gleitkommawert."));
    EXPECT_EQ(shown->icon, QMessageBox::Critical);
    EXPECT_EQ(shown->buttons, QMessageBox::Ok);
    EXPECT_EQ(QApplication::focusWidget(), LonMinBox());
    EXPECT_EQ(LonMinBox()->text(), "1.2.3");
    // The whole text is selected again after the box, so typing replaces the bad value at once.
    EXPECT_EQ(LonMinBox()->selectedText(), "1.2.3");
    // The check runs before the focus moves. Sending the focus on and fetching it back would look
    // the same at the end, but Edit2 would have counted a focus-in.
    EXPECT_EQ(edit2.focusIns, 0);

    // Again, backwards: the box shows again while the text stays wrong.
    answer = ExpectErrorBox(shown);
    QTest::keyClick(LonMinBox(), Qt::Key_Backtab);
    EXPECT_TRUE(answer->Finished());
    Settle();
    EXPECT_EQ(QApplication::focusWidget(), LonMinBox());

    // A lone full stop passes as a number, so Tab moves on. No answer is queued here, so a box at
    // this point would find nobody to close it.
    LonMinBox()->setText(".");
    QTest::keyClick(LonMinBox(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), LonMaxBox());
}

TEST_F(WindowTest, ABadBoxCannotBeLeftWithAClick) {
    Witness check(KeepTypeBox(1));
    Witness button(AppendButton());
    MaxCharsBox()->setFocus(Qt::TabFocusReason);
    MaxCharsBox()->setText("");
    auto shown = std::make_shared<ShownError>();
    auto answer = ExpectErrorBox(shown);
    // The click has to go through the platform window, as UserClick sends it, because it is
    // stopped there; sent straight to the check box it would reach the box despite the bad text.
    UserClick(KeepTypeBox(1));
    ASSERT_TRUE(answer->Finished());
    Settle();
    EXPECT_EQ(shown->text, Text("'' ist kein g\xFCltiger Integerwert."));
    EXPECT_EQ(QApplication::focusWidget(), MaxCharsBox());
    EXPECT_TRUE(KeepTypeBox(1)->isChecked());
    // Neither count can be negative, so a sum of 0 means that both are 0: the click was withheld
    // from the check box, not undone afterwards.
    EXPECT_EQ(check.focusIns + check.presses, 0);

    QSignalSpy clicked(AppendButton(), &QPushButton::clicked);
    answer = ExpectErrorBox(shown);
    UserClick(AppendButton());
    EXPECT_TRUE(answer->Finished());
    Settle();
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(button.presses, 0);

    // A click on a label moves no focus and checks nothing.
    UserClick(Control<QLabel>("Label5"));
    EXPECT_EQ(QApplication::focusWidget(), MaxCharsBox());

    MaxCharsBox()->setText("7");
    UserClick(KeepTypeBox(1));
    // The box starts checked, so a single click that gets through leaves it unchecked.
    EXPECT_FALSE(KeepTypeBox(1)->isChecked());
}

TEST_F(WindowTest, TheWindowClosesEvenWithABadBox) {
    LatMinBox()->setFocus(Qt::TabFocusReason);
    LatMinBox()->setText("-");
    // The answer is there in case a box does appear, which would otherwise block the test. It is
    // expected to stay unused, and the fixture's TearDown cancels it.
    auto answer = ExpectErrorBox(std::make_shared<ShownError>());
    EXPECT_TRUE(form->close());  // a box would have been answered inside close()
    EXPECT_FALSE(answer->Finished());
    EXPECT_FALSE(form->isVisible());
}

TEST_F(WindowTest, LeaveChecksAcceptTheInitialTextsAndNumbers) {
    // The limits are inclusive: 180, 5000 and 1000000 pass, while 90.01, 5000.1 and 1000001 do
    // not. A minus sign alone or inside the number fails, yet "." and "9e" pass in a decimal box,
    // and leading zeros do no harm in the integer box.
    const struct {
        NumberEdit* box;
        const char* text;
        bool passes;
    } cases[] = {
        {LonMinBox(), "-180.0", true},
        {LonMinBox(), ".", true},
        {LonMinBox(), "", false},
        {LonMinBox(), "-", false},
        {LonMinBox(), "1-2", false},
        {LatMaxBox(), "180.0", true},
        {MaxCharsBox(), "40", true},
        {MaxCharsBox(), "", false},
        {MaxCharsBox(), "0040", true},
        {LonMaxBox(), "9e", true},
        {LatMinBox(), "--1", false},
        {MaxCharsBox(), "99999999999", false},
        // The place may be empty, the distance not.
        {Control<NumberEdit>("NearLatitudeEdit"), "", true},
        {Control<NumberEdit>("NearLatitudeEdit"), "-90", true},
        {Control<NumberEdit>("NearLatitudeEdit"), "90.01", false},
        {Control<NumberEdit>("NearLatitudeEdit"), "-", false},
        {Control<NumberEdit>("NearLongitudeEdit"), "180", true},
        {Control<NumberEdit>("NearLongitudeEdit"), "-180.5", false},
        {Control<NumberEdit>("WithinEdit"), "0", true},
        {Control<NumberEdit>("WithinEdit"), "5000", true},
        {Control<NumberEdit>("WithinEdit"), "", false},
        {Control<NumberEdit>("WithinEdit"), "5000.1", false},
        // The nearest N may be empty (all), not 0.
        {Control<NumberEdit>("NearestEdit"), "", true},
        {Control<NumberEdit>("NearestEdit"), "1000000", true},
        {Control<NumberEdit>("NearestEdit"), "0", false},
        {Control<NumberEdit>("NearestEdit"), "1000001", false},
    };
    for (const auto& c : cases) {
        c.box->setFocus(Qt::TabFocusReason);
        c.box->setText(c.text);
        // An answer is queued for passing texts too, so that a wrong refusal shows as a failed
        // check instead of a box that waits for ever.
        auto answer = ExpectErrorBox(std::make_shared<ShownError>());
        QTest::keyClick(c.box, Qt::Key_Tab);
        // The answer finishes exactly when a box was shown, so it has to be the opposite of
        // passes. The focus check below is the other half: a passing text lets Tab leave, a
        // failing one keeps the focus.
        EXPECT_EQ(answer->Finished(), !c.passes) << c.text;
        Settle();
        EXPECT_EQ(QApplication::focusWidget() != c.box, c.passes) << c.text;
        ModalAnswer::CancelAll();  // a passing text leaves its answer waiting
        // 1 lies within the limits of each box in the table, so the box can be left when the next
        // case takes the focus.
        c.box->setText("1");
    }
}

TEST(ErrorBoxTest, AddsAFullStopOnlyAfterALetterOrDigitOrHigher) {
    // The last byte decides. Space, '!', ''', ')', '-' and '.' get no stop, whereas '/', which
    // directly follows '.' in ASCII, does. The byte 0xDF has to count as 223: taken as a negative
    // char it would sort below the full stop. An empty message has no last byte and stays empty.
    const struct {
        std::string message, shown;
    } cases[] = {
        {"Stream-Write-Fehler", "Stream-Write-Fehler."},
        {"Fehler 7", "Fehler 7."},
        {"Schon.", "Schon."},
        {"Leer ", "Leer "},
        {"Ach!", "Ach!"},
        {"'x'", "'x'"},
        {"(a)", "(a)"},
        {"a-", "a-"},
        {"", ""},
        {"Gr\xFC\xDF", "Gr\xFC\xDF."},
        {"x/", "x/."},
    };
    for (const auto& c : cases) EXPECT_EQ(WithFullStop(c.message), c.shown) << c.message;
}

TEST_F(WindowTest, GrowingTheWindowWidensBothPanesAndHeightensOnlyTheOutput) {
    // The sizes are read before the window grows, so the checks are about the gain, not about
    // absolute sizes: 200 more in width for both panes, 150 more in height for the output alone.
    const QSize input = InputPane()->size();
    const QSize output = OutputPane()->size();
    form->resize(TForm1::kClientWidth + 200, TForm1::kClientHeight + 150);
    QApplication::processEvents();
    EXPECT_EQ(InputPane()->width(), input.width() + 200);
    EXPECT_EQ(OutputPane()->width(), output.width() + 200);
    EXPECT_EQ(InputPane()->height(), input.height());
    EXPECT_EQ(OutputPane()->height(), output.height() + 150);
    EXPECT_EQ(ReadButton()->geometry(), QRect(16, 506 + 150, 75, 25));
    EXPECT_EQ(Control<QGroupBox>("GroupBox7")->geometry(), QRect(600, 336 + 150, 113, 89));

    // Far below the minimum size, so the window is held at the design's size instead of becoming
    // 100 by 100.
    form->resize(100, 100);
    QApplication::processEvents();
    EXPECT_EQ(form->size(), QSize(TForm1::kClientWidth, TForm1::kClientHeight));
}

TEST_F(WindowTest, TheSplitterKeepsItsLimits) {
    PaneSplitter& splitter = *Splitter();
    // The lower pane keeps 40 pixels, so in a splitter 300 high the upper pane could have at most
    // 260.
    const int most = splitter.height() - 40;
    EXPECT_EQ(splitter.UpperHeightFor(100), 100);
    EXPECT_EQ(splitter.UpperHeightFor(31), 31);
    // Heights do not stop at a minimum of 31 but jump: 31 is kept, while 30 and less, negative
    // values included, mean collapsed.
    EXPECT_EQ(splitter.UpperHeightFor(30), 0);
    EXPECT_EQ(splitter.UpperHeightFor(-5), 0);
    EXPECT_EQ(splitter.UpperHeightFor(10000), most);

    // Qt numbers handles by the widget after them: handle 1 is the bar between the two panes, and
    // handle 0 stays hidden.
    QWidget* handle = splitter.handle(1);
    const QPoint grip(handle->width() / 2, 5);
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip + QPoint(0, 40));
    EXPECT_EQ(InputGroup()->height(), 152);  // nothing moves before the release
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(0, 40));
    // 152 plus the 40 pixels dragged. The handle stands still until the release, so the offset
    // from the grip is the whole distance.
    EXPECT_EQ(InputGroup()->height(), 192);

    // Escape cancels a drag.
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip + QPoint(0, -100));
    QTest::keyClick(handle, Qt::Key_Escape);
    // Without the Escape this release would set 192 - 100 = 92. After a cancelled drag it must
    // have no effect.
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(0, -100));
    EXPECT_EQ(InputGroup()->height(), 192);

    // Dragged up to 30 pixels or less, the input pane collapses.
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    // There is no mouse move here, so the place of the release alone sets the height: 192 - 170 =
    // 22, which is below 31 and becomes 0.
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(0, -170));
    EXPECT_EQ(InputGroup()->height(), 0);
}

// Dragged as a user drags it, the bar stops nowhere but at the design's
// limits: any height from 31 to the panel's less 40, or collapsed.
TEST_F(WindowTest, TheSplitterReachesEveryHeightBetweenItsLimits) {
    PaneSplitter& splitter = *Splitter();
    QWidget* handle = splitter.handle(1);
    const int most = splitter.height() - 40;
    const auto dragTo = [&](int upper) {
        const QPoint grip(handle->width() / 2, 5);
        // The handle's top edge stands at the upper pane's height, so the distance to drag is the
        // wanted height less this value: from 152 to 31 it is -121. Reading it anew each time lets
        // the calls follow one another from any position, even collapsed.
        const int from = handle->y();
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        QTest::mouseMove(handle, grip + QPoint(0, upper - from));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(0, upper - from));
        return InputGroup()->height();
    };
    // The heights go up and down in turn, so that a bar which sticks or snaps in one direction is
    // noticed.
    for (const int upper : {31, 100, 60, most, 97, 202, 250}) EXPECT_EQ(dragTo(upper), upper) << upper;
    EXPECT_EQ(dragTo(most + 50), most);
    EXPECT_GE(OutputGroup()->height(), PaneSplitter::kMinimumPaneHeight);
    EXPECT_EQ(dragTo(30), 0);
    EXPECT_EQ(dragTo(120), 120);  // and it opens again
}

// No label runs into a control beside it, and each shows its whole text.
TEST_F(WindowTest, LabelsFitBetweenTheirNeighbours) {
    for (QLabel* label : form->findChildren<QLabel*>()) {
        // Labels outside a group box, and those that would stay hidden in the shown window, are
        // left out.
        if (!label->isVisibleTo(form.get()) || qobject_cast<QGroupBox*>(label->parentWidget()) == nullptr)
            continue;
        const QString name = label->objectName();
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
            << name.toStdString();
        for (QObject* child : label->parentWidget()->children()) {
            // children() also returns objects that are not widgets, such as layouts; the cast
            // yields null for them and the next line skips them.
            auto* other = qobject_cast<QWidget*>(child);
            if (!other || other == label || !other->isVisibleTo(form.get())) continue;
            EXPECT_FALSE(label->geometry().intersects(other->geometry()))
                << name.toStdString() << " " << label->geometry().x() << "+" << label->width() << " overlaps "
                << other->objectName().toStdString() << " at " << other->geometry().x();
        }
        EXPECT_TRUE(label->parentWidget()->contentsRect().contains(label->geometry())) << name.toStdString();
    }
}

}  // namespace
}  // namespace velkor::test

namespace velkor::test {
namespace {

// A failure shown while the splitter is dragged ends the drag: the box
// blocks the window, and the splitter cancels its own drag.
TEST_F(WindowTest, AnErrorBoxCancelsASplitterDrag) {
    QWidget* handle = Splitter()->handle(1);
    const QPoint grip(handle->width() / 2, 5);
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip + QPoint(0, 60));
    // Makes sure that a drag is really under way; otherwise the same question after the error box
    // would be answered with false for the wrong reason.
    ASSERT_TRUE(Splitter()->Dragging());
    auto shown = std::make_shared<ShownError>();
    auto answer = ExpectErrorBox(shown);
    ShowErrorBox("Stream-Write-Fehler");
    ASSERT_TRUE(answer->Finished());
    EXPECT_FALSE(Splitter()->Dragging());
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(0, 60));
    // A drag that had survived the box would have ended at 152 + 60 = 212 on the release.
    EXPECT_EQ(InputGroup()->height(), 152);
}

}  // namespace
}  // namespace velkor::test
