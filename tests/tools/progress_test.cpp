// velkor-convert's progress line: on a terminal only, and gone before the summary.
#include <gtest/gtest.h>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

namespace {

// Records fed to standard input in two parts with a pause between, longer
// than the line waits before it appears.
std::string Part(int first, int count) {
    std::string text;
    for (int i = first; i < first + count; ++i)
        text += "1,T,o,1,1,49,8,Multi,Large,GC" + std::to_string(i) + "\r\n";
    return text;
}

struct TerminalRun {
    int status = -1;
    int signal = 0;        // that ended it
    std::string terminal;  // what standard error's terminal received
};

// GPX caches, in two parts in the same way: the first part opens the file.
std::string GpxPart(int first, int count, bool opens, bool closes) {
    std::string text =
        opens ? "<?xml version=\"1.0\"?>\n<gpx xmlns=\"http://www.topografix.com/GPX/1/0\">\n" : "";
    for (int i = first; i < first + count; ++i) {
        text += "<wpt lat=\"49\" lon=\"8\"><name>GC" + std::to_string(i) +
                "</name><sym>Geocache</sym><groundspeak:cache xmlns:groundspeak="
                "\"http://www.groundspeak.com/cache/1/0/1\"><groundspeak:type>Multi-cache</groundspeak:type>"
                "<groundspeak:container>Large</groundspeak:container></groundspeak:cache></wpt>\n";
    }
    return closes ? text + "</gpx>\n" : text;
}

// velkor-convert with standard error on a pseudo-terminal, standard input a
// pipe that gets first, then after a pause second; interrupt: a signal sent
// once the line is drawn, the input still open.
TerminalRun OnTerminal(const std::vector<std::string>& arguments, int interrupt = 0,
                       const std::string& first = Part(0, 1000),
                       const std::string& second = Part(1000, 2000)) {
    int input[2];
    EXPECT_EQ(::pipe(input), 0);
    int master = -1;
    const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (child == 0) {
        ::dup2(input[0], STDIN_FILENO);
        ::close(input[0]);
        ::close(input[1]);
        std::vector<char*> argv{const_cast<char*>(VELKOR_CONVERT)};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(VELKOR_CONVERT, argv.data());
        ::_exit(127);
    }
    ::close(input[0]);
    TerminalRun run;
    const auto drain = [&](int milliseconds) {
        pollfd ready{master, POLLIN, 0};
        char buffer[4096];
        while (::poll(&ready, 1, milliseconds) > 0) {
            const ssize_t got = ::read(master, buffer, sizeof buffer);
            if (got <= 0) return false;
            run.terminal.append(buffer, static_cast<std::size_t>(got));
        }
        return true;
    };
    EXPECT_EQ(::write(input[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    EXPECT_EQ(::write(input[1], second.data(), second.size()), static_cast<ssize_t>(second.size()));
    if (interrupt != 0) {
        for (int wait = 0; wait < 100 && run.terminal.find("\x1B[K") == std::string::npos; ++wait) drain(100);
        ::kill(child, interrupt);
    }
    ::close(input[1]);
    while (drain(10000)) {
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(master);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return run;
}

TEST(ProgressTest, ATerminalSeesTheLineAndThenAClearSummary) {
    QTemporaryDir dir;
    const std::string out = dir.filePath("out.asc").toStdString();
    const TerminalRun run = OnTerminal({"--name", "GC_slow.db", "--comment", "waypoint", "-o", out, "-"});
    EXPECT_EQ(run.status, 0);
    // Drawn at least once, with what was read and converted so far (the
    // size of standard input is not known) and the rate.
    const std::size_t drawn = run.terminal.find("\rGC_slow.db: ");
    ASSERT_NE(drawn, std::string::npos) << run.terminal;
    const std::string line = run.terminal.substr(drawn + 1, run.terminal.find('\x1B', drawn) - drawn - 1);
    EXPECT_TRUE(line.starts_with("GC_slow.db: 0.0 MB, ") || line.starts_with("GC_slow.db: 0.1 MB, ")) << line;
    EXPECT_NE(line.find(" caches, "), std::string::npos) << line;
    EXPECT_TRUE(line.ends_with(" MB/s")) << line;
    // Erased, then the summary on a line of its own (the terminal turns LF into CR LF).
    const std::string summary = "Records: 3000  Size: ";
    const std::size_t end = run.terminal.find(summary);
    ASSERT_NE(end, std::string::npos) << run.terminal;
    EXPECT_EQ(run.terminal.substr(end - 4, 4), "\r\x1B[K") << run.terminal;
    EXPECT_EQ(run.terminal.find('\r', end), run.terminal.size() - 2) << run.terminal;
}

// The name is sent as every message is: as the terminal's UTF-8 (not as
// the code page's bytes, where "›" is an 8-bit control sequence), its
// control characters escaped.
TEST(ProgressTest, TheNameArrivesAsTextOfTheTerminal) {
    QTemporaryDir dir;
    const TerminalRun run =
        OnTerminal({"--name", "GC_\u00fc\u203a\x1B.db", "-o", dir.filePath("out.asc").toStdString(), "-"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.terminal.find("\rGC_\u00fc\u203a\\x1B.db: "), std::string::npos) << run.terminal;
    for (const char byte : {'\x9B', '\xFC'}) EXPECT_EQ(run.terminal.find(byte), std::string::npos);
}

// Ctrl-C, or a kill, takes the line away before the process ends of it: the
// last bytes the terminal receives erase it.
TEST(ProgressTest, ASignalErasesTheLine) {
    for (const int signal : {SIGINT, SIGTERM}) {
        QTemporaryDir dir;
        const TerminalRun run =
            OnTerminal({"--name", "GC_slow.db", "-o", dir.filePath("out.asc").toStdString(), "-"}, signal);
        EXPECT_EQ(run.signal, signal);
        ASSERT_NE(run.terminal.find("\rGC_slow.db: "), std::string::npos) << run.terminal;
        EXPECT_TRUE(run.terminal.ends_with("\x1B[K\r\x1B[K")) << run.terminal;
    }
}

// GPX holds its lines until it was read whole; the line counts the caches
// converted so far all the same, as it does for an export.
TEST(ProgressTest, TheLineCountsTheCachesOfGpxAsTheyAreConverted) {
    QTemporaryDir dir;
    const std::string out = dir.filePath("out.asc").toStdString();
    const TerminalRun run = OnTerminal({"--comment", "waypoint", "-o", out, "-"}, 0,
                                       GpxPart(0, 1000, true, false), GpxPart(1000, 2000, false, true));
    EXPECT_EQ(run.status, 0);
    const std::size_t drawn = run.terminal.find("\r-: ");
    ASSERT_NE(drawn, std::string::npos) << run.terminal;
    const std::string line = run.terminal.substr(drawn + 1, run.terminal.find('\x1B', drawn) - drawn - 1);
    EXPECT_NE(line.find(", 1,000 caches, "), std::string::npos) << line;
    EXPECT_NE(run.terminal.find("Records: 3000  Size: "), std::string::npos) << run.terminal;
}

TEST(ProgressTest, NoLineWhereStandardErrorIsNoTerminalOrTheSummaryIsNotWanted) {
    QTemporaryDir dir;
    // Quiet on a terminal: nothing at all.
    EXPECT_EQ(
        OnTerminal({"-q", "--name", "GC_slow.db", "-o", dir.filePath("a.asc").toStdString(), "-"}).terminal,
        "");
    // Standard error to a pipe: the summary alone.
    QProcess process;
    process.start(VELKOR_CONVERT, {"--name", "GC_slow.db", "-o", dir.filePath("b.asc"), "-"});
    ASSERT_TRUE(process.waitForStarted());
    process.write(QByteArray::fromStdString(Part(0, 1000)));
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    process.write(QByteArray::fromStdString(Part(1000, 2000)));
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.readAllStandardError().toStdString(), "Records: 3000  Size: 127890  Errors: 0\n");
}

}  // namespace
