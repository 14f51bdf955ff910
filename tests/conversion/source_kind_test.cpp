/*
 * Checks that DetectSourceKind reads GC or NC, in either letter case, from the two bytes after the
 * last slash, backslash or drive colon.
 */
#include "conversion/source_kind.h"

#include <gtest/gtest.h>

namespace velkor {
namespace {

// A folder called gc does not count, and names shorter than two letters give None. 0xC7 is G with
// the high bit set and must not pass for it.
TEST(DetectSourceKindTest, ReadsTheFirstTwoLettersOfTheFileName) {
    const struct {
        const char* name;
        SourceKind kind;
    } cases[] = {
        {"C:\\data\\gc_west.db", SourceKind::GC},
        {"D:Gc.db", SourceKind::GC},
        {"nc-north.db", SourceKind::NC},
        {"NC", SourceKind::NC},
        {"/home/ann/exports/gC.db", SourceKind::GC},
        {"/home/ann/gc/west.db", SourceKind::None},
        {"C:\\data\\west_gc.db", SourceKind::None},
        {"C:\\data\\", SourceKind::None},
        {"", SourceKind::None},
        {"G", SourceKind::None},
        {"nx.db", SourceKind::None},
        {"\xC7"
         "C.db",
         SourceKind::None},  // only a to z change case
    };
    for (const auto& c : cases) EXPECT_EQ(DetectSourceKind(c.name), c.kind) << c.name;
}

}  // namespace
}  // namespace velkor
