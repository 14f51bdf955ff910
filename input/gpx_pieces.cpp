#include "input/gpx_pieces.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "input/input_kind.h"

namespace velkor {

#ifdef __EMSCRIPTEN__

// The page has no threads to spare: it reads GPX in one piece.
bool ReadGpxInPieces(const RandomAccessBytes&, const GpxPieceReaders&, unsigned, std::size_t) {
    return false;
}

#else

namespace {

// How far past a piece's planned end a cut is looked for, in steps of this.
constexpr std::size_t kLookStep = 16 << 10;
constexpr std::uint64_t kLookLimit = 4 << 20;
// The root's start tag is looked for in the file's first bytes only.
constexpr std::size_t kHeadLimit = 1 << 20;
// The rest of the file, once a proof fails, is read in pieces of this size;
// a file is read in one piece as a session reads it anywhere: its first
// kKindLookahead bytes, then pieces of this size.
constexpr std::size_t kReadPiece = 256 << 10;
// A piece is handed to its reader in steps of this size.
constexpr std::size_t kParseStep = 256 << 10;

bool IsXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Line breaks as expat counts them: LF, CR, and CR LF as one.
std::size_t LineBreaks(std::string_view bytes) {
    // Every LF, and every CR not followed by one: in one pass without
    // branches, as CR LF files have a CR on every line.
    const auto* byte = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    if (size == 0) return 0;
    std::size_t breaks = 0;
    for (std::size_t i = 0; i + 1 < size; ++i)
        breaks += (byte[i] == '\n') | ((byte[i] == '\r') & (byte[i + 1] != '\n'));
    return breaks + (byte[size - 1] == '\n' || byte[size - 1] == '\r');
}

// What one reader gave, held until it is handed on in order: each
// record's or waypoint's texts one after the other in text.
class Held {
public:
    void Record(const CacheRecord& record, std::size_t line) {
        Item& item = Add(line, record);
        item.child = false;
    }
    void Child(const ChildWaypoint& child, const CacheRecord& place, std::size_t line) {
        Item& item = Add(line, place);
        item.child = true;
        item.kind = child.kind;
        text_.append(child.code);
        item.ends[kFields + kCacheFactCount] = text_.size();
        text_.append(child.parent);
        item.ends[kFields + kCacheFactCount + 1] = text_.size();
    }
    bool Empty() const { return items_.empty(); }

