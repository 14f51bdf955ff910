#pragma once

#include <Qsci/qsciscintilla.h>

namespace velkor {

// A multi-line pane for plain single-byte text: no margins, folding, styling
// or wrapping, both scroll bars, CR LF line ends; Tab moves the focus on.
class PaneWidget : public QsciScintilla {
    Q_OBJECT
public:
    explicit PaneWidget(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace velkor
