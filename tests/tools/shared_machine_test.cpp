// velkor-convert on a shared machine: other users' files and folders, links
// planted by someone else, signals during a save, standard output by name,
// and inputs that change or never end. Each case runs the real binary from
// bash; cases for other users run as root and take the user "nobody".
#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <unistd.h>

#include <fstream>
#include <string>

#include "tests/tools/shell_run.h"

namespace velkor::test {
namespace {

// A copy of the converter that every user may run, and $AS to run a command
// as "nobody" (without the sanitizers' suppression file, which that user
// may not read).
const QString kSetUp =
    "export LC_ALL=C; cp \"$TOOL\" ./velkor-convert; chmod 755 . ./velkor-convert; "
    "AS='setpriv --reuid=65534 --regid=65534 --clear-groups env -u LSAN_OPTIONS "
    "ASAN_OPTIONS=detect_leaks=0'; ";

class SharedMachineTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        MakeExport(dir.path(), "GC_three.db", "W", 3);
        expected = Shell(dir.path(), "$TOOL -q GC_three.db").out;
        ASSERT_FALSE(expected.empty());
    }
    ShellRun Run(const QString& script) { return Shell(dir.path(), kSetUp + script); }
    static bool Root() { return ::geteuid() == 0; }

    QTemporaryDir dir;
    std::string expected;
};

// A link that another user planted in a sticky folder is not followed where
// the kernel refuses it to the shell: the converter opens the name as the
// shell does, so the root-only file it points to stays as it is.
TEST_F(SharedMachineTest, APlantedLinkInAStickyFolderIsRefusedAsTheShellRefusesIt) {
    std::ifstream setting("/proc/sys/fs/protected_symlinks");
    int value = 0;
    if (!Root() || !(setting >> value) || value != 1)
        GTEST_SKIP() << "needs root and fs.protected_symlinks = 1 (this machine's setting is left alone)";
    const ShellRun run =
        Run("mkdir -m 1777 sticky; mkdir -m 700 private; echo SECRET > private/secret; "
            "$AS ln -s \"$PWD/private/secret\" sticky/poi.asc; "
            "./velkor-convert -q -o sticky/poi.asc GC_three.db; s=$?; cat private/secret; test -L "
            "sticky/poi.asc; "
            "exit $s");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "velkor-convert: Datei sticky/poi.asc kann nicht erstellt werden (Zugriff verweigert)\n");
    EXPECT_EQ(run.out, "SECRET\n");
}

// A read-only file is refused with the system's cause and left as it was.
TEST_F(SharedMachineTest, AReadOnlyFileIsNotReplaced) {
    const ShellRun run =
        Run(QString(Root() ? "mkdir own; chown 65534:65534 own; cd own; " : "AS=; mkdir own; cd own; ") +
            "$AS sh -c 'echo KEEP > prot.asc; chmod 444 prot.asc'; "
            "$AS ../velkor-convert -q -o prot.asc ../GC_three.db; s=$?; cat prot.asc; ls -A; exit $s");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "velkor-convert: Datei prot.asc kann nicht erstellt werden (Zugriff verweigert)\n");
    EXPECT_EQ(run.out, "KEEP\nprot.asc\n");
}

// Where a file may be written but its folder may not (or the file is another
// user's), it is written in place, as the shell's > writes it: same owner,
// same file, nothing beside it.
TEST_F(SharedMachineTest, FilesInFoldersThatCannotBeWrittenAreWrittenInPlace) {
    if (!Root()) GTEST_SKIP() << "files of another user need root to make";
    const ShellRun run =
        Run("mkdir -m 755 fixed; echo OLD > fixed/mine.asc; chown 65534:65534 fixed/mine.asc; "
            "mkdir -m 1777 shared; echo OLD > shared/theirs.asc; chmod 666 shared/theirs.asc; "
            "$AS ./velkor-convert -q -o fixed/mine.asc GC_three.db && "
            "$AS ./velkor-convert -q -o shared/theirs.asc GC_three.db && "
            "cat fixed/mine.asc shared/theirs.asc && stat -c '%U %a' fixed/mine.asc shared/theirs.asc && "
            "ls -A fixed shared");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              expected + expected + "nobody 644\nroot 666\nfixed:\nmine.asc\n\nshared:\ntheirs.asc\n");
}

