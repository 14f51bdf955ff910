#include "io/safe_save.h"

#include <gtest/gtest.h>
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
    static std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    static void Put(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
};

TEST_F(SafeSaveTest, ReplacingKeepsThePermissionBitsAndLeavesNothingBehind) {
    const std::string file = dir + "/out.asc";
    Put(file, "OLD");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    WriteWholeFile(file, "NEW\r\n");
    EXPECT_EQ(Bytes(file), "NEW\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(std::system(("test $(ls -A '" + dir + "' | wc -l) -eq 1").c_str()), 0)
        << "temporary or lock left";
}

TEST_F(SafeSaveTest, AnAbandonedSaveLeavesTheOldFile) {
    const std::string file = dir + "/out.asc";
    Put(file, "OLD");
    {
        SafeSave save(file, SaveMode::Replace);
        save.Write("half");
    }
    EXPECT_EQ(Bytes(file), "OLD");
    EXPECT_EQ(std::system(("test $(ls -A '" + dir + "' | wc -l) -eq 1").c_str()), 0);
}

TEST_F(SafeSaveTest, HardLinksAreReportedAndKeepTheOldText) {
    const std::string file = dir + "/out.asc", other = dir + "/other.asc";
    Put(file, "OLD");
    ASSERT_EQ(::link(file.c_str(), other.c_str()), 0);
    SafeSave save(file, SaveMode::Replace);
    save.Write("NEW");
    save.Commit();
    EXPECT_TRUE(save.BrokeHardLinks());
    EXPECT_EQ(Bytes(file), "NEW");
    EXPECT_EQ(Bytes(other), "OLD");
}

TEST_F(SafeSaveTest, AFolderIsNoFileToSave) {
    try {
        WriteWholeFile(dir, "x");
        FAIL() << "no failure";
    } catch (const IoError& error) {
        EXPECT_EQ(std::string(error.what()), "Datei " + dir + " kann nicht erstellt werden");
    }
}

}  // namespace
}  // namespace velkor
