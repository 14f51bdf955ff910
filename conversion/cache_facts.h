#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/cache_record.h"
#include "conversion/parsed.h"

// What the settings ask of a cache's facts (difficulty, terrain, the day it
// was placed, favourite points) and how a record's facts read: the texts in
// the program's own decimal reading, so that every edition keeps the same.
namespace velkor {

// Difficulty and terrain go from 1 to 5 in half steps.
inline constexpr NumberRange kRatingScale{1, 5, "", ""};
struct RatingRange {
    double least = static_cast<double>(kRatingScale.low);
    double most = static_cast<double>(kRatingScale.high);
    bool Holds(double rating) const { return rating >= least && rating <= most; }
};

// "MIN-MAX" ("1.5-3"), "MIN-" or "-MAX" (the other end open) or one rating
// ("2"); every rating from 1 to 5 and the least not above the most.
bool TryParseRatingRange(std::string_view text, RatingRange& range);
std::string DifficultyFailureMessage(std::string_view text);
std::string TerrainFailureMessage(std::string_view text);

// A day as YYYY-MM-DD, as the number YYYYMMDD (so that days compare as numbers).
bool TryParseDay(std::string_view text, std::uint32_t& day);
std::string DayFailureMessage(std::string_view text);

// A count of favourite points, 0 or more.
bool TryParseFavourites(std::string_view text, std::int32_t& least);
std::string FavouritesFailureMessage(std::string_view text);

// A comment's greatest length in characters, 0 or more.
bool TryParseCommentBudget(std::string_view text, std::int32_t& budget);
std::string CommentBudgetFailureMessage(std::string_view text);

// A record's facts as the filters compare them; false where the record
// lacks the fact or its text does not read.
bool RatingOf(const CacheRecord& record, CacheFact fact, double& rating);
// The day of a time such as 2010-05-01T07:00:00Z (its first ten characters).
bool PlacedDayOf(const CacheRecord& record, std::uint32_t& day);
bool FavouritesOf(const CacheRecord& record, std::int32_t& points);

}  // namespace velkor
