#include "tools/parallel_conversion.h"

#include <algorithm>
#include <cstring>

namespace velkor {

namespace {

// A worker reads a slice in chunks of this size.
constexpr std::size_t kReadChunk = 64 << 10;
// and the end of its last line beyond it in chunks of this size.
constexpr std::size_t kTailChunk = 1 << 10;
constexpr std::size_t kLeastPiece = 64 << 10, kMostPiece = 4 << 20;

// Pieces under way: enough to keep every worker busy while the next in
// order is delivered, as far as kBytesInFlight allows: a piece cut from a
// stream may hold up to twice the piece size as it is gathered, and its
// output about once more.
std::size_t QueueLimit(unsigned jobs) {
    return std::max<std::size_t>(
        2,
        std::min<std::size_t>(2 * std::size_t{jobs}, ParallelConversion::kBytesInFlight / (4 * kLeastPiece)));
}

std::size_t PieceSizeFor(std::size_t queueLimit) {
    return std::clamp(ParallelConversion::kBytesInFlight / (4 * queueLimit), kLeastPiece, kMostPiece);
}

// A worker's reading, kept from slice to slice.
std::string& ReadBuffer() {
    thread_local std::string buffer;
    return buffer;
}

}  // namespace

ConversionWorkers::ConversionWorkers(unsigned threads) : threads_(std::clamp(threads, 1u, kMostThreads)) {}

ConversionWorkers::~ConversionWorkers() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    jobReady_.notify_all();
    for (std::thread& thread : started_) thread.join();
}

void ConversionWorkers::Post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        if (started_.empty()) {
            for (unsigned i = 0; i < threads_; ++i) started_.emplace_back([this] { Work(); });
        }
    }
    jobReady_.notify_one();
}

void ConversionWorkers::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        jobReady_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job();
        job = nullptr;
        lock.lock();
    }
}

std::string ConversionWorkers::TakeBuffer() {
    std::lock_guard lock(mutex_);
    if (spare_.empty()) return {};
    std::string buffer = std::move(spare_.back());
    spare_.pop_back();
    return buffer;
}

void ConversionWorkers::GiveBack(std::string buffer) {
    buffer.clear();
    std::lock_guard lock(mutex_);
    // No more than the pieces that may be under way at once.
    if (spare_.size() < 2 * std::size_t{kMostThreads}) spare_.push_back(std::move(buffer));
}

ParallelConversion::ParallelConversion(std::string sourceName, FilterSettings settings, unsigned jobs,
                                       bool collectFailures, Deliver deliver, std::size_t pieceSize)
    : ParallelConversion(std::move(sourceName), std::move(settings), jobs, collectFailures,
                         std::move(deliver), pieceSize, nullptr) {}

ParallelConversion::ParallelConversion(ConversionWorkers& workers, std::string sourceName,
                                       FilterSettings settings, bool collectFailures, Deliver deliver)
    : ParallelConversion(std::move(sourceName), std::move(settings), workers.Threads(), collectFailures,
                         std::move(deliver), 0, &workers) {}

ParallelConversion::ParallelConversion(std::string sourceName, FilterSettings settings, unsigned jobs,
                                       bool collectFailures, Deliver deliver, std::size_t pieceSize,
                                       ConversionWorkers* workers)
    : sourceName_(std::move(sourceName)),
      settings_(std::move(settings)),
      jobs_(workers ? workers->Threads() : std::max(1u, jobs)),
      collectFailures_(collectFailures),
      deliver_(std::move(deliver)),
      ownWorkers_(workers ? nullptr
                          : std::make_unique<ConversionWorkers>(
                                static_cast<unsigned>(std::min<std::size_t>(jobs_, QueueLimit(jobs_))))),
      workers_(workers ? *workers : *ownWorkers_),
      queueLimit_(QueueLimit(jobs_)),
      pieceSize_(pieceSize != 0 ? pieceSize : PieceSizeFor(queueLimit_)),
      pieceSizeGiven_(pieceSize != 0) {}

ParallelConversion::~ParallelConversion() {
    // The workers' tasks refer to this run.
    Abandon();
}

void ParallelConversion::Abandon() {
    std::unique_lock lock(mutex_);
    textEnded_ = true;
    resultReady_.wait(lock, [this] { return posted_ == 0; });
}

bool ParallelConversion::Feed(std::string_view bytes) {
    // At most a piece at a time, so that a piece is about pieceSize_ however
    // large the chunks come.
    do {
        const std::string_view some = bytes.substr(0, pieceSize_);
        bytes.remove_prefix(some.size());
        if (!Gather(some)) return false;
    } while (!bytes.empty());
    return true;
}

