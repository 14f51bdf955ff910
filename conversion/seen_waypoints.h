#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velkor {

// The waypoint IDs already converted into one output, so that a cache met
// again (overlapping pocket queries) is left out. Compact, as it may hold
// the IDs of millions of caches, or IDs of megabytes: each ID's bytes after
// its length (one byte below 128) in pieces of 64 KiB (an ID longer than
// that in a piece of its own size), where every sixteenth ID starts, and an
// open-addressing table at most three quarters full of 8-byte slots, each
// an ID's hash beside its number, so that a search compares bytes only
// where the hashes agree and the table grows without reading an ID again.
// So an ID costs its bytes, its length, and 11 to 22 bytes of table (while
// the table doubles, the old one too for that moment); a piece wastes at
// most a sixteenth of itself. IDs only noted (by runs that look for no
// repeat) are put into the table when one is looked for.
class SeenWaypoints {
public:
    bool Contains(std::string_view id) const;
    // Asks the processor for the memory that a search for id reads first,
    // some time before the search.
    void Prefetch(std::string_view id) const;
    // Remembers id unless it is held already; true where it was not.
    bool Insert(std::string_view id);
    // Remembers id at the cost of copying it, for a later search.
    void Note(std::string_view id) { Append(id); }
    // The IDs remembered, each once.
    std::size_t Size() const;
    // Makes room in the table for about ids more IDs at once (a reader's
    // guess from the part of a file read so far), where it would otherwise
    // grow step by step: each step puts every ID into a new table, and the
    // old one is held meanwhile.
    void Expect(std::size_t ids);
    // Every ID in the order remembered (a noted one as often as noted), to
    // hand what one run converted on to another set.
    template <typename Use>
    void ForEachRemembered(Use use) const {
        for (const Piece& piece : pieces_) {
            for (std::size_t at = 0; at < piece.used;) use(IdIn(piece, at));
        }
    }
    void Clear();

    // Forgetting what a refused file added: a mark, and back to it.
    using Mark = std::size_t;
    Mark Checkpoint() const { return count_; }
    void RollBack(Mark mark);

    // Bytes held (capacity, not size), for the benchmark's figure and the
    // bound's test.
    std::size_t MemoryBytes() const;

private:
    struct Free {
        void operator()(char* bytes) const { std::free(bytes); }
    };
    struct Piece {
        std::unique_ptr<char, Free> bytes;
        std::size_t used = 0, capacity = 0;
    };
    // Where an ID's length starts: its piece above 40 bits, its offset in it.
    using Position = std::uint64_t;

    // The ID whose length starts at offset in piece; offset moves past it.
    static std::string_view IdIn(const Piece& piece, std::size_t& offset);
    // Puts id after the others (its number is count_ before), in the table or not.
    void Append(std::string_view id);
    // Forgets the IDs from number first on.
    void Truncate(std::size_t first);
    Position PositionOf(std::size_t number) const;
    std::string_view IdAt(std::uint32_t number) const;
    // The slot that holds id (whose hash is given), or the empty slot where it would go.
    std::size_t SlotOf(std::string_view id, std::uint32_t hash) const;
    // Room for one more ID in the table.
    void MakeRoom() const;
    void Rebuild(std::size_t slotCount) const;
    // Puts the IDs noted since into the table (logically const: a cache).
    void IndexNoted() const;

    std::vector<Piece> pieces_;
    std::vector<Position> everySixteenth_;  // where IDs 0, 16, 32 ... start
    std::size_t count_ = 0;                 // IDs in the pieces (a noted one maybe twice)
    // 0: empty; else the ID's hash above its number + 1.
    mutable std::vector<std::uint64_t> slots_;
    mutable std::size_t indexed_ = 0;   // IDs looked at for the table
    mutable std::size_t distinct_ = 0;  // IDs in the table
};

}  // namespace velkor
