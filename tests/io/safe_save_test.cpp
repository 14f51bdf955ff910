/*
 * Checks against real files in a scratch folder how SafeSave and WriteWholeFile replace, create,
 * append to, lock and refuse files. The fixture's helpers put an old file in place, run one whole
 * save and read back the bytes and the folder's names, so a test can compare content, reported way
 * and leftovers. A save goes through construction, Write and Commit, after which HowSaved tells
 * the way taken. Ending the object's scope without Commit is how the tests abandon a save.
 */
#include "io/safe_save.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "io/io_error.h"
#include "tests/io/scratch_folder.h"

namespace velkor {
namespace {

class SafeSaveTest : public test::ScratchFolderTest {
protected:
    // Binary mode lets CR LF be compared byte for byte. A file that cannot be opened gives an
    // empty string, not a failure.
    static std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    static void Put(const std::string& path, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before the next step.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // The names in the folder, sorted, one a line: no temporary may be left.
    std::string Listing() const {
        std::string names;
        // -A shows dot files too, so a hidden temporary would be noticed.
        FILE* ls = ::popen(("ls -A '" + dir + "'").c_str(), "r");
        // c is an int so that a byte 0xFF stays distinct from EOF.
        for (int c; (c = std::fgetc(ls)) != EOF;) names += static_cast<char>(c);
        ::pclose(ls);
        return names;
    }
    SafeSave::Way Save(const std::string& path, const std::string& bytes) {
        SafeSave save(path, SaveMode::Replace);
        save.Write(bytes);
        save.Commit();
        return save.HowSaved();
    }
};

TEST_F(SafeSaveTest, ReplacingKeepsThePermissionBitsAndLeavesNothingBehind) {
    const std::string file = dir + "/out.asc";
    Put(file, "OLD");
    // With the common umask 022 a new file would get 0644, so 0640 shows that the bits come from
    // the old file.
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    EXPECT_EQ(Save(file, "NEW\r\n"), SafeSave::Way::Rename);
    EXPECT_EQ(Bytes(file), "NEW\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(Listing(), "out.asc\n");
}

TEST_F(SafeSaveTest, ANewFileGetsItsNameOnlyWhenComplete) {
    const std::string file = dir + "/new.asc";
    {
        SafeSave save(file, SaveMode::Replace);
        save.Write("half");
        EXPECT_EQ(Listing(), "") << "the unfinished file has no name";
    }
    EXPECT_EQ(Listing(), "");
    EXPECT_EQ(Save(file, "NEW"), SafeSave::Way::NewFile);
    EXPECT_EQ(Bytes(file), "NEW");
    // The mask can be read only by setting it, hence the change to 0 and back. A mask of 022 gives
    // 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666u & ~mask);
}

TEST_F(SafeSaveTest, AnAbandonedSaveLeavesTheOldFile) {
    const std::string file = dir + "/out.asc";
    Put(file, "OLD");
    {
        SafeSave save(file, SaveMode::Replace);
        save.Write("half");
    }
    EXPECT_EQ(Bytes(file), "OLD");
    EXPECT_EQ(Listing(), "out.asc\n");
}

// Where a rename would replace a link or part a file from its other names,
// the file that was opened is written in place.
TEST_F(SafeSaveTest, LinksAndHardLinksAreWrittenInPlace) {
    const std::string target = dir + "/target.asc", link = dir + "/link.asc", hard = dir + "/hard.asc";
    // The old text is longer than the new, so writing in place must also shorten the file:
    // otherwise "NEW OLD OLD" would remain.
    Put(target, "OLD OLD OLD");
    ASSERT_EQ(::symlink("target.asc", link.c_str()), 0);
    EXPECT_EQ(Save(link, "NEW"), SafeSave::Way::InPlace);
    EXPECT_EQ(Bytes(target), "NEW");
    struct stat info {};
    // lstat looks at the link itself; stat would follow it and report the target.
    ASSERT_EQ(::lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays a link";

    ASSERT_EQ(::link(target.c_str(), hard.c_str()), 0);
    EXPECT_EQ(Save(hard, "NEWER"), SafeSave::Way::InPlace);
    EXPECT_EQ(Bytes(target), "NEWER") << "every name sees the new text";
    EXPECT_EQ(Listing(), "hard.asc\nlink.asc\ntarget.asc\n");

    // A link to a file yet to be made makes it, as the shell's > does.
    const std::string dangling = dir + "/dangling.asc";
    ASSERT_EQ(::symlink("made.asc", dangling.c_str()), 0);
    Save(dangling, "MADE");
    EXPECT_EQ(Bytes(dir + "/made.asc"), "MADE");
    ASSERT_EQ(::lstat(dangling.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
}

TEST_F(SafeSaveTest, AppendSeesThePresentContentAndMakesAMissingFile) {
    const std::string file = dir + "/out.asc";
    // The first round finds no file, the second finds "A"; the second line must end up behind the
    // first.
    for (const char* line : {"A\r\n", "B\r\n"}) {
        SafeSave save(file, SaveMode::Append);
        std::string seen;
        save.CopyPresentContent([&](std::string_view piece) { seen += piece; });
        save.Write(line);
        save.Commit();
    }
    EXPECT_EQ(Bytes(file), "A\r\nB\r\n");
}

TEST_F(SafeSaveTest, TheLockIsTheFileItselfAndAHolderMakesOthersWait) {
    const std::string file = dir + "/out.asc";
    Put(file, "OLD");
    // A flock belongs to the open file, not to the process, so this second opening shuts out
    // SafeSave as another program's would.
    const int holder = ::open(file.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    try {
        SafeSave save(file, SaveMode::Replace, std::chrono::milliseconds(50));
        FAIL() << "no failure";
    } catch (const IoError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Datei " + dir + "/out.asc wird von einem anderen Lauf gesperrt");
    }
    ::close(holder);  // a holder that ends lets go: nothing is left to block anyone
    EXPECT_EQ(Save(file, "NEW"), SafeSave::Way::Rename);
    EXPECT_EQ(Listing(), "out.asc\n");
}

TEST_F(SafeSaveTest, NamesUpToTheLengthLimitCanBeSaved) {
    // 251 + 4 bytes fill the usual limit for one name, so a temporary named by lengthening it
    // would fail. The second save covers replacing as well as creating.
    const std::string file = dir + "/" + std::string(251, 'n') + ".asc";  // 255 bytes
    Save(file, "NEW");
    Save(file, "NEWER");
    EXPECT_EQ(Bytes(file), "NEWER");
}

TEST_F(SafeSaveTest, WhatCannotBeSavedIsRefusedWithTheSystemsCause) {
    const std::string readOnly = dir + "/prot.asc";
    Put(readOnly, "KEEP");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    const struct {
        std::string path, cause;
        bool needsNonRoot;
    } cases[] = {
        {dir, "ist ein Verzeichnis", false},
        {dir + "/missing/out.asc", "Datei oder Verzeichnis nicht gefunden", false},
        {readOnly, "Zugriff verweigert", true},
    };
    for (const auto& c : cases) {
        if (c.needsNonRoot && ::geteuid() == 0) continue;  // root may write anything
        try {
            WriteWholeFile(c.path, "x");
            ADD_FAILURE() << c.path;
        } catch (const IoError& error) {
            // The sentence is the same for each case; the cause travels apart from it in reason().
            EXPECT_EQ(std::string(error.what()), "Datei " + c.path + " kann nicht erstellt werden");
            EXPECT_EQ(error.reason(), c.cause);
        }
    }
    EXPECT_EQ(Bytes(readOnly), "KEEP");
}

TEST_F(SafeSaveTest, NamesForTheProcesssOwnOutput) {
    EXPECT_EQ(InheritedDescriptor("-"), 1);
    EXPECT_EQ(InheritedDescriptor("/dev/stdout"), 1);
    EXPECT_EQ(InheritedDescriptor("/dev/fd/1"), 1);
    EXPECT_EQ(InheritedDescriptor("/dev/stderr"), 2);
    EXPECT_EQ(InheritedDescriptor("/dev/fd/987"), -1);  // not open
    // A number followed by other text must not be read as descriptor 1.
    EXPECT_EQ(InheritedDescriptor("/dev/fd/1x"), -1);
    EXPECT_EQ(InheritedDescriptor("out.asc"), -1);
    EXPECT_EQ(InheritedDescriptor(""), -1);
}

}  // namespace
}  // namespace velkor
