// One application object for all window tests, on the offscreen platform
// unless the caller chose another one.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ui/application.h"

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    testing::InitGoogleTest(&argc, argv);
    velkor::Application app(argc, argv);
    return RUN_ALL_TESTS();
}
