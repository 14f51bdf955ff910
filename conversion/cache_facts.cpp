/*
 * Turns text into numbers that can be compared: ratings as doubles, days as one integer, counts as
 * non-negative integers. The TryParse functions read a limit given as text, and the message
 * functions give the German refusal for it, quoting the text. The functions that take a
 * CacheRecord read its facts through the same parsers and return false when the fact is absent or
 * unreadable, so callers must test the result before using the number.
 */
#include "conversion/cache_facts.h"

#include <string>

#include "conversion/numeric_text.h"

namespace velkor {

namespace {

bool IsRating(double value) { return kRatingScale.Holds(value); }

// What a rating range may be, as its refusals say it.
std::string RatingsHint() {
    return " (von " + std::to_string(kRatingScale.low) + " bis " + std::to_string(kRatingScale.high) +
           ", etwa 1-2.5)";
}

bool TryParseRating(std::string_view text, double& rating) {
    return TryParseDecimalAsDouble(text, rating) && IsRating(rating);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Days in each month of a leap year: February's 29th is refused in others.
bool IsDay(unsigned year, unsigned month, unsigned day) {
    static constexpr unsigned kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is tested before it indexes kDays: month 0 would wrap to a huge unsigned index.
    if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month != 2 || day != 29 || leap;
}

// Takes exactly YYYY-MM-DD and packs it so that integer order is date order: 2024-02-29 gives 2024
// * 10000 + 2 * 100 + 29 = 20240229. day is written only once the date has passed every check.
bool ReadDay(std::string_view text, std::uint32_t& day) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    unsigned parts[3] = {0, 0, 0};
    const std::size_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
    for (int i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < lengths[i]; ++j) {
            const char c = text[starts[i] + j];
            if (!IsDigit(c)) return false;
            parts[i] = parts[i] * 10 + static_cast<unsigned>(c - '0');
        }
    }
    if (!IsDay(parts[0], parts[1], parts[2])) return false;
    day = parts[0] * 10000 + parts[1] * 100 + parts[2];
    return true;
}

bool TryParseCount(std::string_view text, std::int32_t& count) {
    return TryParseInteger(text, count) && count >= 0;
}

}  // namespace

bool TryParseRatingRange(std::string_view text, RatingRange& range) {
    // The dash that parts the ends: a rating has no sign of its own.
    const std::size_t dash = text.find('-');
    // Filled first and copied at the end, so a refused text leaves the caller's range as it was.
    RatingRange read;
    if (dash == std::string_view::npos) {
        if (!TryParseRating(text, read.least)) return false;
        read.most = read.least;
    } else {
        const std::string_view least = text.substr(0, dash), most = text.substr(dash + 1);
        // One end may be blank and then keeps RatingRange's default: "3-" sets only least, "-2"
        // only most. A dash with nothing on either side is refused.
        if (least.find_first_not_of(' ') == std::string_view::npos &&
            most.find_first_not_of(' ') == std::string_view::npos)
            return false;
        if (least.find_first_not_of(' ') != std::string_view::npos && !TryParseRating(least, read.least))
            return false;
        if (most.find_first_not_of(' ') != std::string_view::npos && !TryParseRating(most, read.most))
            return false;
    }
    if (read.least > read.most) return false;
    range = read;
    return true;
}

std::string DifficultyFailureMessage(std::string_view text) {
    // \xFC is a single-byte u umlaut, not UTF-8. A hex escape swallows every hex digit after it,
    // so a following letter from a to f would need a split literal.
    return "'" + std::string(text) + "' ist keine g\xFCltige Schwierigkeit" + RatingsHint();
}

std::string TerrainFailureMessage(std::string_view text) {
    return "'" + std::string(text) + "' ist kein g\xFCltiges Gel\xE4nde" + RatingsHint();
}

bool TryParseDay(std::string_view text, std::uint32_t& day) { return ReadDay(text, day); }

std::string DayFailureMessage(std::string_view text) {
    return "'" + std::string(text) + "' ist kein g\xFCltiges Datum (JJJJ-MM-TT)";
}

bool TryParseFavourites(std::string_view text, std::int32_t& least) { return TryParseCount(text, least); }

std::string FavouritesFailureMessage(std::string_view text) {
    return "'" + std::string(text) + "' ist keine g\xFCltige Anzahl von Favoritenpunkten";
}

bool TryParseCommentBudget(std::string_view text, std::int32_t& budget) {
    return TryParseCount(text, budget);
}

std::string CommentBudgetFailureMessage(std::string_view text) {
    return "'" + std::string(text) + "' ist keine g\xFCltige L\xE4nge des Kommentars";
}

// Any number that parses is accepted here; the rating scale is not applied as it is in
// TryParseRating.
bool RatingOf(const CacheRecord& record, CacheFact fact, double& rating) {
    return record.HasFact(fact) && TryParseDecimalAsDouble(record.Fact(fact), rating);
}

bool PlacedDayOf(const CacheRecord& record, std::uint32_t& day) {
    if (!record.HasFact(CacheFact::Placed)) return false;
    const std::string_view time = record.Fact(CacheFact::Placed);
    // The date of an xsd:dateTime, whatever time and zone follow it.
    if (time.size() > 10 && time[10] != 'T') return false;
    // "2024-05-01T00:00:00" gives 20240501; a text shorter than ten characters fails ReadDay's
    // length test.
    return ReadDay(time.substr(0, 10), day);
}

bool FavouritesOf(const CacheRecord& record, std::int32_t& points) {
    return record.HasFact(CacheFact::FavPoints) && TryParseCount(record.Fact(CacheFact::FavPoints), points);
}

}  // namespace velkor
