#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace velkor::test {

// A test with a folder of its own under /tmp, removed afterwards.
class ScratchFolderTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/velkor-io-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

    std::string dir;
};

}  // namespace velkor::test
