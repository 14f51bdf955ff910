#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velkor {

// The waypoint IDs already converted into one output, so that a cache met
// again (overlapping pocket queries) is left out. Compact, as it may hold
// the IDs of millions of caches: the IDs' bytes one after another, their
// ends, and an open-addressing table of indexes into them, each beside its
// ID's hash, so that a search compares bytes only where the hashes agree
// and the table grows without reading an ID again. IDs only noted (by runs
// that look for no repeat) are put into the table when one is looked for.
class SeenWaypoints {
public:
    bool Contains(std::string_view id) const;
    // Remembers id; one already held is not held twice.
    void Insert(std::string_view id);
    // Remembers id at the cost of copying it, for a later search.
    void Note(std::string_view id) {
        bytes_.append(id);
        ends_.push_back(bytes_.size());
    }
    // The IDs remembered, each once.
    std::size_t Size() const;
    // Every ID in the order remembered (a noted one as often as noted), to
    // hand what one run converted on to another set.
    template <typename Use>
    void ForEachRemembered(Use use) const {
        for (std::size_t i = 0; i < ends_.size(); ++i) use(IdAt(static_cast<std::uint32_t>(i)));
    }
    void Clear();

    // Forgetting what a refused file added: a mark, and back to it.
    using Mark = std::size_t;
    Mark Checkpoint() const { return ends_.size(); }
    void RollBack(Mark mark);

    // Bytes held (capacity, not size), for the benchmark's figure.
    std::size_t MemoryBytes() const;

private:
    std::string_view IdAt(std::uint32_t index) const;
    // The slot that holds id (whose hash is given), or the empty slot where it would go.
    std::size_t SlotOf(std::string_view id, std::uint32_t hash) const;
    void Rebuild(std::size_t slotCount) const;
    // Puts the IDs noted since into the table (logically const: a cache).
    void IndexNoted() const;
    // Puts the ID at index into the table unless it is there already.
    void Index(std::uint32_t index) const;

    std::string bytes_;                // every ID, one after another (a noted one maybe twice)
    std::vector<std::uint64_t> ends_;  // where each ID ends in bytes_
    // 0: empty; else the ID's hash above its index + 1.
    mutable std::vector<std::uint64_t> slots_;
    mutable std::size_t indexed_ = 0;   // IDs of ends_ looked at for the table
    mutable std::size_t distinct_ = 0;  // IDs in the table
};

}  // namespace velkor
