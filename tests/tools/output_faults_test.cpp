// velkor-convert against outputs that fail or are not plain files, run as a
// user would run it from a shell.
#include <gtest/gtest.h>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/tools/shell_run.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <set>
#include <string>

namespace {

using velkor::test::MakeExport;
using velkor::test::Shell;
using velkor::test::ShellRun;

// googletest builds a new fixture for each test, so each starts in an empty directory. The scripts
// of one test share it and find what the earlier ones left.
class OutputFaultsTest : public testing::Test {
protected:
    QTemporaryDir dir;
};

TEST_F(OutputFaultsTest, FailedWritesToStandardOutputAreReportedNotSummarised) {
    MakeExport(dir.path(), "GC_small.db", "W", 3);     // far below any buffer
    MakeExport(dir.path(), "GC_big.db", "W", 100000);  // several megabytes
    // An ignored signal stays ignored across exec, so after trap '' the converter gets the failed
    // write as an error instead of being killed. PIPESTATUS[0] hands on the converter's own
    // status, where the pipeline's would be that of head.
    const struct {
        const char* script;
        const char* cause;
    } cases[] = {
        {"$TOOL GC_small.db > /dev/full", "Stream-Write-Fehler (kein Platz mehr auf dem Ger\u00e4t)"},
        {"$TOOL GC_big.db > /dev/full", "Stream-Write-Fehler (kein Platz mehr auf dem Ger\u00e4t)"},
        {"trap '' XFSZ; ulimit -f 100; $TOOL GC_big.db > out.asc",
         "Stream-Write-Fehler (Datei zu gro\u00df)"},
        {"trap '' PIPE; $TOOL GC_big.db | head -c 10 > /dev/null; exit ${PIPESTATUS[0]}",
         "Stream-Write-Fehler (die lesende Seite der Pipe ist geschlossen)"},
    };
    for (const auto& c : cases) {
        const ShellRun run = Shell(dir.path(), c.script);
        EXPECT_EQ(run.status, 1) << c.script;
        // The whole of standard error is compared, so a summary printed after the message would
        // fail here too.
        EXPECT_EQ(run.err, std::string("velkor-convert: ") + c.cause + "\n") << c.script;
    }
    // At SIGPIPE's default the converter dies of it, as a filter should.
    const ShellRun piped =
        Shell(dir.path(), "$TOOL GC_big.db | head -c 10 > /dev/null; exit ${PIPESTATUS[0]}");
    // The shell reports a child killed by a signal as 128 plus its number, 141 for SIGPIPE's 13 on
    // Linux.
    EXPECT_EQ(piped.status, 128 + SIGPIPE);
}

TEST_F(OutputFaultsTest, OutputsThatAreNoRegularFilesAreWrittenIntoNotReplaced) {
    MakeExport(dir.path(), "GC_three.db", "W", 3);
    const ShellRun expected = Shell(dir.path(), "$TOOL -q GC_three.db");
    ASSERT_EQ(expected.status, 0);

    // The reader starts in the background because opening a FIFO for writing waits for one. The
    // wait lets cat finish before got is shown, and s carries the converter's status past the
    // commands in between. The echo would spoil the comparison of the output.
    const ShellRun fifo = Shell(dir.path(),
                                "mkfifo pipe; cat pipe > got & $TOOL -q -o pipe GC_three.db; s=$?; wait; "
                                "test -p pipe || echo 'no FIFO any more'; cat got; exit $s");
    EXPECT_EQ(fifo.status, 0) << fifo.err;
    EXPECT_EQ(fifo.out, expected.out);

    const ShellRun full =
        Shell(dir.path(), "$TOOL -q -o /dev/full GC_three.db; s=$?; test -c /dev/full && exit $s");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "velkor-convert: Stream-Write-Fehler (kein Platz mehr auf dem Ger\u00e4t)\n");

    // Nobody reads p2, so a plain open for writing would hang: the refusal has to come before it.
    const ShellRun append = Shell(dir.path(), "mkfifo p2; $TOOL -o p2 --append GC_three.db");
    EXPECT_EQ(append.status, 2);
    EXPECT_NE(append.err.find("--append verlangt eine gew\u00f6hnliche Datei"), std::string::npos)
        << append.err;

