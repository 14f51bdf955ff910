#include "ui/leave_check_gate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace velkor {

LeaveCheckGate::LeaveCheckGate(QWidget& window, Check check) : window_(window), check_(std::move(check)) {}

void LeaveCheckGate::CheckOnLeaving(QWidget& box) {
    boxes_.append(&box);
    // Tab is handled inside the box's own event handling: a filter on the
    // box sees it first.
    box.installEventFilter(this);
}

void LeaveCheckGate::WatchClicks() {
    if (watchingClicks_ || !window_.windowHandle()) return;
    // A click reaches the platform window before Qt hands it to a widget and
    // moves the focus for it.
    window_.windowHandle()->installEventFilter(this);
    watchingClicks_ = true;
}

bool LeaveCheckGate::ChecksOnLeaving(QWidget* widget) const { return boxes_.contains(widget); }

bool LeaveCheckGate::PressMovesFocus(QWidget* target, QWidget* focused) {
    // The way Qt picks the widget that a click focuses: the first one up the
    // parent chain that takes focus by click.
    for (QWidget* w = target; w; w = w->parentWidget()) {
        if (w == focused) return false;
        if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus)) return true;
        if (w->isWindow()) return false;
    }
    return false;
}

bool LeaveCheckGate::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress) {
        auto* box = qobject_cast<QWidget*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (box && ChecksOnLeaving(box) && box->hasFocus() && tab &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            return !check_(*box);
        }
        return false;
    }
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) &&
        watched == window_.windowHandle() && !QWidget::mouseGrabber()) {
        QWidget* focused = QApplication::focusWidget();
        if (!focused || !ChecksOnLeaving(focused)) return false;
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        QWidget* target = window_.childAt(pos);
        if (PressMovesFocus(target ? target : &window_, focused)) return !check_(*focused);
    }
    return false;
}

}  // namespace velkor
