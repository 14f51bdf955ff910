#include "conversion/seen_waypoints.h"

#include <stdexcept>

namespace velkor {

namespace {

// FNV-1a: the same on every platform, and quick for IDs of a few bytes.
std::uint64_t HashOf(std::string_view id) {
    std::uint64_t hash = 14695981039346656037u;
    for (const char c : id) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211u;
    }
    // Fold the high bits in: the table takes the low ones.
    return hash ^ (hash >> 29);
}

constexpr std::size_t kFirstSlots = 64;

}  // namespace

std::string_view SeenWaypoints::IdAt(std::uint32_t index) const {
    const std::uint64_t begin = index == 0 ? 0 : ends_[index - 1];
    return std::string_view(bytes_).substr(begin, ends_[index] - begin);
}

std::size_t SeenWaypoints::SlotOf(std::string_view id) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = HashOf(id) & mask;; slot = (slot + 1) & mask) {
        if (slots_[slot] == 0 || IdAt(slots_[slot] - 1) == id) return slot;
    }
}

bool SeenWaypoints::Contains(std::string_view id) const { return !slots_.empty() && slots_[SlotOf(id)] != 0; }

void SeenWaypoints::Insert(std::string_view id) {
    // At most half full, so that a search ends after a few slots.
    if (2 * (ends_.size() + 1) > slots_.size()) {
        if (ends_.size() >= UINT32_MAX - 1) throw std::length_error("too many waypoint IDs");
        Rebuild(slots_.empty() ? kFirstSlots : 2 * slots_.size());
    }
    const std::size_t slot = SlotOf(id);
    if (slots_[slot] != 0) return;
    bytes_.append(id);
    ends_.push_back(bytes_.size());
    slots_[slot] = static_cast<std::uint32_t>(ends_.size());
}

void SeenWaypoints::Rebuild(std::size_t slotCount) {
    slots_.assign(slotCount, 0);
    const std::size_t mask = slotCount - 1;
    for (std::uint32_t index = 0; index < ends_.size(); ++index) {
        std::size_t slot = HashOf(IdAt(index)) & mask;
        while (slots_[slot] != 0) slot = (slot + 1) & mask;
        slots_[slot] = index + 1;
    }
}

void SeenWaypoints::Clear() {
    bytes_.clear();
    ends_.clear();
    slots_.clear();
}

void SeenWaypoints::RollBack(Mark mark) {
    if (mark >= ends_.size()) return;
    ends_.resize(mark);
    bytes_.resize(ends_.empty() ? 0 : ends_.back());
    // Removing from an open-addressing table breaks its chains: built anew.
    Rebuild(slots_.size());
}

std::size_t SeenWaypoints::MemoryBytes() const {
    return bytes_.capacity() + ends_.capacity() * sizeof(ends_[0]) + slots_.capacity() * sizeof(slots_[0]);
}

}  // namespace velkor
