#include "io/signal_cleanup.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <string>

#include "tests/io/scratch_folder.h"

namespace velkor {
namespace {

class SignalCleanupTest : public test::ScratchFolderTest {};

// A remembered file goes when a catchable signal ends the process, and the
// process still dies of that signal; a forgotten one stays.
TEST_F(SignalCleanupTest, ARememberedFileGoesWithTheProcess) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        for (const bool forget : {false, true}) {
            const std::string path = dir + "/.velkor-temp";
            std::ofstream(path) << "x";
            const pid_t child = ::fork();
            if (child == 0) {
                signal_cleanup::Remember(path);
                if (forget) signal_cleanup::Forget();
                ::raise(signal);
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal;
            EXPECT_EQ(::access(path.c_str(), F_OK) == 0, forget) << signal;
            ::unlink(path.c_str());
        }
    }
}

}  // namespace
}  // namespace velkor
