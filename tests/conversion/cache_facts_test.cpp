// The texts that choose caches by their facts, and the comment's parts beyond the design's.
#include "conversion/cache_facts.h"

#include <gtest/gtest.h>

#include "conversion/comment_parts.h"

namespace velkor {
namespace {

// An end left out falls back to the scale's own, 1 below and 5 above, so "3-" reads as 3 to 5 and
// "-2" as 1 to 2, yet a lone "-" is refused. Spaces around the numbers are allowed; a reversed
// range, an end outside 1 to 5 and a decimal comma are not. The halves used here are exact in
// binary, so the ends can be compared for equality.
TEST(CacheFactsTest, RatingRangesReadAsTheyAreWritten) {
    const struct {
        const char* text;
        bool valid;
        double least, most;
    } cases[] = {
        {"1-2.5", true, 1, 2.5},     {"2", true, 2, 2},   {"3-", true, 3, 5},   {"-2", true, 1, 2},
        {" 1.5 - 4 ", true, 1.5, 4}, {"5-5", true, 5, 5}, {"4-2", false, 0, 0}, {"0.5-2", false, 0, 0},
        {"1-5.5", false, 0, 0},      {"-", false, 0, 0},  {"", false, 0, 0},    {"1,5", false, 0, 0},
        {"1--2", false, 0, 0},       {"x", false, 0, 0},
    };
    for (const auto& c : cases) {
        RatingRange range;
        ASSERT_EQ(TryParseRatingRange(c.text, range), c.valid) << c.text;
        // What a refused text leaves in range is not looked at, so callers should not read it.
        if (!c.valid) continue;
        EXPECT_EQ(range.least, c.least) << c.text;
        EXPECT_EQ(range.most, c.most) << c.text;
    }
    // The message is in the single-byte code page, where \xFC is the u umlaut, and repeats the
    // given text in quotes.
    EXPECT_EQ(DifficultyFailureMessage("6"),
              "'6' ist keine g\xFCltige Schwierigkeit (von 1 bis 5, etwa 1-2.5)");
}

// A day is the number year * 10000 + month * 100 + day, so 2020-02-29 gives 20200229. The leap
// rows hold the century rule: 2000 divides by 400 and has a 29 February, 1900 does not. Month and
// day need two digits, and even a trailing space refuses the text.
TEST(CacheFactsTest, DaysAreCalendarDays) {
    const struct {
        const char* text;
        std::uint32_t day;  // 0: refused
    } cases[] = {
        {"2020-02-29", 20200229}, {"2000-02-29", 20000229},
        {"1900-02-29", 0},        {"2019-02-29", 0},
        {"2021-04-31", 0},        {"2021-12-31", 20211231},
        {"2021-13-01", 0},        {"2021-1-01", 0},
        {"2021-01-01 ", 0},       {"", 0},
    };
    for (const auto& c : cases) {
        std::uint32_t day = 0;
        // No calendar day packs to 0, so the table's 0 can double as the expected refusal.
        EXPECT_EQ(TryParseDay(c.text, day), c.day != 0) << c.text;
        if (c.day != 0) {
            EXPECT_EQ(day, c.day) << c.text;
        }
    }
}

TEST(CacheFactsTest, ARecordsFactsAsTheFiltersReadThem) {
    CacheRecord record;
    record.Assign({}, 0);
    // Bits 0, 1, 4 and 5 of the mask mark the values at those positions, the four that are not
    // empty: 2.5, x, the date and 17.
    record.AssignFacts({"2.5", "x", "", "", "2010-05-01T07:00:00Z", "17", ""}, 0b0110011);
    double rating = 0;
    EXPECT_TRUE(RatingOf(record, CacheFact::Difficulty, rating));
    EXPECT_EQ(rating, 2.5);
    EXPECT_FALSE(RatingOf(record, CacheFact::Terrain, rating));  // present, but no number
    std::uint32_t day = 0;
    EXPECT_TRUE(PlacedDayOf(record, day));
    EXPECT_EQ(day, 20100501u);
    std::int32_t points = 0;
    EXPECT_TRUE(FavouritesOf(record, points));
    EXPECT_EQ(points, 17);
    // An export's record has none of them.
    record.Assign({}, 0);
    // The record was assigned again without AssignFacts, so the rating and day found above must be
    // gone.
    EXPECT_FALSE(RatingOf(record, CacheFact::Difficulty, rating));
    EXPECT_FALSE(PlacedDayOf(record, day));
}

TEST(CommentPartsTest, TheExtrasFollowTheDesignsPartsWithinTheBudget) {
    CommentExtras all;
    all.difficulty = "2";
    all.terrain = "1.5";
    all.hint = "magnetic";
    all.solved = true;
    all.addRatings = all.addHint = all.addMarks = true;
    CommentExtras ratingsOnly;
    ratingsOnly.difficulty = "2";
    ratingsOnly.terrain = "1.5";
    ratingsOnly.addRatings = true;
    CommentExtras unknown;  // switched on, but the record tells nothing
    unknown.addRatings = unknown.addHint = unknown.addMarks = true;
    const struct {
        bool waypoint, text;
        const CommentExtras* extras;
        // In bytes, with -1 for no limit. ID, type and size take 14 with their separators, the
        // text 13 and ";2/1.5" 6, so 33 holds everything; 30 costs the text three bytes, and at 20
        // it goes together with its separator.
        std::int32_t budget;
        const char* comment;
    } cases[] = {
        {true, true, &all, -1, "GC1;Trad;Smal;Old Mill Pond;2/1.5;magnetic;solved"},
        {true, false, &all, -1, "GC1;Trad;Smal;2/1.5;magnetic;solved"},
        {true, true, &unknown, -1, "GC1;Trad;Smal;Old Mill Pond"},
        {true, false, &unknown, -1, "GC1;Trad;Smal;"},
        // The budget takes the text's end first, then the hint's.
        {true, true, &ratingsOnly, 33, "GC1;Trad;Smal;Old Mill Pond;2/1.5"},
        {true, true, &ratingsOnly, 30, "GC1;Trad;Smal;Old Mill P;2/1.5"},
        {true, true, &ratingsOnly, 21, "GC1;Trad;Smal;O;2/1.5"},
        {true, true, &ratingsOnly, 20, "GC1;Trad;Smal;2/1.5"},
        {true, true, &all, 45, "GC1;Trad;Smal;Old Mill Pond;2/1.5;magn;solved"},
        {true, true, &all, 40, "GC1;Trad;Smal;Old Mill Pon;2/1.5;solved"},
        // Too little room for the ID and the D/T: cut at the budget.
        {true, true, &ratingsOnly, 5, "GC1;T"},
        {true, true, &ratingsOnly, 0, ""},
    };
    for (const auto& c : cases) {
        std::string comment;
        JoinComment("GC1", c.waypoint, "Trad", true, "Smal", true, c.text ? "Old Mill Pond" : "", *c.extras,
                    c.budget, comment);
        EXPECT_EQ(comment, c.comment) << c.budget;
        // Cast to size_t, -1 would become the largest value and the check would say nothing.
        if (c.budget >= 0) {
            EXPECT_LE(comment.size(), static_cast<std::size_t>(c.budget));
        }
    }
}

}  // namespace
}  // namespace velkor
