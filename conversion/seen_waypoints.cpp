/*
 * Stores IDs one after another in memory pieces and finds repeats through an open-addressing table
 * of hashes. An ID's number, its place in the order of appending, ties the parts together: the
 * table, the recorded starts and the rollback marks all refer to it. Insert searches, appends and
 * fills the slot at once. A noted ID is only appended, and waits between indexed_ and count_ until
 * IndexNoted reads it back from the pieces for a lookup.
 */
#include "conversion/seen_waypoints.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "conversion/failure.h"

namespace velkor {

namespace {

constexpr std::string_view kTooManyWaypoints = "Zu viele Wegpunkt-IDs in der Ausgabe";

// Eight bytes at a time, mixed by multiplication: quick for IDs of a few
// bytes and of megabytes alike. (Only the table's layout depends on it.)
std::uint32_t HashOf(std::string_view id) {
    // The size goes in because the last word is padded with zeros: without it "a" and "a" followed
    // by a zero byte would hash alike.
    std::uint64_t hash = 0x9E3779B97F4A7C15u ^ id.size();
    const auto mix = [&hash](std::uint64_t word) {
        hash = (hash ^ word) * 0xBF58476D1CE4E5B9u;
        hash ^= hash >> 31;
    };
    const char* at = id.data();
    std::size_t left = id.size();
    for (; left >= 8; at += 8, left -= 8) {
        std::uint64_t word;
        std::memcpy(&word, at, 8);
        mix(word);
    }
    if (left != 0) {
        std::uint64_t word = 0;
        std::memcpy(&word, at, left);
        mix(word);
    }
    hash *= 0x94D049BB133111EBu;
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

// The number goes in plus one, so that even hash 0 with number 0 gives 1, and a slot of 0 can mean
// empty.
constexpr std::uint64_t Slot(std::uint32_t hash, std::uint32_t number) {
    return std::uint64_t{hash} << 32 | (number + 1u);
}
constexpr std::uint32_t HashIn(std::uint64_t slot) { return static_cast<std::uint32_t>(slot >> 32); }
constexpr std::uint32_t NumberIn(std::uint64_t slot) { return static_cast<std::uint32_t>(slot) - 1u; }

constexpr std::size_t kFirstSlots = 64;
constexpr std::size_t kPieceBytes = std::size_t{1} << 16;
constexpr int kOffsetBits = 40;

constexpr std::size_t PieceOf(std::uint64_t position) {
    return static_cast<std::size_t>(position >> kOffsetBits);
}
constexpr std::size_t OffsetOf(std::uint64_t position) {
    return static_cast<std::size_t>(position & ((std::uint64_t{1} << kOffsetBits) - 1));
}
constexpr std::uint64_t PositionAt(std::size_t piece, std::size_t offset) {
    return std::uint64_t{piece} << kOffsetBits | offset;
}

// An ID's length before its bytes: seven bits a byte, the last without the high bit.
std::size_t LengthBytes(std::size_t length) {
    std::size_t bytes = 1;
    for (; length >= 0x80; length >>= 7) ++bytes;
    return bytes;
}

}  // namespace

// offset must stand at the first byte of a length. Bytes AC 02 give 0x2C + (2 << 7) = 300, low
// seven bits first. The result views the piece's own memory, so it ends with the piece or when
// Append shrinks it.
std::string_view SeenWaypoints::IdIn(const Piece& piece, std::size_t& offset) {
    const char* bytes = piece.bytes.get();
    std::size_t length = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(bytes[offset++]);
        length |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if (byte < 0x80) break;
    }
    const std::string_view id(bytes + offset, length);
    offset += length;
    return id;
}

void SeenWaypoints::Append(std::string_view id) {
    if (count_ >= UINT32_MAX - 1) throw Failure(std::string(kTooManyWaypoints));
    const std::size_t need = LengthBytes(id.size()) + id.size();
    // An ID is never split over two pieces, so that IdIn can give it as one view.
    if (pieces_.empty() || pieces_.back().capacity - pieces_.back().used < need) {
        if (!pieces_.empty()) {
            // The piece is closed: a tail worth having goes back to the system.
            Piece& last = pieces_.back();
            if (last.capacity - last.used > last.capacity / 16) {
                const std::size_t kept = std::max<std::size_t>(last.used, 1);
                // After a success the old pointer is no longer valid and must be released without
                // a free; after a failure the old block and its capacity stay as they are.
                if (char* shrunk = static_cast<char*>(std::realloc(last.bytes.get(), kept))) {
                    (void)last.bytes.release();
                    last.bytes.reset(shrunk);
                    last.capacity = kept;
                }
            }
        }
        if (pieces_.size() >= (std::size_t{1} << (64 - kOffsetBits)) - 1)
            throw Failure(std::string(kTooManyWaypoints));
        Piece piece;
        piece.capacity = std::max(kPieceBytes, need);
        piece.bytes.reset(static_cast<char*>(std::malloc(piece.capacity)));
        if (!piece.bytes) throw std::bad_alloc();
        pieces_.push_back(std::move(piece));
    }
    Piece& piece = pieces_.back();
    if (count_ % 16 == 0) everySixteenth_.push_back(PositionAt(pieces_.size() - 1, piece.used));
    // Nothing from here on can throw, so a failure above leaves used, count_ and the remembered
    // IDs as they were.
    char* at = piece.bytes.get() + piece.used;
    std::size_t length = id.size();
    for (; length >= 0x80; length >>= 7) *at++ = static_cast<char>(0x80 | (length & 0x7F));
    *at++ = static_cast<char>(length);
    if (!id.empty()) std::memcpy(at, id.data(), id.size());
    piece.used += need;
    ++count_;
}

// number must be below count_. At most 15 lengths are walked from a recorded start: number 37
// begins at entry 2, which is ID 32, and passes five.
SeenWaypoints::Position SeenWaypoints::PositionOf(std::size_t number) const {
    const Position start = everySixteenth_[number / 16];
    std::size_t piece = PieceOf(start), offset = OffsetOf(start);
    for (std::size_t skip = number % 16; skip != 0; --skip) {
        IdIn(pieces_[piece], offset);
        if (offset == pieces_[piece].used) ++piece, offset = 0;
    }
    return PositionAt(piece, offset);
}

std::string_view SeenWaypoints::IdAt(std::uint32_t number) const {
    const Position position = PositionOf(number);
    std::size_t offset = OffsetOf(position);
    return IdIn(pieces_[PieceOf(position)], offset);
}

void SeenWaypoints::Truncate(std::size_t first) {
    if (first >= count_) return;
    const Position position = PositionOf(first);
    pieces_.resize(PieceOf(position) + 1);
    pieces_.back().used = OffsetOf(position);
    // Rounded up: for first = 33 the starts of 0, 16 and 32 stay; for 32 only two stay, and the
    // next Append records 32 again.
    everySixteenth_.resize((first + 15) / 16);
    count_ = first;
}

// Needs a table with a power of two of slots, for the mask, and at least one free slot, or the
// search for an absent ID would not end.
std::size_t SeenWaypoints::SlotOf(std::string_view id, std::uint32_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::uint64_t held = slots_[slot];
        if (held == 0 || (HashIn(held) == hash && IdAt(NumberIn(held)) == id)) return slot;
    }
}