    // Each item to the sinks, its line as lineOf tells; then none is held.
    template <typename LineOf>
    void HandOn(const GpxPieceReaders& readers, const LineOf& lineOf) {
        CacheRecord record;
        for (const Item& item : items_) {
            std::size_t from = item.from;
            auto next = [&](std::size_t i) {
                const std::string_view view(text_.data() + from, item.ends[i] - from);
                from = item.ends[i];
                return view;
            };
            CacheRecord::Views views;
            for (std::size_t i = 0; i < kFields; ++i) views[i] = next(i);
            record.Assign(views, item.present, item.status);
            CacheRecord::Facts facts;
            for (std::size_t i = 0; i < kCacheFactCount; ++i) facts[i] = next(kFields + i);
            if (item.factsPresent) record.AssignFacts(facts, item.factsPresent);
            if (item.child) {
                const std::string_view code = next(kFields + kCacheFactCount);
                const std::string_view parent = next(kFields + kCacheFactCount + 1);
                readers.child(ChildWaypoint{item.kind, code, parent}, record, lineOf(item.line));
            } else {
                readers.record(record, lineOf(item.line));
            }
        }
        items_.clear();
        text_.clear();
    }

private:
    static constexpr std::size_t kFields = kCacheFieldCount;
    struct Item {
        std::size_t line = 0, from = 0;
        std::array<std::size_t, kFields + kCacheFactCount + 2> ends{};
        std::uint8_t present = 0, status = 0, factsPresent = 0;
        bool child = false;
        ChildKind kind{};
    };
    Item& Add(std::size_t line, const CacheRecord& record) {
        Item& item = items_.emplace_back();
        item.line = line;
        item.from = text_.size();
        item.present = 0;
        for (std::size_t i = 0; i < kFields; ++i) {
            const auto field = static_cast<CacheField>(i);
            if (record.Has(field)) {
                text_.append(record.Get(field));
                item.present |= static_cast<std::uint8_t>(1u << i);
            }
            item.ends[i] = text_.size();
        }
        item.status = record.Status();
        for (std::size_t i = 0; i < kCacheFactCount; ++i) {
            const auto fact = static_cast<CacheFact>(i);
            if (record.HasFact(fact)) {
                text_.append(record.Fact(fact));
                item.factsPresent |= static_cast<std::uint8_t>(1u << i);
            }
            item.ends[kFields + i] = text_.size();
        }
        item.ends[kFields + kCacheFactCount] = item.ends[kFields + kCacheFactCount + 1] = text_.size();
        return item;
    }
    std::vector<Item> items_;
    std::string text_;
};

// One piece: the file's bytes [start, end) parsed, those up to next (the
// following piece's start) blanks; the last piece ends with the file.
// Aligned so that no two pieces, written on two threads, share a cache line.
struct alignas(128) Piece {
    std::uint64_t start = 0, end = 0, next = 0;
    bool last = false;
    bool rest = false;       // no cut was found: the rest of the file, not read here
    std::string bytes;       // [start, end), freed once parsed
    std::size_t breaks = 0;  // line breaks in [start, next)
    Held held;
    std::unique_ptr<GpxReader> reader;
    std::uint64_t fed = 0;  // bytes the reader took
    bool refused = false;
    std::exception_ptr failure;
    bool parsed = false;  // under the pool's lock
};

std::string ReadRange(const RandomAccessBytes& file, std::uint64_t from, std::uint64_t to) {
    std::string bytes(static_cast<std::size_t>(to - from), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const std::size_t more = file.ReadAt(from + got, bytes.data() + got, bytes.size() - got);
        if (more == 0) break;
        got += more;
    }
    bytes.resize(got);
    return bytes;
}

// The first cut at or after from: the end of a "</wpt>" followed by
// blanks only and a "<wpt" start tag, whose place is told in next.
bool FindCut(const RandomAccessBytes& file, std::uint64_t from, std::uint64_t& end, std::uint64_t& next) {
    constexpr std::string_view kEnd = "</wpt>";
    const std::uint64_t size = file.Size();
    for (std::uint64_t at = from; at < size && at < from + kLookLimit; at += kLookStep) {
        // Windows overlap by enough to hold a cut with some blanks.
        const std::string window = ReadRange(file, at, std::min(size, at + kLookStep + 256));
        for (std::size_t found = window.find(kEnd); found != std::string::npos && found < kLookStep;
             found = window.find(kEnd, found + 1)) {
            std::size_t after = found + kEnd.size();
            while (after < window.size() && IsXmlBlank(window[after])) ++after;
            if (window.compare(after, 4, "<wpt") != 0 || after + 4 >= window.size()) continue;
            const char c = window[after + 4];
            if (!IsXmlBlank(c) && c != '>') continue;
            end = at + found + kEnd.size();
            next = at + after;
            return true;
        }
    }
    return false;
}

void Parse(Piece& piece, const GpxPieceReaders& readers, std::string_view prefix) {
    piece.breaks += LineBreaks(piece.bytes);
    try {
        // Made here, not where the piece was planned: each thread's readers
        // lie in its own memory, not on cache lines that another thread writes.
        Held& held = piece.held;
        piece.reader = readers.make(
            [&held](const CacheRecord& record, std::size_t line) { held.Record(record, line); },
            readers.child
                ? GpxReader::ChildSink([&held](const ChildWaypoint& child, const CacheRecord& place,
                                               std::size_t line) { held.Child(child, place, line); })
                : GpxReader::ChildSink{});
        if (!prefix.empty()) piece.reader->Feed(prefix);
        // In small steps: expat copies what it is given.
        const std::string_view bytes = piece.bytes;
        for (std::size_t at = 0; at < bytes.size(); at += kParseStep)
            piece.reader->Feed(bytes.substr(at, kParseStep));
        piece.fed = prefix.size() + piece.bytes.size();
        // Bytes gathered behind an unfinished token would stay unparsed
        // until more came, and the cut after them go unproven.
        if (piece.last) {
            piece.reader->Finish();
        } else {
            piece.reader->Flush();
        }
    } catch (const XmlRefusal&) {
        piece.refused = true;
    } catch (...) {
        piece.failure = std::current_exception();
    }
    piece.bytes = {};
}

// Threads that parse the pieces handed to them, in the order handed.
// Fewer threads than pieces in flight: a piece that takes longer holds
// up the hand-on, not the parsing of those after it.
class ParsePool {
public:
    ParsePool(unsigned threads, const GpxPieceReaders& readers, std::string_view prefix)
        : readers_(readers), prefix_(prefix) {
        for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
    }
    ~ParsePool() { Stop(); }

