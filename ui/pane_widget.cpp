#include "ui/pane_widget.h"

#include <QKeyEvent>

namespace velkor {

PaneWidget::PaneWidget(QWidget* parent) : QsciScintilla(parent) {
    setUtf8(false);  // one byte, one character
    setEolMode(EolWindows);
    setWrapMode(WrapNone);
    setFolding(NoFoldStyle);
    setMarginLineNumbers(0, false);
    for (int margin = 0; margin < 5; ++margin) setMarginWidth(margin, 0);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1L);
    SendScintilla(SCI_SETPASTECONVERTENDINGS, 1L);
}

void PaneWidget::keyPressEvent(QKeyEvent* event) {
    const bool ctrlOrAlt = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    if (!ctrlOrAlt && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)) {
        QWidget::focusNextPrevChild(event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
        return;
    }
    QsciScintilla::keyPressEvent(event);
}

}  // namespace velkor