    // A symbolic link: the file it points to is saved, the link stays a link.
    const ShellRun link = Shell(dir.path(),
                                "mkdir real; echo OLD > real/poi.asc; ln -s real/poi.asc link.asc; "
                                "$TOOL -q -o link.asc GC_three.db && test -L link.asc && cat real/poi.asc");
    EXPECT_EQ(link.status, 0) << link.err;
    EXPECT_EQ(link.out, expected.out);

    // The skip returns from the test here, after the checks above have run, so only the device
    // part is lost.
    if (::geteuid() != 0) GTEST_SKIP() << "a character device of our own needs root (mknod)";
    // A regular file put in the device's place would fail test -c, and one holding the three lines
    // would fail test ! -s as well.
    const ShellRun device = Shell(dir.path(),
                                  "mknod null c 1 3 && $TOOL -q -o null GC_three.db && test -c null && "
                                  "test ! -s null && echo still a device");
    EXPECT_EQ(device.status, 0) << device.err;
    EXPECT_EQ(device.out, "still a device\n");
}

TEST_F(OutputFaultsTest, ConcurrentAppendsTakeTurnsAndEachLandsWhole) {
    constexpr int kRuns = 10, kLines = 2000;
    QString exports;
    // The names are joined by spaces and stand unquoted in the for loops below, which split them
    // again, so a name must not hold a space. The prefixes R0- to R9- tell the runs apart in the
    // shared output.
    for (int i = 0; i < kRuns; ++i)
        exports += MakeExport(dir.path(), QString("GC_%1.db").arg(i), QString("R%1-").arg(i), kLines) + " ";
    // Each process is waited for by its own number, since a bare wait returns 0 whatever the runs
    // returned. One failed run is enough to set s.
    const ShellRun run =
        Shell(dir.path(), "printf 'HEAD\\r\\n' > out.asc; pids=; for e in " + exports +
                              "; do $TOOL -q --append -o out.asc $e & pids=\"$pids $!\"; done; "
                              "s=0; for p in $pids; do wait $p || s=1; done; exit $s");
    EXPECT_EQ(run.status, 0) << run.err;
    QFile file(dir.filePath("out.asc"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(),
              1 + kRuns * kLines + 1);  // the head, every line, the empty piece after the last break
    EXPECT_EQ(lines.front(), "HEAD\r");
    // Each run's lines stand together and in order.
    std::set<QByteArray> runsSeen;
    // Which run came first is left open, so the tag is read from each block's first line. Block 3
    // begins at index 1 + 3 * 2000 = 6001.
    for (int block = 0; block < kRuns; ++block) {
        const QByteArray first = lines[1 + block * kLines];
        // Takes what follows the first quote up to and including the hyphen: from "R3-1; it gets
        // R3-.
        const QByteArray tag = first.mid(first.indexOf("\"") + 1, first.indexOf('-') - first.indexOf("\""));
        runsSeen.insert(tag);
        for (int i = 0; i < kLines; ++i) {
            ASSERT_TRUE(lines[1 + block * kLines + i].contains("\"" + tag + QByteArray::number(i + 1) + ";"))
                << "block " << block << " line " << i;
        }
    }
    // Ten different tags in ten blocks: no run appears twice in place of another.
    EXPECT_EQ(runsSeen.size(), static_cast<std::size_t>(kRuns));
    EXPECT_FALSE(QFile::exists(dir.filePath("out.asc.lock")));

    // Concurrent replacing runs leave exactly one of the outputs, whole.
    const ShellRun replace = Shell(dir.path(), "pids=; for e in " + exports +
                                                   "; do $TOOL -q -o one.asc $e & pids=\"$pids $!\"; done; "
                                                   "s=0; for p in $pids; do wait $p || s=1; done; exit $s");
    EXPECT_EQ(replace.status, 0) << replace.err;
    // The exports differ in their prefixes, so at most one conversion can equal one.asc. A mixed
    // or cut file would match none and print nothing.
    const ShellRun whole =
        Shell(dir.path(), "for e in " + exports + "; do $TOOL -q $e | cmp -s - one.asc && echo same; done");
    EXPECT_EQ(whole.out, "same\n");
}

// The lock is the file itself (flock, as flock(1) takes it): a holder makes
// others wait, and when it ends, however it ends, the lock is gone.
TEST_F(OutputFaultsTest, ARunThatCannotGetTheLockSaysSoAndLeavesTheFile) {
    MakeExport(dir.path(), "GC_three.db", "W", 3);
    // The holder keeps the lock for about 1 s. The converter starts at 0.3 s and gives up at about
    // 0.5 s, well before the release; changed times must keep that order.
    const ShellRun run = Shell(dir.path(),
                               "printf 'OLD' > out.asc; flock out.asc sleep 1 & sleep 0.3; "
                               "$TOOL --lock-wait 0.2 --append -o out.asc GC_three.db; s=$?; "
                               "wait; cat out.asc; exit $s");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "velkor-convert: Datei out.asc wird von einem anderen Lauf gesperrt\n");
    EXPECT_EQ(run.out, "OLD");
    // A wait of 0 leaves no time for a lock to go away, so success shows that it ended with its
    // holder. ls -A would list hidden leftovers too.
    const ShellRun after = Shell(dir.path(), "$TOOL -q --lock-wait 0 --append -o out.asc GC_three.db; ls -A");
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_EQ(after.out, "GC_three.db\nout.asc\n") << "no lock file, nothing left";
}

