// One application object for all window tests, on the offscreen platform
// unless the caller chose another one.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>

#include "ui/application.h"

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // A scratch home, so that a test sees whatever the window writes there.
    QTemporaryDir home;
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    unsetenv("XDG_CONFIG_HOME");
    testing::InitGoogleTest(&argc, argv);
    velkor::Application app(argc, argv);
    return RUN_ALL_TESTS();
}
