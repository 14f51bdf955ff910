#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>

#include "conversion/decimal_separator.h"
#include "ui/error_box.h"
#include "ui/number_edit.h"
#include "ui/pane_splitter.h"
#include "ui/text_pane.h"
#include "tests/ui/window_fixture.h"

namespace velkor::test {
namespace {

// Counts focus-in events and mouse presses that reach a widget.
class Witness : public QObject {
public:
    explicit Witness(QWidget* widget) { widget->installEventFilter(this); }
    int focusIns = 0;
    int presses = 0;

protected:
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
    EXPECT_EQ(form->geometry().topLeft(), QPoint(215, 30));
    EXPECT_EQ(form->size(), QSize(TForm1::kClientWidth, TForm1::kClientHeight));
    EXPECT_EQ(form->minimumSize(), QSize(TForm1::kClientWidth, TForm1::kClientHeight));

    const struct {
        QLineEdit* box;
        const char* text;
    } boxes[] = {{form->Edit1, "-180.0"},
                 {form->Edit2, "180.0"},
                 {form->Edit3, "-180.0"},
                 {form->Edit4, "180.0"},
                 {form->Edit5, "40"}};
    for (const auto& b : boxes) EXPECT_EQ(b.box->text(), b.text) << b.box->objectName().toStdString();

    const QCheckBox* checks[] = {form->CheckBox1, form->CheckBox2, form->CheckBox3, form->CheckBox4,
                                 form->CheckBox5, form->CheckBox6, form->CheckBox7, form->CheckBox8,
                                 form->CheckBox9, form->CheckBox10};
    const char* captions[] = {"Traditional/Normal", "Multi",     "Webcam",    "Event", "Virtual", "Unknown",
                              "Waypoint ID",        "Cachetype", "Cachesize", "Text"};
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(checks[i]->isChecked()) << i;
        EXPECT_EQ(checks[i]->text(), captions[i]);
    }
    EXPECT_EQ(form->Button1->text(), "Read");
    EXPECT_EQ(form->Button2->text(), "Append");
    EXPECT_EQ(form->Button3->text(), "Write");
    for (QLabel* figure : {form->Label8, form->Label9, form->Label10}) EXPECT_EQ(figure->text(), "0");
    EXPECT_EQ(form->Label5->text(), "Records:");
    EXPECT_EQ(form->Label1->text(), "< LON <");
    EXPECT_EQ(form->Label1->font().pixelSize(), 14);  // 15 does not fit its place
    EXPECT_EQ(form->Label3->font().pixelSize(), 11);
    EXPECT_EQ(form->GroupBox1->title(), "Filter");
    EXPECT_EQ(form->GroupBox3->title(), "Input");
    EXPECT_EQ(form->GroupBox2->title(), "Output");
    EXPECT_EQ(TextPane(*form->Memo1).WholeText(), "");
    EXPECT_EQ(TextPane(*form->Memo2).WholeText(), "");
    EXPECT_EQ(form->Button1->geometry(), QRect(16, 506, 75, 25));
    EXPECT_EQ(form->GroupBox1->geometry(), QRect(8, 336, 573, 163));
    EXPECT_EQ(form->Panel1->geometry(), QRect(8, 16, 705, 313));
    EXPECT_EQ(form->GroupBox3->height(), 152);
    EXPECT_EQ(QApplication::focusWidget(), form->Button1);
}

TEST_F(WindowTest, FirstShowMakesTheFullStopTheSeparatorForGood) {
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
    SetDecimalSeparator('.');
}

TEST_F(WindowTest, TabOrderRunsThroughEveryControlAndBack) {
    form->Button1->setFocus(Qt::TabFocusReason);
    const char* expected[] = {"Button2",   "Button3",   "Memo2",     "Memo1",      "CheckBox1",
                              "CheckBox2", "CheckBox3", "CheckBox4", "CheckBox5",  "CheckBox6",
                              "CheckBox7", "CheckBox8", "CheckBox9", "CheckBox10", "Edit5",
                              "Edit1",     "Edit2",     "Edit3",     "Edit4",      "Button1"};
    for (const char* name : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget()->objectName(), name);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "Edit4");
    // A box reached from the keyboard has its whole text selected.
    EXPECT_EQ(form->Edit4->selectedText(), "180.0");
}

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
    QApplication::clipboard()->setText("999");
    for (NumberEdit* box : {form->Edit1, form->Edit2, form->Edit3, form->Edit4, form->Edit5}) {
        const bool integerBox = box == form->Edit5;
        for (const KeyCase& c : cases) {
            box->setFocus();
            box->setText("12");
            box->setCursorPosition(1);
            box->deselect();
            QTest::keyClick(box, c.key, c.modifiers);
            const bool changed = box->text() != "12";
            EXPECT_EQ(changed, integerBox ? c.changesIntegerBox : c.changesDecimalBox)
                << box->objectName().toStdString() << " key " << c.key << " gave "
                << box->text().toStdString();
        }
        box->setText("40");
    }
    // Keys that type nothing move the caret as usual.
    form->Edit1->setFocus();
    form->Edit1->setText("123");
    form->Edit1->setCursorPosition(3);
    QTest::keyClick(form->Edit1, Qt::Key_Home);
    EXPECT_EQ(form->Edit1->cursorPosition(), 0);
    QTest::keyClick(form->Edit1, Qt::Key_Right);
    EXPECT_EQ(form->Edit1->cursorPosition(), 1);
    // Enter and Escape are discarded too: nothing else reacts to them.
    QTest::keyClick(form->Edit1, Qt::Key_Return);
    QTest::keyClick(form->Edit1, Qt::Key_Escape);
    EXPECT_EQ(form->Edit1->text(), "123");
    form->Edit1->setText("-180.0");
}

