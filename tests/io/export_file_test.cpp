#include "io/export_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "io/io_error.h"
#include "tests/io/scratch_folder.h"

namespace velkor {
namespace {

class ReadWholeFileTest : public test::ScratchFolderTest {
protected:
    // Bytes of every value, NUL included, in a length that fills no page.
    static std::string Sample(std::size_t size) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7919) % 256);
        return bytes;
    }
};

TEST_F(ReadWholeFileTest, GivesEveryByteOfAFileOrAPipe) {
    const std::string bytes = Sample(300001);
    const std::string file = dir + "/GC_any.db";
    std::ofstream(file, std::ios::binary) << bytes;
    EXPECT_EQ(ReadWholeFile(file).View(), bytes);
    std::ofstream(file, std::ios::binary | std::ios::trunc);
    EXPECT_EQ(ReadWholeFile(file).View(), "");

    // A pipe reports no size: its bytes outgrow the first buffer.
    const std::string pipe = dir + "/pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::thread writer([&] { std::ofstream(pipe, std::ios::binary) << bytes; });
    const FileBytes read = ReadWholeFile(pipe);
    writer.join();
    EXPECT_EQ(read.View(), bytes);
}

TEST_F(ReadWholeFileTest, AMissingFileOrAFolderCannotBeOpened) {
    for (const std::string& path : {dir + "/missing.db", dir}) {
        try {
            (void)ReadWholeFile(path);
            ADD_FAILURE() << path << " was read";
        } catch (const IoError& error) {
            EXPECT_EQ(std::string(error.what()), "Datei " + path +
                                                     " kann nicht ge\xF6"
                                                     "ffnet werden");
        }
    }
}

// The window's limits: what the pane cannot hold is refused before it is
// read (a sparse file of 3 GB takes no disk and no time), and a FIFO with no
// writer is refused at once instead of keeping the window waiting.
TEST_F(ReadWholeFileTest, LimitsRefuseBeforeReadingAndNeverWait) {
    ReadLimits limits;
    limits.maxBytes = 1000;
    limits.tooLarge = "too large";
    limits.regularOnly = true;
    const std::string big = dir + "/big.db", fits = dir + "/fits.db", fifo = dir + "/fifo";
    std::ofstream{big};
    ASSERT_EQ(::truncate(big.c_str(), 3LL << 30), 0);
    std::ofstream(fits, std::ios::binary) << Sample(1000);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW((void)ReadWholeFile(big, limits), IoError);
    EXPECT_EQ(ReadWholeFile(fits, limits).View(), Sample(1000));
    try {
        (void)ReadWholeFile(fifo, limits);
        ADD_FAILURE() << "a FIFO was read";
    } catch (const IoError& error) {
        EXPECT_EQ(std::string(error.what()), "Datei " + fifo + " ist keine gew\xF6hnliche Datei");
    }
    // A pipe's bytes past the limit are refused too, when they come.
    limits.regularOnly = false;
    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << Sample(5000); });
    EXPECT_THROW((void)ReadWholeFile(fifo, limits), IoError);
    writer.join();
}

// An export is read to the size it had when it was opened: bytes added
// meanwhile are not read, and a file cut short is a read error, never a
// fault of the process.
TEST_F(ReadWholeFileTest, AnExportThatChangesWhileItIsReadIsNoFault) {
    const std::string path = dir + "/GC_x.db";
    std::ofstream(path, std::ios::binary) << Sample(100000);
    char buffer[4096];
    {
        InputStream grows(path);
        std::ofstream(path, std::ios::binary | std::ios::app) << "MORE";
        std::string read;
        while (const std::size_t got = grows.Read(buffer, sizeof buffer)) read.append(buffer, got);
        EXPECT_EQ(read, Sample(100000));
    }
    InputStream shrinks(path);
    ASSERT_EQ(shrinks.Read(buffer, sizeof buffer), sizeof buffer);
    ASSERT_EQ(::truncate(path.c_str(), 10000), 0);
    try {
        while (shrinks.Read(buffer, sizeof buffer) > 0) {
        }
        ADD_FAILURE() << "no failure";
    } catch (const IoError& error) {
        EXPECT_EQ(std::string(error.what()), "Datei " + path + " kann nicht gelesen werden");
    }
}

}  // namespace
}  // namespace velkor
