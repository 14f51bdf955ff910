#pragma once

#include <QApplication>

namespace velkor {

// The application object. A failure that escapes any event handler ends up
// in the error box here instead of reaching Qt.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace velkor
