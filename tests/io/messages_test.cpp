#include "io/messages.h"

#include <gtest/gtest.h>

namespace velkor {
namespace {

TEST(MessagesTest, FileNamesAreShownReadablyWhateverTheirBytes) {
    const struct {
        std::string name, shown;  // shown: Windows-1252 bytes
    } cases[] = {
        {"/tmp/GC_west.db", "/tmp/GC_west.db"},
        {"/tmp/GC_\xC3\xBC.db", "/tmp/GC_\xFC.db"},     // UTF-8 ü: the code page has it
        {"/tmp/GC_\xFC.db", "/tmp/GC_\\xFC.db"},        // a Latin-1 byte: no UTF-8
        {"/tmp/\xE6\x97\xA5.db", "/tmp/\\u{65E5}.db"},  // a character the code page lacks
        {"a\xC3", "a\\xC3"},                            // a sequence cut off
        {"?", "?"},
    };
    for (const auto& c : cases) EXPECT_EQ(messages::ReadableFileName(c.name), c.shown) << c.name;
    EXPECT_EQ(messages::CannotOpen("/x/GC_\xFC.db"),
              "Datei /x/GC_\\xFC.db kann nicht ge\xF6"
              "ffnet werden");
}

}  // namespace
}  // namespace velkor