    void Add(Piece& piece) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            waiting_.push_back(&piece);
        }
        added_.notify_one();
    }
    void Wait(Piece& piece) {
        std::unique_lock<std::mutex> lock(mutex_);
        parsed_.wait(lock, [&] { return piece.parsed; });
    }
    // Pieces not yet begun are left unparsed; those begun are finished.
    void Stop() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
            waiting_.clear();
        }
        added_.notify_all();
        for (std::thread& thread : threads_)
            if (thread.joinable()) thread.join();
    }

private:
    void Work() {
        while (true) {
            Piece* piece = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                added_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
                if (waiting_.empty()) return;
                piece = waiting_.front();
                waiting_.pop_front();
            }
            Parse(*piece, readers_, piece->start == 0 ? std::string_view{} : prefix_);
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                piece->parsed = true;
            }
            parsed_.notify_all();
        }
    }

    const GpxPieceReaders& readers_;
    const std::string_view prefix_;
    std::mutex mutex_;
    std::condition_variable added_, parsed_;
    std::deque<Piece*> waiting_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// The refusal that reading the file in one piece gives.
[[noreturn]] void RefuseAsOnePiece(const RandomAccessBytes& file, const GpxPieceReaders& readers,
                                   const XmlRefusal& fallback) {
    auto reader = readers.make(
        [](const CacheRecord&, std::size_t) {},
        readers.child ? GpxReader::ChildSink([](const ChildWaypoint&, const CacheRecord&, std::size_t) {})
                      : GpxReader::ChildSink{});
    std::string piece(kReadPiece, '\0');
    for (std::uint64_t at = 0; const std::size_t got = file.ReadAt(at, piece.data(), piece.size());
         at += got) {
        reader->Feed({piece.data(), got});
    }
    reader->Finish();
    throw fallback;
}

}  // namespace

