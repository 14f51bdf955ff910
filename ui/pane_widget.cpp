#include "ui/pane_widget.h"

#include <QKeyEvent>

namespace velkor {

PaneWidget::PaneWidget(QWidget* parent) : QsciScintilla(parent) {
    // A document without a style byte per character (plain text needs
    // none), and with room for texts beyond 2 GB: half the memory for the
    // same text.
    const long document =
        SendScintilla(SCI_CREATEDOCUMENT, 0UL,
                      static_cast<long>(SC_DOCUMENTOPTION_STYLES_NONE | SC_DOCUMENTOPTION_TEXT_LARGE));
    SendScintilla(SCI_SETDOCPOINTER, 0UL, document);
    SendScintilla(SCI_RELEASEDOCUMENT, 0UL, document);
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
