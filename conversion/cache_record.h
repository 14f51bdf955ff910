#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velkor {

// What the run reads of a cache.
enum class CacheField : std::uint8_t { Text, Latitude, Longitude, Type, Size, Waypoint };
inline constexpr std::size_t kCacheFieldCount = 6;

// What a GPX file tells of a cache's state, as bits; an export tells none.
enum CacheStatus : std::uint8_t {
    kCacheArchived = 1u << 0,  // archived="True" on the cache element
    kCacheDisabled = 1u << 1,  // available="False"
    kCacheFound = 1u << 2,     // the waypoint's symbol is "Geocache Found"
    // The waypoint keeps the cache's posted place beside its own (a solved
    // mystery's coordinates, written by cache managers as LatBeforeCorrect).
    kCacheCorrected = 1u << 3,
};

// What a GPX file may tell of a cache beyond the run's fields; an export
// tells none. Kept only where a step of the run uses it.
enum class CacheFact : std::uint8_t { Difficulty, Terrain, Hint, Owner, Placed, FavPoints, OtherCodes };
inline constexpr std::size_t kCacheFactCount = 7;

// One cache as a reader of some input found it: views of its texts, valid
// until the reader reads the next record, held by what each field means. A
// field the input lacks is missing; the run fails the record for it only
// when a step needs it.
class CacheRecord {
public:
    using Views = std::array<std::string_view, kCacheFieldCount>;

    bool Has(CacheField field) const { return (present_ >> static_cast<unsigned>(field)) & 1u; }
    // The field's text; only for a field the record has.
    std::string_view Get(CacheField field) const { return views_[static_cast<std::size_t>(field)]; }

    // The CacheStatus bits that hold.
    std::uint8_t Status() const { return status_; }

    bool HasFact(CacheFact fact) const { return (factsPresent_ >> static_cast<unsigned>(fact)) & 1u; }
    // The fact's text (code page bytes, blanks around it dropped); only for a fact the record has.
    std::string_view Fact(CacheFact fact) const { return facts_[static_cast<std::size_t>(fact)]; }

    // views: in the order of CacheField; present: bit i for field i.
    void Assign(const Views& views, std::uint8_t present, std::uint8_t status = 0) {
        views_ = views;
        present_ = present;
        status_ = status;
        factsPresent_ = 0;
    }
    using Facts = std::array<std::string_view, kCacheFactCount>;
    // facts: in the order of CacheFact; present: bit i for fact i.
    void AssignFacts(const Facts& facts, std::uint8_t present) {
        facts_ = facts;
        factsPresent_ = present;
    }
    // A reader that holds a field's text in its own place sets it alone.
    std::string_view& View(CacheField field) { return views_[static_cast<std::size_t>(field)]; }
    void SetPresent(std::uint8_t present) { present_ = present; }

private:
    Views views_{};
    std::uint8_t present_ = 0;
    std::uint8_t status_ = 0;
    std::uint8_t factsPresent_ = 0;
    Facts facts_{};
};

}  // namespace velkor