TEST_F(WindowTest, ABadBoxCannotBeLeftWithTab) {
    Witness edit2(form->Edit2);
    form->Edit1->setFocus(Qt::TabFocusReason);
    form->Edit1->setText("1.2.3");
    auto shown = std::make_shared<ShownError>();
    auto answer = ExpectErrorBox(shown);
    QTest::keyClick(form->Edit1, Qt::Key_Tab);
    ASSERT_TRUE(answer->Finished());
    Settle();
    EXPECT_EQ(shown->title, "Velkor");
    EXPECT_EQ(shown->text, Text("'1.2.3' ist kein g\xFCltiger Gleitkommawert."));
    EXPECT_EQ(shown->icon, QMessageBox::Critical);
    EXPECT_EQ(shown->buttons, QMessageBox::Ok);
    EXPECT_EQ(QApplication::focusWidget(), form->Edit1);
    EXPECT_EQ(form->Edit1->text(), "1.2.3");
    EXPECT_EQ(form->Edit1->selectedText(), "1.2.3");
    EXPECT_EQ(edit2.focusIns, 0);

    // Again, backwards: the box shows again while the text stays wrong.
    answer = ExpectErrorBox(shown);
    QTest::keyClick(form->Edit1, Qt::Key_Backtab);
    EXPECT_TRUE(answer->Finished());
    Settle();
    EXPECT_EQ(QApplication::focusWidget(), form->Edit1);

    form->Edit1->setText(".");
    QTest::keyClick(form->Edit1, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form->Edit2);
}

TEST_F(WindowTest, ABadBoxCannotBeLeftWithAClick) {
    Witness check(form->CheckBox1);
    Witness button(form->Button2);
    form->Edit5->setFocus(Qt::TabFocusReason);
    form->Edit5->setText("");
    auto shown = std::make_shared<ShownError>();
    auto answer = ExpectErrorBox(shown);
    QTest::mouseClick(form->CheckBox1, Qt::LeftButton);
    ASSERT_TRUE(answer->Finished());
    Settle();
    EXPECT_EQ(shown->text, Text("'' ist kein g\xFCltiger Integerwert."));
    EXPECT_EQ(QApplication::focusWidget(), form->Edit5);
    EXPECT_TRUE(form->CheckBox1->isChecked());
    EXPECT_EQ(check.focusIns + check.presses, 0);

    QSignalSpy clicked(form->Button2, &QPushButton::clicked);
    answer = ExpectErrorBox(shown);
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    EXPECT_TRUE(answer->Finished());
    Settle();
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(button.presses, 0);

    // A click on a label moves no focus and checks nothing.
    QTest::mouseClick(form->Label5, Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), form->Edit5);

    form->Edit5->setText("7");
    QTest::mouseClick(form->CheckBox1, Qt::LeftButton);
    EXPECT_FALSE(form->CheckBox1->isChecked());
}

TEST_F(WindowTest, TheWindowClosesEvenWithABadBox) {
    form->Edit3->setFocus(Qt::TabFocusReason);
    form->Edit3->setText("-");
    auto answer = ExpectErrorBox(std::make_shared<ShownError>());
    EXPECT_TRUE(form->close());  // a box would have been answered inside close()
    EXPECT_FALSE(answer->Finished());
    EXPECT_FALSE(form->isVisible());
}