bool ParallelConversion::Gather(std::string_view bytes) {
    if (sawNul_) return false;
    // A NUL ends the text: nothing after it is gathered or wanted.
    if (const void* nul = std::memchr(bytes.data(), '\0', bytes.size())) {
        bytes = bytes.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - bytes.data()) + 1);
        sawNul_ = true;
    }
    gathering_.append(bytes);
    FindLastBreak();
    if (gathering_.size() >= pieceSize_ && breakEnd_ > 0) {
        std::string rest;
        {
            std::lock_guard lock(mutex_);
            if (!spare_.empty()) {
                rest = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        rest.assign(gathering_, breakEnd_, std::string::npos);
        gathering_.resize(breakEnd_);
        scanned_ -= breakEnd_;
        breakEnd_ = 0;  // the rest was searched and holds none
        Submit(Task{0, std::move(gathering_)});
        gathering_ = std::move(rest);
    }
    return !sawNul_;
}

void ParallelConversion::FindLastBreak() {
    // Only the bytes not yet searched, from the end: each byte is looked at
    // about once whatever the line breaks are.
    const char* const begin = gathering_.data();
    const std::size_t size = gathering_.size();
    std::size_t lf = size, cr = size;
    if (const void* found = ::memrchr(begin + scanned_, '\n', size - scanned_))
        lf = static_cast<std::size_t>(static_cast<const char*>(found) - begin);
    // A piece may end after a CR only where the byte after it is known and
    // is no LF: a CR LF is never cut.
    for (std::size_t end = size; end > scanned_;) {
        const void* found = ::memrchr(begin + scanned_, '\r', end - scanned_);
        if (!found) break;
        const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - begin);
        if (at + 1 < size) {
            if (begin[at + 1] != '\n') cr = at;
            break;
        }
        end = at;
    }
    std::size_t last = size;
    if (lf != size) last = lf;
    if (cr != size && (last == size || cr > last)) last = cr;
    if (last != size) breakEnd_ = last + 1;
    // A CR at the very end is searched again with the byte that follows it.
    scanned_ = size > 0 && begin[size - 1] == '\r' ? size - 1 : size;
}

void ParallelConversion::Finish() {
    // Feed stopped gathering at a NUL, so the last piece ends there.
    if (submitted_ == 0 && delivered_ == 0) {
        // A text of one piece gains nothing from a worker.
        if (!gathering_.empty()) {
            Piece piece = Convert(gathering_, {});
            ++submitted_;
            ++delivered_;
            deliver_(piece);
        }
    } else if (!gathering_.empty()) {
        Submit(Task{0, std::move(gathering_)});
    }
    gathering_.clear();
    scanned_ = breakEnd_ = 0;
    DeliverReady(0);
}

void ParallelConversion::ReadWhole(const RandomAccessBytes& file) {
    try {
        ReadSlices(file);
    } catch (...) {
        // The workers must be done with the file before the caller may let
        // it go: what is queued is dropped, what is under way is awaited.
        Abandon();
        throw;
    }
}

std::uint64_t ParallelConversion::SliceSize(std::uint64_t fileSize) const {
    if (pieceSizeGiven_) return pieceSize_;
    // Only the output of a slice is held, so slices may be twice the pieces
    // of a stream; no more than a thread's share of the file, so that every
    // thread has some of it.
    return std::min<std::uint64_t>(std::min(2 * pieceSize_, kMostPiece),
                                   std::max<std::uint64_t>(kLeastPiece, (fileSize + jobs_ - 1) / jobs_));
}

void ParallelConversion::ReadAhead(const RandomAccessBytes& file) {
    const std::uint64_t size = file.Size();
    const std::uint64_t slice = SliceSize(size);
    while (readFrom_ < size && submitted_ < queueLimit_) {
        Task task{0, {}, &file, readFrom_, std::min<std::uint64_t>(size, readFrom_ + slice)};
        readFrom_ = task.end;
        Post(std::move(task));
    }
}

void ParallelConversion::ReadSlices(const RandomAccessBytes& file) {
    const std::uint64_t size = file.Size();
    const std::uint64_t slice = SliceSize(size);
    if (submitted_ == 0 && size > 0 && size <= slice) {
        // A text of one slice gains nothing from a worker.
        Result result = ConvertSlice(Task{0, {}, &file, 0, size}, workers_.TakeBuffer());
        ++submitted_;
        ++delivered_;
        if (result.error) std::rethrow_exception(result.error);
        deliver_(result.piece);
        workers_.GiveBack(std::move(result.piece.output));
        return;
    }
    while (readFrom_ < size) {
        {
            std::lock_guard lock(mutex_);
            if (textEnded_) break;
        }
        Task task{0, {}, &file, readFrom_, std::min<std::uint64_t>(size, readFrom_ + slice)};
        readFrom_ = task.end;
        Submit(std::move(task));
    }
    if (submitted_ > delivered_) workers_.AllPosted();
    DeliverReady(0);
}

void ParallelConversion::Post(Task task) {
    {
        std::lock_guard lock(mutex_);
        task.sequence = submitted_++;
        ++posted_;
    }
    workers_.Post([this, task = std::move(task)]() mutable { Work(task); });
}

