#include "ui/application.h"

#include <QSettings>
#include <exception>

#include "io/messages.h"
#include "ui/error_box.h"
#include "velkor_version.h"

namespace velkor {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    // No display name: Qt would append it to every window title.
    setApplicationName("velkor");
    setApplicationVersion(VELKOR_VERSION);
    // Qt's file dialogs keep their history in a settings file; the program
    // keeps what it remembers only while it runs, in a folder that goes with it.
    if (settingsFolder_.isValid()) {
        for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
            QSettings::setPath(format, QSettings::UserScope, settingsFolder_.path());
        }
    }
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowErrorBox(error.what());
    } catch (...) {
        ShowErrorBox(messages::kUnknownError);
    }
    return true;
}

}  // namespace velkor