TEST_F(OutputFaultsTest, AReplacedFileKeepsItsOwnerAndGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    MakeExport(dir.path(), "GC_three.db", "W", 3);
    // Mode 604 is not what a usual umask gives a new file, so it can hardly come out by chance.
    const ShellRun run =
        Shell(dir.path(),
              "chmod 755 .; echo OLD > out.asc; chown 65534:65534 out.asc; chmod 604 out.asc; "
              "$TOOL -q -o out.asc GC_three.db && stat -c '%u:%g %a' out.asc");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "65534:65534 604\n");
}

TEST_F(OutputFaultsTest, AFileWithHardLinksIsWrittenInPlaceForEveryName) {
    MakeExport(dir.path(), "GC_three.db", "W", 3);
    // Renaming a new file over out.asc would leave OLD under other.asc and a link count of 1; cmp
    // and the count of 2 rule that out.
    const ShellRun run = Shell(dir.path(),
                               "echo OLD > out.asc; ln out.asc other.asc; "
                               "$TOOL -q -o out.asc GC_three.db && cmp out.asc other.asc && "
                               "stat -c %h out.asc");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "2\n");
}

TEST_F(OutputFaultsTest, FileNamesAreBytes) {
    // A Latin-1 "ü" (byte 0xFC) is no UTF-8: the name must still open, and
    // messages show it escaped.
    const ShellRun run =
        Shell(dir.path(),
              "n=$(printf 'GC_\\374.db'); printf '1,T,o,1,1,49.5,8.5,Multi,Large,W1\\r\\n' > \"$n\"; "
              "$TOOL -q -o \"$(printf 'out\\374.asc')\" \"$n\" && cat \"$(printf 'out\\374.asc')\"");
    EXPECT_EQ(run.status, 0) << run.err;
    // Longitude comes first, with seven decimals, and Multi and Large are cut to four letters.
    EXPECT_EQ(run.out, "8.5000000,49.5000000,\"W1;Mult;Larg;T\"\r\n");
    const ShellRun missing = Shell(dir.path(), "$TOOL \"$(printf 'GC_\\375.db')\"");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err,
              "velkor-convert: Datei GC_\\xFD.db kann nicht ge\u00f6ffnet werden (Datei oder Verzeichnis "
              "nicht gefunden)\n");
    Shell(dir.path(), "rm -f ./*");  // names that Qt's own clean-up cannot spell
}

}  // namespace
