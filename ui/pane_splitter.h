#pragma once

#include <QSplitter>

namespace velkor {

// The bar between the input and the output pane. A drag shows where the bar
// will go and moves it on release; Escape cancels. The upper pane keeps at
// least 30 pixels below it, and collapses when dragged to 30 pixels or less.
// A modal box that opens during a drag cancels it.
class PaneSplitter : public QSplitter {
    Q_OBJECT
public:
    static constexpr int kMinimumPaneHeight = 30;

    explicit PaneSplitter(QWidget* parent = nullptr);

    // The upper pane's height after a release with the bar's top at pos.
    int UpperHeightFor(int pos) const;
    // Ends a drag under way without moving anything.
    void CancelDrag();
    bool Dragging() const { return dragging_; }

protected:
    QSplitterHandle* createHandle() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class PaneSplitterHandle;
    void StartDrag(int pos);
    void MoveDrag(int pos);
    void FinishDrag(int pos);

    bool dragging_ = false;
};

}  // namespace velkor
