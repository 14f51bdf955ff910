#include "application.h"

#include <exception>

#include "error_box.h"

namespace velkor {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName("velkor");
    setApplicationDisplayName("Velkor");
    setApplicationVersion("1.1b");
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        if (gate_ && gate_(receiver, event)) return true;
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowErrorBox(error.what());
    } catch (...) {
        ShowErrorBox("Unbekannter Fehler");
    }
    return true;
}

}  // namespace velkor
