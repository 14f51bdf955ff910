/*
 * Shows a rubber band while the bar is dragged and resizes the panes only on release. The handle
 * turns mouse positions into the bar's top in splitter coordinates for StartDrag, MoveDrag and
 * FinishDrag. Once dragging_ is cleared, the rest of the gesture is ignored until the next left
 * press.
 */
#include "ui/pane_splitter.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSplitterHandle>
#include <algorithm>

namespace velkor {

class PaneSplitterHandle : public QSplitterHandle {
public:
    PaneSplitterHandle(Qt::Orientation orientation, PaneSplitter* parent)
        : QSplitterHandle(orientation, parent), splitter_(parent) {
        setCursor(Qt::SizeVerCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        grabOffset_ = static_cast<int>(event->position().y());
        // Lets Escape reach the handle while the focus stays in a pane; CancelDrag gives the
        // keyboard back.
        grabKeyboard();
        splitter_->StartDrag(BarTop(event));
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (splitter_->Dragging()) splitter_->MoveDrag(BarTop(event));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || !splitter_->Dragging()) return;
        releaseKeyboard();
        splitter_->FinishDrag(BarTop(event));
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape && splitter_->Dragging()) splitter_->CancelDrag();
    }

private:
    int BarTop(QMouseEvent* event) const {
        // Keeps the grabbed spot under the pointer: gripped 3 pixels down, a pointer at 203 in the
        // splitter means a top at 200.
        return mapToParent(event->position().toPoint()).y() - grabOffset_;
    }

    PaneSplitter* splitter_;
    int grabOffset_ = 0;
};

PaneSplitter::PaneSplitter(QWidget* parent) : QSplitter(Qt::Vertical, parent) {
    setOpaqueResize(false);
    setChildrenCollapsible(true);
}

QSplitterHandle* PaneSplitter::createHandle() { return new PaneSplitterHandle(orientation(), this); }

int PaneSplitter::UpperHeightFor(int pos) const {
    const int most = height() - handleWidth() - kMinimumPaneHeight;
    const int upper = std::min(pos, most);
    // With height 400 and a 5-pixel handle the cap is 365: pos 390 gives 365, 31 stays 31, 30 or a
    // negative pos gives 0.
    return upper <= kMinimumPaneHeight ? 0 : upper;
}

void PaneSplitter::StartDrag(int pos) {
    dragging_ = true;
    // A modal box blocks the window: the drag must not outlive that.
    window()->installEventFilter(this);
    MoveDrag(pos);
}

bool PaneSplitter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::WindowBlocked) CancelDrag();
    return QSplitter::eventFilter(watched, event);
}

void PaneSplitter::MoveDrag(int pos) { setRubberBand(UpperHeightFor(pos)); }

void PaneSplitter::FinishDrag(int pos) {
    const int upper = UpperHeightFor(pos);
    CancelDrag();
    // A 0 collapses the upper pane, which setChildrenCollapsible permits.
    setSizes({upper, height() - handleWidth() - upper});
}

void PaneSplitter::CancelDrag() {
    if (!dragging_) return;
    dragging_ = false;
    window()->removeEventFilter(this);
    // A negative position hides the band.
    setRubberBand(-1);
    if (handle(1)) handle(1)->releaseKeyboard();
}

}  // namespace velkor