// Another user waits its turn for the lock, whatever the lock's holder is.
TEST_F(SharedMachineTest, EveryUserWhoMayWriteTheFileTakesTurns) {
    if (!Root()) GTEST_SKIP() << "another user needs root";
    const ShellRun run =
        Run("printf 'HEAD\\r\\n' > out.asc; chmod 666 out.asc; flock out.asc sleep 1 & sleep 0.2; "
            "$AS ./velkor-convert -q --lock-wait 20 --append -o out.asc GC_three.db; s=$?; wait; cat "
            "out.asc; exit $s");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "HEAD\r\n" + expected);
}

// "-", /dev/stdout, /dev/fd/1 and /dev/stderr are the descriptors the shell
// gave, appending where it appends.
TEST_F(SharedMachineTest, StandardOutputByNameIsTheDescriptorTheShellGave) {
    const ShellRun run =
        Run("echo old > a; ./velkor-convert -q -o /dev/stdout GC_three.db >> a; "
            "echo old > b; ./velkor-convert -q -o /dev/stderr GC_three.db 2>> b; "
            "echo old > c; ./velkor-convert -q -o /dev/fd/1 GC_three.db >> c; "
            "{ echo header; ./velkor-convert -q -o - GC_three.db; echo footer; } > d; "
            "cat a b c d");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "old\n" + expected + "old\n" + expected + "old\n" + expected + "header\n" + expected +
                           "footer\n");
}

// A save ended by a signal leaves the old file and nothing beside it.
TEST_F(SharedMachineTest, AKilledSaveLeavesNothingBehind) {
    MakeExport(dir.path(), "GC_big.db", "W", 20000);
    for (const char* signal : {"TERM", "HUP", "KILL", "INT"}) {
        // Job control, so that a background job is not deaf to SIGINT.
        const ShellRun run = Run(QString("set -m; echo OLD > out.asc; "
                                         "{ cat GC_big.db; sleep 3; } 2>/dev/null | "
                                         "./velkor-convert -q -o out.asc --name GC - & "
                                         "sleep 1; kill -") +
                                 signal + " $!; wait $!; kill %1 2>/dev/null; ls -A; cat out.asc");
        EXPECT_EQ(run.out, "GC_big.db\nGC_three.db\nout.asc\nvelkor-convert\nOLD\n") << signal;
    }
}

// A name of 255 bytes, the most a folder holds, can be saved and saved again.
TEST_F(SharedMachineTest, NamesAtTheLengthLimitCanBeSaved) {
    const ShellRun run =
        Run("n=$(printf 'n%.0s' $(seq 251)).asc; ./velkor-convert -q -o $n GC_three.db && "
            "./velkor-convert -q -o $n GC_three.db && cat $n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected);
}

// A file size limit is a reported write error (SIGXFSZ is ignored), and the
// unfinished file never got a name.
TEST_F(SharedMachineTest, AFileSizeLimitIsAWriteErrorNotADeath) {
    MakeExport(dir.path(), "GC_big.db", "W", 20000);
    const ShellRun run =
        Run("(ulimit -f 100; exec ./velkor-convert -q -o out.asc GC_big.db); s=$?; ls -A; exit $s");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "velkor-convert: Stream-Write-Fehler (Datei zu gro\u00df)\n");
    EXPECT_EQ(run.out, "GC_big.db\nGC_three.db\nvelkor-convert\n");
}

// An export cut short while it is read is a read error or is read as it was,
// for every --jobs; never a signal.
TEST_F(SharedMachineTest, AnExportCutShortDuringTheRunIsNoFault) {
    Run("for i in $(seq 1 400000); do echo \"1,T,o,1,1,49.5,8.5,Multi,Large,W$i\"; done > GC_big.db");
    for (const char* jobs : {"1", "2"}) {
        const ShellRun run =
            Run(QString("cp GC_big.db t.db; ./velkor-convert -q -j%1 --name GC -o out.asc t.db & "
                        "sleep 0.05; truncate -s 100000 t.db; wait $!")
                    .arg(jobs));
        EXPECT_TRUE(run.status == 0 || run.status == 1) << jobs << ": " << run.status;
        if (run.status == 1) {
            EXPECT_EQ(run.err,
                      "velkor-convert: Datei t.db kann nicht gelesen werden (die Datei wurde beim Lesen "
                      "k\u00fcrzer)\n");
        }
    }
}