void ParallelConversion::Submit(Task task) {
    Post(std::move(task));
    DeliverReady(queueLimit_);
}

void ParallelConversion::DeliverReady(std::size_t outstanding) {
    std::unique_lock lock(mutex_);
    for (;;) {
        const auto next = results_.find(delivered_);
        if (next != results_.end()) {
            Result result = std::move(next->second);
            results_.erase(next);
            ++delivered_;
            if (textEnded_) continue;  // after the end of the text: wanted by none
            lock.unlock();
            if (result.error) std::rethrow_exception(result.error);
            deliver_(result.piece);
            workers_.GiveBack(std::move(result.piece.output));
            lock.lock();
            textEnded_ = result.endedByNul;
            continue;
        }
        if (submitted_ - delivered_ <= outstanding) return;
        resultReady_.wait(lock);
    }
}

void ParallelConversion::Work(Task& task) {
    bool wanted = false;
    {
        std::lock_guard lock(mutex_);
        // A piece after the end of the text is not converted.
        wanted = !textEnded_;
    }
    Result result;
    if (!wanted) {
    } else if (task.file) {
        result = ConvertSlice(task, workers_.TakeBuffer());
    } else {
        result.piece = Convert(task.text, workers_.TakeBuffer());
    }
    std::lock_guard lock(mutex_);
    if (!task.file) {
        task.text.clear();
        spare_.push_back(std::move(task.text));
    }
    results_.emplace(task.sequence, std::move(result));
    --posted_;
    // Under the lock: once it is released, the run may be gone.
    resultReady_.notify_all();
}

// The slice's lines are those that start at or after begin and before end;
// the last of them may end beyond end, where it is read on to its end. A
// slice where no line starts gives nothing: the line that covers it belongs
// to a slice before. So neighbouring slices agree on their cut without
// telling each other, and only the bytes of that one line are read twice.
ParallelConversion::Result ParallelConversion::ConvertSlice(const Task& task, std::string output) const {
    Result result;
    std::string& buffer = ReadBuffer();
    try {
        const RandomAccessBytes& file = *task.file;
        const std::uint64_t size = file.Size();
        buffer.resize(kReadChunk);
        std::uint64_t at = task.begin;  // the next byte to be read
        // The first line start in the slice, found with the byte before it.
        if (task.begin > 0) {
            char before = 0;
            if (file.ReadAt(task.begin - 1, &before, 1) != 1) return result;
            std::uint64_t start = task.end;
            std::size_t got = 0;
            while (at < task.end) {
                got = file.ReadAt(at, buffer.data(), std::min<std::uint64_t>(kReadChunk, task.end - at));
                if (got == 0) return result;
                std::size_t i = 0;
                for (; i < got; ++i) {
                    if (LineStartsAt(i == 0 ? before : buffer[i - 1], buffer[i])) break;
                }
                if (i < got) {
                    start = at + i;
                    break;
                }
                before = buffer[got - 1];
                at += got;
            }
            if (start >= task.end) return result;
            at = start;
        }
        PieceConversion run(sourceName_, settings_, Wanted(), std::move(output));
        run.Output().reserve(task.end - task.begin);
        const std::uint64_t first = at;
        char before = 0;  // the byte before `at`, once beyond the slice's end
        bool going = true;
        while (going && at < size) {
            // Up to the slice's end, then the rest of its last line in small reads:
            // the next slice's bytes are its own worker's.
            const std::uint64_t wanted = at < task.end ? std::min<std::uint64_t>(kReadChunk, task.end - at)
                                                       : std::min<std::uint64_t>(kTailChunk, size - at);
            const std::size_t got = file.ReadAt(at, buffer.data(), wanted);
            if (got == 0) break;
            std::size_t take = got;
            // From the slice's end on, up to the next line start.
            for (std::size_t i = at < task.end ? static_cast<std::size_t>(task.end - at) : 0; i < got; ++i) {
                const char previous = i == 0 ? before : buffer[i - 1];
                if (at + i > first && LineStartsAt(previous, buffer[i])) {
                    take = i;
                    going = false;
                    break;
                }
            }
            if (!run.Feed({buffer.data(), take})) {
                result.endedByNul = true;
                break;
            }
            before = buffer[got - 1];
            at += take;
        }
        result.piece = run.Finish();
        result.piece.bytesRead = at - first;
    } catch (...) {
        result.error = std::current_exception();
    }
    return result;
}

ParallelConversion::Piece ParallelConversion::Convert(std::string_view text, std::string output) const {
    PieceConversion run(sourceName_, settings_, Wanted(), std::move(output));
    // Output lines are shorter than the records they come from, as a rule:
    // one allocation for the piece's output, not a growing series.
    run.Output().reserve(text.size());
    run.Feed(text);
    return run.Finish();
}

}  // namespace velkor
