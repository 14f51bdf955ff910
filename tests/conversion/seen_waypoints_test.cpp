#include "conversion/seen_waypoints.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_set>

namespace velkor {
namespace {

// Against the standard library's set, through growth, repeats, IDs only
// noted and roll-backs.
TEST(SeenWaypointsTest, HoldsWhatAStandardSetHolds) {
    std::mt19937 random(12345);
    SeenWaypoints seen;
    std::unordered_set<std::string> expected;
    std::vector<std::string> order;  // as first remembered, for the roll-back
    const auto id = [&] {
        // Short IDs collide often; the empty ID and a NUL byte are IDs too,
        // and long ones cross the pieces the bytes are kept in.
        std::string text = "GC" + std::to_string(random() % 5000);
        if (random() % 50 == 0) text.clear();
        if (random() % 50 == 0) text += std::string("\0x", 2);
        if (random() % 200 == 0) text += std::string(random() % 2 ? 300 : 70000, 'L');
        return text;
    };
    for (int round = 0; round < 4; ++round) {
        const SeenWaypoints::Mark mark = seen.Checkpoint();
        const std::size_t kept = order.size();
        for (int i = 0; i < 3000; ++i) {
            const std::string text = id();
            // A run that looks for repeats inserts; any other only notes.
            if (random() % 3 == 0) {
                seen.Note(text);
            } else {
                ASSERT_EQ(seen.Contains(text), expected.count(text) == 1) << text;
                ASSERT_EQ(seen.Insert(text), expected.count(text) == 0) << text;
            }
            if (expected.insert(text).second) order.push_back(text);
        }
        ASSERT_EQ(seen.Size(), expected.size());
        if (round % 2 == 1) {
            seen.RollBack(mark);
            for (std::size_t i = kept; i < order.size(); ++i) expected.erase(order[i]);
            order.resize(kept);
            ASSERT_EQ(seen.Size(), expected.size());
        }
        for (int i = 0; i < 6000; ++i) {
            const std::string text = id();
            ASSERT_EQ(seen.Contains(text), expected.count(text) == 1) << text;
        }
    }
    // Handed on, every ID remembered arrives (noted ones maybe twice).
    SeenWaypoints copy;
    seen.ForEachRemembered([&](std::string_view text) { copy.Note(text); });
    EXPECT_EQ(copy.Size(), expected.size());
    for (const std::string& text : order) EXPECT_TRUE(copy.Contains(text));

    seen.Clear();
    EXPECT_EQ(seen.Size(), 0u);
    EXPECT_FALSE(seen.Contains(order.front()));
    seen.Insert("GC1");
    EXPECT_TRUE(seen.Contains("GC1"));
}

// Room made ahead for a guessed number of IDs, too few, about right or
// too many, before the first or among others, changes nothing of what the
// set holds, and a fair guess costs no more than growing step by step.
TEST(SeenWaypointsTest, RoomMadeAheadHoldsTheSame) {
    const struct {
        const char* what;
        std::size_t before, guess;
    } cases[] = {
        {"no guess", 0, 0},          {"too few", 1000, 5000},          {"about right", 1000, 90'000},
        {"too many", 10, 1'000'000}, {"before the first", 0, 100'000},
    };
    constexpr std::size_t kIds = 100'000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SeenWaypoints seen;
        std::size_t idBytes = 0;
        for (std::size_t i = 0; i < kIds; ++i) {
            if (i == c.before) seen.Expect(c.guess);
            // Every tenth ID comes again; IDs differing only in their last
            // bytes collide in a short table.
            const std::string id = "GC" + std::to_string(i % 10 == 9 ? i - 9 : i);
            if (i % 10 != 9) idBytes += id.size();
            ASSERT_EQ(seen.Insert(id), i % 10 != 9) << id;
            if (i == c.before + 10) {
                // Forgetting what came after a mark keeps the room made.
                const SeenWaypoints::Mark mark = seen.Checkpoint();
                seen.Insert("GCROLLED");
                seen.RollBack(mark);
                ASSERT_FALSE(seen.Contains("GCROLLED"));
            }
        }
        EXPECT_EQ(seen.Size(), kIds - kIds / 10);
        for (std::size_t i = 0; i < kIds; ++i)
            ASSERT_EQ(seen.Contains("GC" + std::to_string(i)), i % 10 != 9) << i;
        if (c.guess <= kIds) {
            const std::size_t count = kIds - kIds / 10;
            EXPECT_LE(seen.MemoryBytes(), idBytes + idBytes / 16 + 24 * count + (64 << 10));
        }
    }
}

// The set holds at most the IDs' bytes, a sixteenth of them for the pieces'
// ends, and 24 bytes for each ID (its length, its slot in a table at least
// three eighths full, where it starts), whatever the IDs' lengths: millions
// of short ones, long ones, and long ones between short ones, which would
// waste a piece each if a long one closed it.
TEST(SeenWaypointsTest, HoldsTheIdsBytesAndAFewBytesForEach) {
    struct Case {
        const char* what;
        std::size_t count;
        std::size_t (*length)(std::size_t i);
    };
    const Case cases[] = {
        {"two million short IDs", 2'000'000, [](std::size_t) -> std::size_t { return 0; }},
        {"forty IDs of a megabyte", 40, [](std::size_t) -> std::size_t { return 1 << 20; }},
        {"long IDs between short ones", 20'000,
         [](std::size_t i) -> std::size_t { return i % 2 == 0 ? 5000 : 0; }},
    };
    for (const Case& c : cases) {
        SeenWaypoints seen;
        std::size_t idBytes = 0;
        for (std::size_t i = 0; i < c.count; ++i) {
            std::string id = "GC" + std::to_string(i);
            id.resize(std::max(id.size(), c.length(i)), 'X');
            idBytes += id.size();
            ASSERT_TRUE(seen.Insert(id)) << c.what;
        }
        const std::size_t bound = idBytes + idBytes / 16 + 24 * c.count + (64 << 10);
        EXPECT_LE(seen.MemoryBytes(), bound) << c.what << ": " << seen.MemoryBytes() << " bytes for "
                                             << idBytes << " bytes of " << c.count << " IDs";
    }
}

}  // namespace
}  // namespace velkor