bool ReadGpxInPieces(const RandomAccessBytes& file, const GpxPieceReaders& readers, unsigned threads,
                     std::size_t pieceBytes) {
    const std::uint64_t size = file.Size();
    pieceBytes = std::max<std::size_t>(pieceBytes, 1);
    if (threads < 2 || size < 2 * std::uint64_t{pieceBytes}) return false;
    // The root's start tag, as a reading of the first bytes tells it.
    std::string prefix;
    {
        auto probe = readers.make([](const CacheRecord&, std::size_t) {}, {});
        // Read as far as it takes, not the whole of the first bytes.
        std::string head;
        try {
            for (std::uint64_t at = 0;
                 at < std::min<std::uint64_t>(size, kHeadLimit) && probe->RootStartEnd() == 0; at += 4096) {
                const std::string more = ReadRange(file, at, std::min<std::uint64_t>(size, at + 4096));
                head += more;
                probe->Feed(more);
            }
        } catch (const XmlRefusal&) {
            return false;
        }
        if (probe->RootStartEnd() == 0) return false;
        head.resize(static_cast<std::size_t>(probe->RootStartEnd()));
        prefix = std::move(head);
    }
    std::uint64_t end = 0, next = 0;
    if (!FindCut(file, std::max<std::uint64_t>(pieceBytes, prefix.size()), end, next)) return false;

    // The pieces read and not yet handed on; the pool is stopped before
    // they go.
    std::deque<std::unique_ptr<Piece> > flight;
    ParsePool pool(threads, readers, prefix);
    // Twice as many pieces as threads are read ahead, so that the threads
    // have work while the piece to be handed on next is still parsed.
    const std::size_t flightLimit = 2 * std::size_t{threads};

    // Pieces are planned and read here, parsed on their threads.
    std::uint64_t planned = 0;
    bool plannedAll = false;
    auto launch = [&] {
        auto piece = std::make_unique<Piece>();
        Piece& p = *piece;
        p.start = planned;
        if (planned == 0) {
            p.end = end;
            p.next = next;
        } else if (planned + pieceBytes < size && FindCut(file, planned + pieceBytes, p.end, p.next)) {
        } else {
            p.end = p.next = size;
            p.last = true;
            // Only a short rest is read into memory; a longer one is read
            // by the reader before, in steps.
            p.rest = size - planned > 2 * std::uint64_t{pieceBytes};
        }
        plannedAll = p.last;
        planned = p.next;
        if (p.rest) return flight.push_back(std::move(piece));
        p.bytes = ReadRange(file, p.start, p.end);
        if (!p.last) p.breaks = LineBreaks(ReadRange(file, p.end, p.next));
        // In flight before the pool may parse it: it lives while parsed.
        flight.push_back(std::move(piece));
        pool.Add(p);
    };

    const std::size_t prefixLines = 1 + LineBreaks(prefix);
    std::size_t startLine = 1;  // of the piece handed on next
    std::unique_ptr<Piece> previous;
    // Where a proof fails: the reader of the last proven piece reads the
    // rest of the file alone, from where it stands.
    auto goOnAlone = [&](Piece& piece) {
        pool.Stop();
        flight.clear();
        const std::size_t first = startLine;
        const auto lineOf = [&](std::size_t line) {
            return piece.start == 0 ? line : line - prefixLines + first;
        };
        std::string bytes(kReadPiece, '\0');
        try {
            for (std::uint64_t at = piece.end;
                 const std::size_t got = file.ReadAt(at, bytes.data(), bytes.size()); at += got) {
                piece.reader->Feed({bytes.data(), got});
                piece.held.HandOn(readers, lineOf);
            }
            piece.reader->Finish();
        } catch (const XmlRefusal& refusal) {
            RefuseAsOnePiece(file, readers, refusal);
        }
        piece.held.HandOn(readers, lineOf);
    };

    while (true) {
        while (!plannedAll && flight.size() < flightLimit) launch();
        std::unique_ptr<Piece> piece = std::move(flight.front());
        flight.pop_front();
        if (piece->rest) {
            startLine -= previous->breaks;
            goOnAlone(*previous);
            return true;
        }
        pool.Wait(*piece);
        if (piece->failure) std::rethrow_exception(piece->failure);
        const bool fromStart = piece->start == 0;
        // A later piece counts where it begins with a <wpt> of the root
        // (the piece before ended right before it); else the reader before
        // goes on alone. Its refusal is then found there, if it is one.
        if (!fromStart &&
            !(piece->reader->FirstChildStart() == prefix.size() && piece->reader->FirstChildIsWaypoint())) {
            startLine -= previous->breaks;
            goOnAlone(*previous);
            return true;
        }
        if (piece->refused) RefuseAsOnePiece(file, readers, XmlRefusal{});
        const std::size_t first = startLine;
        piece->held.HandOn(readers,
                           [&](std::size_t line) { return fromStart ? line : line - prefixLines + first; });
        // The first piece was read as the probe read it, or nothing after
        // it counts.
        if (fromStart && piece->reader->RootStartEnd() != prefix.size()) {
            goOnAlone(*piece);
            return true;
        }
        if (piece->last) return true;
        // Its end: exactly after a </wpt> of the root, as its own parse tells.
        if (!piece->reader->EndsAfterWaypoint(piece->fed)) {
            goOnAlone(*piece);
            return true;
        }
        startLine += piece->breaks;
        previous = std::move(piece);
    }
}

#endif

}  // namespace velkor
