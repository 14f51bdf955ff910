/*
 * Reduces a key press to one single-byte character and lets a handler veto it before the line edit
 * acts. keyPressEvent asks TypedCharacter first; keys without a character, and all keys while no
 * handler is set, go straight to QLineEdit. Of the handler's answers only 0 and 8 change the
 * outcome: with another value the original event goes on as it came.
 */
#include "ui/number_edit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <limits>

#include "ui/widget_text.h"

namespace velkor {

NumberEdit::NumberEdit(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
    setMaxLength(std::numeric_limits<int>::max());
}

bool NumberEdit::TypedCharacter(const QKeyEvent& event, char& character) {
    const int key = event.key();
    const auto modifiers = event.modifiers();
    // Ctrl+C gives 3, Ctrl+H gives 8. Ctrl with Alt is left out, since AltGr can arrive that way;
    // its text is used below.
    if ((modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier) && key >= Qt::Key_A &&
        key <= Qt::Key_Z) {
        character = static_cast<char>(key - Qt::Key_A + 1);
        return true;
    }
    switch (key) {
        case Qt::Key_Backspace:
            character = 8;
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            character = 13;
            return true;
        case Qt::Key_Escape:
            character = 27;
            return true;
        case Qt::Key_Delete:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return false;
        default:
            break;
    }
    const QString text = event.text();
    if (text.isEmpty() || text.at(0).unicode() == 0x7F) return false;
    // A surrogate pair is converted whole, as half of one is no character; only the first byte of
    // the result is kept.
    character = ToCodePage(text.left(text.at(0).isHighSurrogate() ? 2 : 1))[0];
    return true;
}

void NumberEdit::keyPressEvent(QKeyEvent* event) {
    char character = 0;
    if (!TypedCharacter(*event, character) || !onKeyPress_) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    onKeyPress_(*this, character);
    if (character == 0) {
        event->accept();  // discarded before the box sees it
        return;
    }
    if (character == 8 && event->key() != Qt::Key_Backspace) {
        // Ctrl+H types a backspace, too.
        QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QLineEdit::keyPressEvent(&backspace);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void NumberEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    // A mouse click is not among these reasons, so it doesn't select the whole text.
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
        reason == Qt::ShortcutFocusReason || reason == Qt::OtherFocusReason) {
        selectAll();
    }
}

}  // namespace velkor
