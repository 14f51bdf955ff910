#include "ui/error_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include "ui/widget_text.h"

namespace velkor {

void ShowErrorBox(std::string_view message) {
    // What holds the mouse lets go; a splitter drag under way cancels itself
    // when the box blocks its window.
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();

    QPointer<QWidget> focus = QApplication::focusWidget();
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(kApplicationTitle),
                    FromCodePage(WithFullStop(message)), QMessageBox::Ok, QApplication::activeWindow());
    box.setObjectName("ErrorBox");
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    if (focus) {
        focus->window()->activateWindow();
        focus->setFocus(Qt::ActiveWindowFocusReason);
    }
}

}  // namespace velkor
