#pragma once

#include <QList>
#include <QObject>
#include <functional>

class QWidget;

namespace velkor {

// Keeps the focus in a number box whose text fails its leave check. A Tab
// out of the box, or a click that would give another control of the window
// the focus, is stopped before Qt moves the focus; the check itself shows
// its failure.
class LeaveCheckGate : public QObject {
    Q_OBJECT
public:
    // Runs the leave check of box; false when it failed.
    using Check = std::function<bool(QWidget& box)>;

    LeaveCheckGate(QWidget& window, Check check);

    // Leaving box runs the check.
    void CheckOnLeaving(QWidget& box);
    // Starts watching the window's clicks; needs the window's platform
    // window, so call it once the window is shown. Repeated calls do nothing.
    void WatchClicks();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool ChecksOnLeaving(QWidget* widget) const;
    // Whether a press on target would move the focus away from focused.
    static bool PressMovesFocus(QWidget* target, QWidget* focused);

    QWidget& window_;
    Check check_;
    QList<QWidget*> boxes_;
    bool watchingClicks_ = false;
};

}  // namespace velkor