TEST_F(WindowTest, LeaveChecksAcceptTheInitialTextsAndNumbers) {
    const struct {
        NumberEdit* box;
        const char* text;
        bool passes;
    } cases[] = {
        {form->Edit1, "-180.0", true}, {form->Edit1, ".", true},    {form->Edit1, "", false},
        {form->Edit1, "-", false},     {form->Edit1, "1-2", false}, {form->Edit4, "180.0", true},
        {form->Edit5, "40", true},     {form->Edit5, "", false},    {form->Edit5, "0040", true},
        {form->Edit2, "9e", true},     {form->Edit3, "--1", false}, {form->Edit5, "99999999999", false},
    };
    for (const auto& c : cases) {
        c.box->setFocus(Qt::TabFocusReason);
        c.box->setText(c.text);
        auto answer = ExpectErrorBox(std::make_shared<ShownError>());
        QTest::keyClick(c.box, Qt::Key_Tab);
        EXPECT_EQ(answer->Finished(), !c.passes) << c.text;
        Settle();
        EXPECT_EQ(QApplication::focusWidget() != c.box, c.passes) << c.text;
        ModalAnswer::CancelAll();  // a passing text leaves its answer waiting
        c.box->setText("1");
    }
}

TEST(ErrorBoxTest, AddsAFullStopOnlyAfterALetterOrDigitOrHigher) {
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
    const QSize input = form->Memo1->size();
    const QSize output = form->Memo2->size();
    form->resize(TForm1::kClientWidth + 200, TForm1::kClientHeight + 150);
    QApplication::processEvents();
    EXPECT_EQ(form->Memo1->width(), input.width() + 200);
    EXPECT_EQ(form->Memo2->width(), output.width() + 200);
    EXPECT_EQ(form->Memo1->height(), input.height());
    EXPECT_EQ(form->Memo2->height(), output.height() + 150);
    EXPECT_EQ(form->Button1->geometry(), QRect(16, 506 + 150, 75, 25));
    EXPECT_EQ(form->GroupBox7->geometry(), QRect(600, 336 + 150, 113, 89));

    form->resize(100, 100);
    QApplication::processEvents();
    EXPECT_EQ(form->size(), QSize(TForm1::kClientWidth, TForm1::kClientHeight));
}

TEST_F(WindowTest, TheSplitterKeepsItsLimits) {
    PaneSplitter& splitter = *form->Splitter1;
    const int most = splitter.height() - 40;
    EXPECT_EQ(splitter.UpperHeightFor(100), 100);
    EXPECT_EQ(splitter.UpperHeightFor(31), 31);
    EXPECT_EQ(splitter.UpperHeightFor(30), 0);
    EXPECT_EQ(splitter.UpperHeightFor(-5), 0);
    EXPECT_EQ(splitter.UpperHeightFor(10000), most);

    QWidget* handle = splitter.handle(1);
    const QPoint grip(handle->width() / 2, 5);
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip + QPoint(0, 40));
    EXPECT_EQ(form->GroupBox3->height(), 152);  // nothing moves before the release
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(0, 40));
    EXPECT_EQ(form->GroupBox3->height(), 192);

    // Escape cancels a drag.
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip + QPoint(0, -100));
    QTest::keyClick(handle, Qt::Key_Escape);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(0, -100));
    EXPECT_EQ(form->GroupBox3->height(), 192);

    // Dragged up to 30 pixels or less, the input pane collapses.
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(0, -170));
    EXPECT_EQ(form->GroupBox3->height(), 0);
}

// Dragged as a user drags it, the bar stops nowhere but at the design's
// limits: any height from 31 to the panel's less 40, or collapsed.
TEST_F(WindowTest, TheSplitterReachesEveryHeightBetweenItsLimits) {
    PaneSplitter& splitter = *form->Splitter1;
    QWidget* handle = splitter.handle(1);
    const int most = splitter.height() - 40;
    const auto dragTo = [&](int upper) {
        const QPoint grip(handle->width() / 2, 5);
        const int from = handle->y();
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        QTest::mouseMove(handle, grip + QPoint(0, upper - from));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(0, upper - from));
        return form->GroupBox3->height();
    };
    for (const int upper : {31, 100, 60, most, 97, 202, 250}) EXPECT_EQ(dragTo(upper), upper) << upper;
    EXPECT_EQ(dragTo(most + 50), most);
    EXPECT_GE(form->GroupBox2->height(), PaneSplitter::kMinimumPaneHeight);
    EXPECT_EQ(dragTo(30), 0);
    EXPECT_EQ(dragTo(120), 120);  // and it opens again
}

// No label runs into a control beside it, and each shows its whole text.
TEST_F(WindowTest, LabelsFitBetweenTheirNeighbours) {
    for (QLabel* label : form->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(form.get()) || qobject_cast<QGroupBox*>(label->parentWidget()) == nullptr) continue;
        const QString name = label->objectName();
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << name.toStdString();
        for (QObject* child : label->parentWidget()->children()) {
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
