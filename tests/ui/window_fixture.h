#pragma once

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>

#include "tests/ui/modal_answer.h"
#include "ui/Unit1.h"
#include "ui/number_edit.h"
#include "ui/pane_splitter.h"
#include "ui/pane_widget.h"
#include "ui/widget_text.h"

#include <ostream>

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace velkor::test {

// A shown, active main window.
class WindowTest : public testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TForm1>();
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void TearDown() override {
        ModalAnswer::CancelAll();
        form.reset();
    }

    // Answers the next error box with OK and remembers what it showed.
    struct ShownError {
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
    };
    std::shared_ptr<ModalAnswer> ExpectErrorBox(std::shared_ptr<ShownError> shown) {
        return ModalAnswer::Next<QMessageBox>(
            [shown](QMessageBox& box) {
                shown->title = box.windowTitle();
                shown->text = box.text();
                shown->icon = box.icon();
                shown->buttons = box.standardButtons();
                if (QAbstractButton* ok = box.button(QMessageBox::Ok)) {
                    ok->click();
                } else {
                    ADD_FAILURE() << "unexpected box: " << box.text().toStdString();
                    box.reject();  // fail the checks, not the process
                }
            },
            "ErrorBox");
    }

    // Activation is asynchronous: after a box closes, wait until the window is
    // active again before looking at the focus.
    void Settle() { ASSERT_TRUE(QTest::qWaitForWindowActive(form.get())); }

    static QString Text(const std::string& cp1252) { return FromCodePage(cp1252); }

    // A click as the window system delivers it: to the platform window first,
    // which hands it to the widget under the mouse. (A click sent straight
    // to the widget would skip what the window does before.)
    void UserClick(QWidget* target) const {
        const QPoint at = target->mapTo(form.get(), target->rect().center());
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, at);
    }

    // A control of the window, by the object name of the window's design.
    template <typename T = QWidget>
    T* Control(const char* name) const {
        T* control = form->findChild<T*>(name);
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    QPushButton* ReadButton() const { return Control<QPushButton>("Button1"); }
    QPushButton* AppendButton() const { return Control<QPushButton>("Button2"); }
    QPushButton* WriteButton() const { return Control<QPushButton>("Button3"); }
    PaneWidget* InputPane() const { return Control<PaneWidget>("Memo1"); }
    PaneWidget* OutputPane() const { return Control<PaneWidget>("Memo2"); }
    QGroupBox* InputGroup() const { return Control<QGroupBox>("GroupBox3"); }
    QGroupBox* OutputGroup() const { return Control<QGroupBox>("GroupBox2"); }
    PaneSplitter* Splitter() const { return Control<PaneSplitter>("Splitter1"); }
    NumberEdit* LonMinBox() const { return Control<NumberEdit>("Edit1"); }
    NumberEdit* LonMaxBox() const { return Control<NumberEdit>("Edit2"); }
    NumberEdit* LatMinBox() const { return Control<NumberEdit>("Edit3"); }
    NumberEdit* LatMaxBox() const { return Control<NumberEdit>("Edit4"); }
    NumberEdit* MaxCharsBox() const { return Control<NumberEdit>("Edit5"); }
    // CheckBox1 to CheckBox6: keep traditional, multi, webcam, event, virtual, unknown caches.
    QCheckBox* KeepTypeBox(int i) const {
        return Control<QCheckBox>(qPrintable(QString("CheckBox%1").arg(i)));
    }
    QCheckBox* AddWaypointIdBox() const { return Control<QCheckBox>("CheckBox7"); }
    QCheckBox* AddCacheTypeBox() const { return Control<QCheckBox>("CheckBox8"); }
    QCheckBox* AddCacheSizeBox() const { return Control<QCheckBox>("CheckBox9"); }
    QCheckBox* AddTextBox() const { return Control<QCheckBox>("CheckBox10"); }
    QLabel* RecordsFigure() const { return Control<QLabel>("Label8"); }
    QLabel* SizeFigure() const { return Control<QLabel>("Label9"); }
    QLabel* ErrorsFigure() const { return Control<QLabel>("Label10"); }

    std::unique_ptr<TForm1> form;
};

}  // namespace velkor::test
