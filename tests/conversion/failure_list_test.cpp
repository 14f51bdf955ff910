#include "conversion/failure_list.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "conversion/numeric_text.h"
#include "conversion/record_fields.h"

namespace velkor {
namespace {

void ExpectSame(const FailedRecord& got, const FailedRecord& added, std::size_t index) {
    EXPECT_EQ(got.entry, added.entry) << index;
    EXPECT_EQ(got.line, added.line) << index;
    EXPECT_EQ(got.message, added.message) << index;
}

// Each record comes back as it was added: every kind of reason, the files
// of an archive (whose lines start again), texts of any length, past the
// blocks the records are kept in.
TEST(FailureListTest, GivesEachRecordBackAsAdded) {
    std::mt19937 random(2027);
    const std::string entries[] = {"", "a.gpx", "b/\xC3\xBC.gpx"};
    std::vector<FailedRecord> added;
    FailureList list;
    std::size_t line = 0;
    for (int i = 0; i < 100000; ++i) {
        FailedRecord record;
        record.entry = entries[random() % 100 == 0 ? random() % 3 : 0];
        line = random() % 50 == 0 ? random() % 1000 : line + 1 + random() % 3;
        record.line = line;
        switch (random() % 6) {
            case 0:
                record.message = DecimalFailureMessage("4" + std::to_string(random()) + "x");
                break;
            case 1:  // quotes, the empty text, and a text longer than a block
                record.message = DecimalFailureMessage(random() % 2 ? "" : "' ist kein '");
                if (random() % 500 == 0) record.message = DecimalFailureMessage(std::string(70000, 'x'));
                break;
            case 2:
                record.message = RecordFields::IndexFailureMessage(random() % 10);
                break;
            case 3:
                record.message =
                    "Gleitkomma\xFC"
                    "berlauf";
                break;
            case 4:  // like the other reasons, but no message of them
                record.message = "' ist kein g\xFCltiger Gleitkommawert";
                break;
            default:
                record.message = "";
        }
        list.Add(record.entry, record.line, record.message);
        added.push_back(record);
    }
    ASSERT_EQ(list.Size(), added.size());
    for (std::size_t i = 0; i < added.size(); i += 1 + random() % 7) ExpectSame(list.At(i), added[i], i);
    ExpectSame(list.At(added.size() - 1), added.back(), added.size() - 1);
    list.Clear();
    EXPECT_TRUE(list.Empty());
}

// A file of short broken lines fails a record every three bytes: each is
// kept in at most four bytes; a field that is no number in its text and
// at most six bytes more. (Kept as a message of their own, they took about
// 180 bytes each.)
TEST(FailureListTest, KeepsARecordInAFewBytes) {
    FailureList missing, texts;
    std::size_t textBytes = 0;
    constexpr std::size_t kRecords = 2'000'000;
    for (std::size_t line = 1; line <= kRecords; ++line) {
        missing.Add("", line, RecordFields::IndexFailureMessage(5));
        const std::string text = std::to_string(line) + "x";
        textBytes += text.size();
        texts.Add("", 2 * line, DecimalFailureMessage(text));
    }
    EXPECT_LE(missing.MemoryBytes(), 4 * kRecords + (64 << 10));
    EXPECT_LE(texts.MemoryBytes(), textBytes + 6 * kRecords + (64 << 10));
    ExpectSame(texts.At(kRecords - 1),
               {"", 2 * kRecords, DecimalFailureMessage(std::to_string(kRecords) + "x")}, kRecords - 1);
}

}  // namespace
}  // namespace velkor