void SeenWaypoints::Prefetch(std::string_view id) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[HashOf(id) & (slots_.size() - 1)]);
}

bool SeenWaypoints::Contains(std::string_view id) const {
    IndexNoted();
    return !slots_.empty() && slots_[SlotOf(id, HashOf(id))] != 0;
}

std::size_t SeenWaypoints::Size() const {
    IndexNoted();
    return distinct_;
}

// With 64 slots the 48th ID still fits (4 * 48 = 3 * 64) and the 49th doubles the table. It must
// run before SlotOf, as a rebuild moves the entries.
void SeenWaypoints::MakeRoom() const {
    // At most three quarters full, so that a search ends after a few slots.
    if (4 * (distinct_ + 1) > 3 * slots_.size()) Rebuild(slots_.empty() ? kFirstSlots : 2 * slots_.size());
}

void SeenWaypoints::Expect(std::size_t ids) {
    IndexNoted();
    // Capped so that 4 * wanted cannot overflow; 1000 IDs expected by an empty set give 2048
    // slots.
    const std::size_t wanted = distinct_ + std::min(ids, std::size_t{UINT32_MAX});
    std::size_t slotCount = std::max(slots_.size(), kFirstSlots);
    while (4 * wanted > 3 * slotCount) slotCount *= 2;
    if (slotCount > slots_.size()) Rebuild(slotCount);
    everySixteenth_.reserve((count_ + ids) / 16 + 1);
}

