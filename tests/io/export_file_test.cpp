#include "io/export_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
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

}  // namespace
}  // namespace velkor
