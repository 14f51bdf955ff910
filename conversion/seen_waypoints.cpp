#include "conversion/seen_waypoints.h"

#include <algorithm>
#include <stdexcept>

namespace velkor {

namespace {

// FNV-1a: the same on every platform, and quick for IDs of a few bytes.
std::uint32_t HashOf(std::string_view id) {
    std::uint64_t hash = 14695981039346656037u;
    for (const char c : id) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211u;
    }
    // Fold the high bits in: the table takes the low ones.
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

constexpr std::uint64_t Slot(std::uint32_t hash, std::uint32_t index) {
    return std::uint64_t{hash} << 32 | (index + 1u);
}
constexpr std::uint32_t HashIn(std::uint64_t slot) { return static_cast<std::uint32_t>(slot >> 32); }
constexpr std::uint32_t IndexIn(std::uint64_t slot) { return static_cast<std::uint32_t>(slot) - 1u; }

constexpr std::size_t kFirstSlots = 64;

}  // namespace

std::string_view SeenWaypoints::IdAt(std::uint32_t index) const {
    const std::uint64_t begin = index == 0 ? 0 : ends_[index - 1];
    return std::string_view(bytes_).substr(begin, ends_[index] - begin);
}

std::size_t SeenWaypoints::SlotOf(std::string_view id, std::uint32_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::uint64_t held = slots_[slot];
        if (held == 0 || (HashIn(held) == hash && IdAt(IndexIn(held)) == id)) return slot;
    }
}

bool SeenWaypoints::Contains(std::string_view id) const {
    IndexNoted();
    return !slots_.empty() && slots_[SlotOf(id, HashOf(id))] != 0;
}

std::size_t SeenWaypoints::Size() const {
    IndexNoted();
    return distinct_;
}

void SeenWaypoints::Insert(std::string_view id) {
    IndexNoted();
    const std::size_t before = distinct_;
    Note(id);
    Index(static_cast<std::uint32_t>(ends_.size() - 1));
    indexed_ = ends_.size();
    // One already held is not held twice.
    if (distinct_ == before) {
        ends_.pop_back();
        bytes_.resize(ends_.empty() ? 0 : ends_.back());
        indexed_ = ends_.size();
    }
}

void SeenWaypoints::IndexNoted() const {
    for (; indexed_ < ends_.size(); ++indexed_) Index(static_cast<std::uint32_t>(indexed_));
}

void SeenWaypoints::Index(std::uint32_t index) const {
    // At most half full, so that a search ends after a few slots.
    if (2 * (distinct_ + 1) > slots_.size()) {
        if (distinct_ >= UINT32_MAX - 1) throw std::length_error("too many waypoint IDs");
        Rebuild(slots_.empty() ? kFirstSlots : 2 * slots_.size());
    }
    const std::string_view id = IdAt(index);
    const std::uint32_t hash = HashOf(id);
    const std::size_t slot = SlotOf(id, hash);
    if (slots_[slot] != 0) return;
    slots_[slot] = Slot(hash, index);
    ++distinct_;
}

void SeenWaypoints::Rebuild(std::size_t slotCount) const {
    // The hashes are in the slots: no ID is read again.
    std::vector<std::uint64_t> held(slotCount, 0);
    held.swap(slots_);
    const std::size_t mask = slotCount - 1;
    distinct_ = 0;
    for (const std::uint64_t entry : held) {
        if (entry == 0 || IndexIn(entry) >= ends_.size()) continue;  // empty, or rolled back
        std::size_t slot = HashIn(entry) & mask;
        while (slots_[slot] != 0) slot = (slot + 1) & mask;
        slots_[slot] = entry;
        ++distinct_;
    }
}

void SeenWaypoints::Clear() {
    bytes_.clear();
    ends_.clear();
    slots_.clear();
    indexed_ = distinct_ = 0;
}

void SeenWaypoints::RollBack(Mark mark) {
    if (mark >= ends_.size()) return;
    ends_.resize(mark);
    bytes_.resize(ends_.empty() ? 0 : ends_.back());
    indexed_ = std::min(indexed_, mark);
    // Removing from an open-addressing table breaks its chains: built anew.
    Rebuild(std::max<std::size_t>(slots_.size(), kFirstSlots));
}

std::size_t SeenWaypoints::MemoryBytes() const {
    return bytes_.capacity() + ends_.capacity() * sizeof(ends_[0]) + slots_.capacity() * sizeof(slots_[0]);
}

}  // namespace velkor
