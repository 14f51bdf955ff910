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
    std::vector<std::string> order;  // as first inserted, for the roll-back
    const auto id = [&] {
        // Short IDs collide often; the empty ID and a NUL byte are IDs too.
        std::string text = "GC" + std::to_string(random() % 5000);
        if (random() % 50 == 0) text.clear();
        if (random() % 50 == 0) text += std::string("\0x", 2);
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
                seen.Insert(text);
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
    seen.Clear();
    EXPECT_EQ(seen.Size(), 0u);
    EXPECT_FALSE(seen.Contains(order.front()));
    seen.Insert("GC1");
    EXPECT_TRUE(seen.Contains("GC1"));
}

}  // namespace
}  // namespace velkor