bool SeenWaypoints::Insert(std::string_view id) {
    IndexNoted();
    MakeRoom();
    const std::uint32_t hash = HashOf(id);
    const std::size_t slot = SlotOf(id, hash);
    if (slots_[slot] != 0) return false;
    // Append raises count_, so the number is taken before it; the slot is filled after it, so that
    // a failing Append leaves no entry without an ID.
    const auto number = static_cast<std::uint32_t>(count_);
    Append(id);
    slots_[slot] = Slot(hash, number);
    ++distinct_;
    indexed_ = count_;
    return true;
}

// Changes members behind const, so concurrent calls need a lock, even of Contains or Size.
// indexed_ moves on only when an ID is dealt with: if growing the table throws, the next call
// resumes at that ID.
void SeenWaypoints::IndexNoted() const {
    if (indexed_ == count_) return;
    const Position start = PositionOf(indexed_);
    std::size_t piece = PieceOf(start), offset = OffsetOf(start);
    for (; indexed_ < count_; ++indexed_) {
        if (offset == pieces_[piece].used) ++piece, offset = 0;
        const std::string_view id = IdIn(pieces_[piece], offset);
        MakeRoom();
        const std::uint32_t hash = HashOf(id);
        const std::size_t slot = SlotOf(id, hash);
        // The first number stays in the slot, so rolling back a later repeat does not lose the ID.
        if (slots_[slot] != 0) continue;  // noted twice
        slots_[slot] = Slot(hash, static_cast<std::uint32_t>(indexed_));
        ++distinct_;
    }
}

void SeenWaypoints::Rebuild(std::size_t slotCount) const {
    // The hashes are in the slots: no ID is read again.
    std::vector<std::uint64_t> held(slotCount, 0);
    // The new table is allocated before anything changes, so running out of memory leaves the old
    // one in use.
    held.swap(slots_);
    const std::size_t mask = slotCount - 1;
    distinct_ = 0;
    for (const std::uint64_t entry : held) {
        if (entry == 0 || NumberIn(entry) >= count_) continue;  // empty, or rolled back
        std::size_t slot = HashIn(entry) & mask;
        while (slots_[slot] != 0) slot = (slot + 1) & mask;
        slots_[slot] = entry;
        ++distinct_;
    }
}

void SeenWaypoints::Clear() {
    pieces_.clear();
    everySixteenth_.clear();
    slots_.clear();
    count_ = indexed_ = distinct_ = 0;
}

void SeenWaypoints::RollBack(Mark mark) {
    if (mark >= count_) return;
    // count_ must be lowered before Rebuild, which drops the entries numbered from count_ on.
    Truncate(mark);
    indexed_ = std::min(indexed_, mark);
    // Removing from an open-addressing table breaks its chains: built anew.
    Rebuild(std::max<std::size_t>(slots_.size(), kFirstSlots));
}

std::size_t SeenWaypoints::MemoryBytes() const {
    std::size_t bytes = pieces_.capacity() * sizeof(Piece) + everySixteenth_.capacity() * sizeof(Position) +
                        slots_.capacity() * sizeof(slots_[0]);
    for (const Piece& piece : pieces_) bytes += piece.capacity;
    return bytes;
}

}  // namespace velkor