// More files than the process may hold open are read one after another;
// a file that cannot be opened, at the start or once its turn comes,
// refuses the whole run and the output is left as it was.
TEST_F(SharedMachineTest, MoreFilesThanMayBeOpenAtOnceAndOneThatCannotBeOpened) {
    Run("for i in $(seq 1 100); do printf '1,T,o,1,1,49.5,8.5,Multi,Large,W%s\\r\\n' $i > GC_$i.db; done");
    ShellRun run =
        Run("(ulimit -n 32; exec ./velkor-convert -q -o out.asc GC_{1..100}.db); s=$?; "
            "wc -l < out.asc; tail -n 1 out.asc; exit $s");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "100\n8.5000000,49.5000000,\"W100;Mult;Larg;T\"\r\n");

    run =
        Run("echo OLD > out.asc; (ulimit -n 32; exec ./velkor-convert -q -o out.asc GC_{1..50}.db gone.db "
            "GC_{51..100}.db); s=$?; cat out.asc; exit $s");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "velkor-convert: Datei gone.db kann nicht ge\u00f6ffnet werden (Datei oder Verzeichnis nicht "
              "gefunden)\n");
    EXPECT_EQ(run.out, "OLD\n");

    // GC_late.db goes while the pipe before it is read: the pipe's writer has
    // given more than the pipe holds, so the run is past its first look at
    // every name.
    MakeExport(dir.path(), "GC_pipe.db", "P", 40000);
    run =
        Run("echo OLD > out.asc; mkfifo pipe; cp GC_three.db GC_late.db; "
            "./velkor-convert -q --name GC -o out.asc GC_1.db pipe GC_late.db & "
            "exec 3>pipe; cat GC_pipe.db >&3; rm GC_late.db; exec 3>&-; wait $!; s=$?; cat out.asc; exit $s");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "velkor-convert: Datei GC_late.db kann nicht ge\u00f6ffnet werden (Datei oder Verzeichnis "
              "nicht gefunden)\n");
    EXPECT_EQ(run.out, "OLD\n");
}

// Line breaks of any kind, one huge line and endless NULs: every --jobs
// gives the same bytes, and a NUL ends the text at once.
TEST_F(SharedMachineTest, AnyInputEndsAndGivesTheSameBytesForEveryJobCount) {
    const ShellRun run = Run(
        "for i in $(seq 1 200000); do printf '1,T,o,1,1,49.5,8.5,Multi,Large,W%s\\r' $i; done > GC_cr.db; "
        "{ printf '1,'; head -c 20000000 /dev/zero | tr '\\0' x; printf ',o,1,1,49.5,8.5,Multi,Large,W\\n'; "
        "} "
        "> GC_long.db; "
        "for f in GC_cr.db GC_long.db; do "
        "  ./velkor-convert -q -j1 --name GC - < $f > one; "
        "  cat $f | ./velkor-convert -q -j2 --name GC - > two; "
        "  cmp -s one two && echo \"$f same $(wc -l < one)\"; "
        "done; "
        "timeout 60 ./velkor-convert -q -j2 --name GC - < /dev/zero | wc -c; "
        "{ printf '1,T,o,1,1,49.5,8.5,Multi,Large,W1\\r\\n'; cat /dev/zero; } | "
        "  timeout 60 ./velkor-convert -q -j2 --name GC -");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "GC_cr.db same 200000\nGC_long.db same 1\n0\n8.5000000,49.5000000,\"W1;Mult;Larg;T\"\r\n");
}

// A byte of a list option that is no UTF-8 is shown escaped, as in every message.
TEST_F(SharedMachineTest, ListWordsInMessagesAreEscaped) {
    const ShellRun run = Run("./velkor-convert --types $'\\xff' GC_three.db");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "velkor-convert: unbekannter Cachetyp '\\xFF'\nMehr dazu mit 'velkor-convert --help'.\n");
}

}  // namespace
}  // namespace velkor::test
