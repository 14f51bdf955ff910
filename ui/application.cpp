#include "ui/application.h"

#include <QSettings>
#include <exception>
#include <new>

#include "conversion/failure.h"
#include "io/messages.h"
#include "ui/error_box.h"
#include "velkor_version.h"

namespace velkor {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    // No display name: Qt would append it to every window title.
    setApplicationName("velkor");
    setApplicationVersion(VELKOR_VERSION);
    // Qt's file dialogs keep their history in a settings file. The program
    // stores nothing: settings go to a folder that cannot exist (below a
    // device), so nothing reaches the disk even if the process is killed;
    // the dialogs' state lives in memory (FileDialogState).
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        for (const auto scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, "/dev/null/velkor-stores-no-settings");
    }
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const Failure& failure) {
        ShowErrorBox(failure.message());
    } catch (const std::bad_alloc&) {
        ShowErrorBox(messages::kOutOfMemory);
    } catch (const std::exception& error) {
        ShowErrorBox(error.what());
    } catch (...) {
        ShowErrorBox(messages::kUnknownError);
    }
    return true;
}

}  // namespace velkor
