#pragma once

#include <QGroupBox>

namespace velkor {

// A group box whose frame runs through the middle of its caption, the
// caption standing in a gap of the top line. The design's positions count
// from the box's top edge with the frame drawn so: children placed 16 pixels
// down sit inside the frame, where the style's own group box would draw its
// top line below the caption and through them.
class CaptionGroupBox : public QGroupBox {
public:
    explicit CaptionGroupBox(const QString& caption, QWidget* parent = nullptr)
        : QGroupBox(caption, parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace velkor
