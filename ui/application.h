#pragma once

#include <QApplication>
#include <QTemporaryDir>
#include <functional>

namespace velkor {

// The title under which the program shows its failures.
inline constexpr const char* kApplicationTitle = "Velkor";

// The application object. A failure that escapes any event handler ends up
// in the error box here instead of reaching Qt.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Sees every event before Qt handles any of it (before a click moves the
    // focus, say); returning true swallows the event.
    using EventGate = std::function<bool(QObject* receiver, QEvent* event)>;
    void SetEventGate(EventGate gate) { gate_ = std::move(gate); }

private:
    QTemporaryDir settingsFolder_;
    EventGate gate_;
};

}  // namespace velkor
