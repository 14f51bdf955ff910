#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "conversion/conversion_run.h"
#include "conversion/export_piece.h"
#include "input/random_access.h"

namespace velkor {

// The threads that convert an export's pieces, shared by every export of a
// run: several files keep the same threads busy, as one long file does, and
// the output buffers that the pieces fill are reused from file to file.
// Threads are started with the first job: a run that posts none starts none.
class ConversionWorkers {
public:
    // More threads than pieces may be under way would wait; see ParallelConversion.
    static constexpr unsigned kMostThreads = 32;

    explicit ConversionWorkers(unsigned threads);
    // Every job posted has run.
    ~ConversionWorkers();
    ConversionWorkers(const ConversionWorkers&) = delete;
    ConversionWorkers& operator=(const ConversionWorkers&) = delete;

    unsigned Threads() const { return threads_; }
    // Runs job on one of the threads, in the order posted.
    void Post(std::function<void()> job);
    // An empty buffer, with the capacity of one given back before where there is one.
    std::string TakeBuffer();
    void GiveBack(std::string buffer);
    // Called once, on the posting thread, when a run on these threads has
    // posted its last piece and is about to wait for the rest: the owner
    // may then give the threads more to do, such as the next file's pieces.
    void WhenAllPosted(std::function<void()> then) { allPosted_ = std::move(then); }
    void AllPosted() {
        if (allPosted_) std::exchange(allPosted_, nullptr)();
    }

private:
    void Work();

    const unsigned threads_;
    std::mutex mutex_;
    std::condition_variable jobReady_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::string> spare_;
    bool stopping_ = false;
    std::vector<std::thread> started_;
    std::function<void()> allPosted_;
};

// One run over an export on several threads. The text is cut into pieces
// that end at a line break; each piece is converted by a worker with a run of
// its own, and the results come back in input order, so that the output, the
// line numbers of failures, the error count and what was left out are those
// of one run. A run that knows caches again (EachCacheOnce) is no such run:
// whether a cache was met before depends on every piece before it.
//
// The bytes of the pieces under way and of their output stay within
// kBytesInFlight whatever the number of threads: the pieces get smaller as
// the threads get more. A file read by the workers holds only its slices'
// output, so its slices may be twice as large, and no larger than a
// thread's share of the file, so that a small file keeps every thread busy
// too; the next file's slices begun ahead (ReadAhead) take as much again.
class ParallelConversion {
public:
    // 8 MiB: little beside any machine's memory and the output's own, yet
    // room for 16 threads' pieces of at least 64 KiB each, under way two at
    // a time.
    static constexpr std::size_t kBytesInFlight = 8 << 20;

    // What a piece gave (see ExportPiece; the merge: PieceMerge).
    using Piece = ExportPiece;
    using Deliver = std::function<void(Piece& piece)>;  // may take the chosen lines

    // On jobs threads of its own; pieceSize 0: as kBytesInFlight allows for them.
    ParallelConversion(std::string sourceName, FilterSettings settings, unsigned jobs, bool collectFailures,
                       Deliver deliver, std::size_t pieceSize = 0);
    // On threads shared with other runs.
    ParallelConversion(ConversionWorkers& workers, std::string sourceName, FilterSettings settings,
                       bool collectFailures, Deliver deliver);
    ~ParallelConversion();
    ParallelConversion(const ParallelConversion&) = delete;
    ParallelConversion& operator=(const ParallelConversion&) = delete;

    // The export's bytes, in chunks of any size, copied as needed. deliver
    // is called on this thread, in input order, from here and from Finish.
    // False once a NUL has ended the text: nothing more is wanted.
    bool Feed(std::string_view bytes);
    // The rest of the text; returns when every piece has been delivered.
    void Finish();
    // The whole text as a file read anywhere, instead of Feed: each worker
    // reads its own slices of it (file.ReadAt is called on the workers, at
    // once), so that no byte is copied on this thread. Returns when every
    // piece has been delivered; what a worker's read threw is thrown here,
    // after the pieces before it.
    void ReadWhole(const RandomAccessBytes& file);
    // Begins ReadWhole ahead of time: the first pieces that may be under way
    // are handed to the workers and held until ReadWhole is called with the
    // same bytes (file may be another object then; both must stay until the
    // run is done). So a file's pieces are converted while the file before
    // it is finished. Delivers nothing.
    void ReadAhead(const RandomAccessBytes& file);
    // Where the pieces go, instead of what the constructor said; before the first is delivered.
    void DeliverTo(Deliver deliver) { deliver_ = std::move(deliver); }
    const Deliver& Delivery() const { return deliver_; }

    // The pieces' categories are not wanted (left empty). Before the first bytes.
    void LeaveOutCategories() { categories_ = false; }

    // The size of the pieces.
    std::size_t PieceSize() const { return pieceSize_; }

private:
    ParallelConversion(std::string sourceName, FilterSettings settings, unsigned jobs, bool collectFailures,
                       Deliver deliver, std::size_t pieceSize, ConversionWorkers* workers);

    struct Task {
        std::size_t sequence;
        std::string text;
        // A slice of file instead of text: its lines that start from begin
        // on and before end (see ConvertSlice).
        const RandomAccessBytes* file = nullptr;
        std::uint64_t begin = 0, end = 0;
    };
    struct Result {
        Piece piece;
        bool endedByNul = false;
        std::exception_ptr error;
    };

    bool Gather(std::string_view bytes);  // Feed, for at most pieceSize_ bytes
    void ReadSlices(const RandomAccessBytes& file);
    std::uint64_t SliceSize(std::uint64_t fileSize) const;
    void Post(Task task);
    void Submit(Task task);  // Post, then deliver what is ready
    void Work(Task& task);
    Piece Convert(std::string_view text, std::string output) const;
    // A piece's run, with what it gives as wanted.
    PieceConversion::Wanted Wanted() const { return {categories_, collectFailures_, false}; }
    Result ConvertSlice(const Task& task, std::string output) const;
    // Delivers the results that are next in order; waits for them while more
    // than `outstanding` pieces are under way.
    void DeliverReady(std::size_t outstanding);
    // Drops the pieces not yet begun and waits for those under way.
    void Abandon();

    const std::string sourceName_;
    const FilterSettings settings_;
    const unsigned jobs_;
    const bool collectFailures_;
    Deliver deliver_;
    std::unique_ptr<ConversionWorkers> ownWorkers_;
    ConversionWorkers& workers_;
    const std::size_t queueLimit_;
    const std::size_t pieceSize_;
    const bool pieceSizeGiven_;
    bool categories_ = true;

    // Where gathering_ may be cut last (after a line break), and how much of
    // it has been searched for that.
    void FindLastBreak();

    std::string gathering_;  // bytes not yet cut into a piece
    std::size_t scanned_ = 0, breakEnd_ = 0;
    bool sawNul_ = false;
    std::size_t submitted_ = 0, delivered_ = 0;
    std::uint64_t readFrom_ = 0;  // where the next slice of a file read whole begins

    std::mutex mutex_;
    std::condition_variable resultReady_;
    std::map<std::size_t, Result> results_;
    std::vector<std::string> spare_;  // piece buffers for reuse
    bool textEnded_ = false;          // a piece delivered ended with a NUL, or the run was abandoned
    std::size_t posted_ = 0;          // tasks posted to the workers and not yet done
};

}  // namespace velkor
