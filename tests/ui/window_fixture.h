#pragma once

#include <gtest/gtest.h>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>

#include "ui/Unit1.h"
#include "io/code_page.h"
#include "tests/ui/modal_answer.h"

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

    std::unique_ptr<TForm1> form;
};

}  // namespace velkor::test
