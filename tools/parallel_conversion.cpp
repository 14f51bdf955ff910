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

}  // namespace

ParallelConversion::ParallelConversion(std::string sourceName, FilterSettings settings, unsigned jobs,
                                       bool collectFailures, Deliver deliver, std::size_t pieceSize)
    : sourceName_(std::move(sourceName)),
      settings_(std::move(settings)),
      jobs_(std::max(1u, jobs)),
      collectFailures_(collectFailures),
      deliver_(std::move(deliver)),
      queueLimit_(QueueLimit(jobs_)),
      pieceSize_(pieceSize != 0 ? pieceSize : PieceSizeFor(queueLimit_)) {}

ParallelConversion::~ParallelConversion() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    workReady_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

void ParallelConversion::StartWorkers() {
    // Started with the first piece: a text of one piece is converted here.
    // No more workers than pieces may be under way.
    if (!workers_.empty()) return;
    const std::size_t count = std::min<std::size_t>(jobs_, queueLimit_);
    for (std::size_t i = 0; i < count; ++i) workers_.emplace_back([this] { Work(); });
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
        std::unique_lock lock(mutex_);
        tasks_.clear();
        textEnded_ = true;
        resultReady_.wait(lock, [this] { return running_ == 0; });
        throw;
    }
}

void ParallelConversion::ReadSlices(const RandomAccessBytes& file) {
    const std::uint64_t size = file.Size();
    for (std::uint64_t begin = 0; begin < size; begin += pieceSize_) {
        {
            std::lock_guard lock(mutex_);
            if (textEnded_) break;
        }
        Task task{0, {}, &file, begin, std::min<std::uint64_t>(size, begin + pieceSize_)};
        if (size <= pieceSize_) {
            std::string buffer;
            Result result = ConvertSlice(task, {}, buffer);
            ++submitted_;
            ++delivered_;
            if (result.error) std::rethrow_exception(result.error);
            deliver_(result.piece);
            break;
        }
        Submit(std::move(task));
    }
    DeliverReady(0);
}

void ParallelConversion::Submit(Task task) {
    StartWorkers();
    {
        std::lock_guard lock(mutex_);
        task.sequence = submitted_++;
        tasks_.push_back(std::move(task));
    }
    workReady_.notify_one();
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
            lock.lock();
            textEnded_ = result.endedByNul;
            result.piece.output.clear();
            spareOutput_.push_back(std::move(result.piece.output));
            continue;
        }
        if (submitted_ - delivered_ <= outstanding) return;
        resultReady_.wait(lock);
    }
}

void ParallelConversion::Work() {
    std::string buffer;  // this worker's reading
    std::unique_lock lock(mutex_);
    for (;;) {
        workReady_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        if (stopping_) return;
        Task task = std::move(tasks_.front());
        tasks_.pop_front();
        ++running_;
        std::string output;
        if (!spareOutput_.empty()) {
            output = std::move(spareOutput_.back());
            spareOutput_.pop_back();
        }
        // A piece after the end of the text is not converted.
        const bool wanted = !textEnded_;
        lock.unlock();
        Result result;
        if (!wanted) {
        } else if (task.file) {
            result = ConvertSlice(task, std::move(output), buffer);
        } else {
            result.piece = Convert(task.text, std::move(output));
        }
        lock.lock();
        task.text.clear();
        if (!task.file) spare_.push_back(std::move(task.text));
        results_.emplace(task.sequence, std::move(result));
        --running_;
        resultReady_.notify_all();
    }
}

namespace {

// Whether a line starts at p, the byte before it being before: after an LF,
// or after a CR that no LF follows (a CR LF is never cut).
bool LineStartsAt(char before, char at) { return before == '\n' || (before == '\r' && at != '\n'); }

}  // namespace

// The slice's lines are those that start at or after begin and before end;
// the last of them may end beyond end, where it is read on to its end. A
// slice where no line starts gives nothing: the line that covers it belongs
// to a slice before. So neighbouring slices agree on their cut without
// telling each other, and only the bytes of that one line are read twice.
ParallelConversion::Result ParallelConversion::ConvertSlice(const Task& task, std::string output,
                                                            std::string& buffer) const {
    Result result;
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
        Piece& piece = result.piece;
        piece.output = std::move(output);
        piece.output.reserve(task.end - task.begin);
        ConversionRunner run = NewRun(piece);
        Rank(run, piece);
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
            if (!run.FeedBytes({buffer.data(), take})) {
                result.endedByNul = true;
                break;
            }
            before = buffer[got - 1];
            at += take;
        }
        Finished(run, piece);
        piece.bytesRead = at - first;
    } catch (...) {
        result.error = std::current_exception();
    }
    return result;
}

ParallelConversion::Piece ParallelConversion::Convert(std::string_view text, std::string output) const {
    Piece piece;
    piece.output = std::move(output);
    // Output lines are shorter than the records they come from, as a rule:
    // one allocation for the piece's output, not a growing series.
    piece.output.reserve(text.size());
    ConversionRunner run = NewRun(piece);
    Rank(run, piece);
    run.FeedBytes(text);
    Finished(run, piece);
    return piece;
}

ConversionRunner ParallelConversion::NewRun(Piece& piece) const {
    const auto failure = [this, &piece](std::size_t line, std::string_view message) {
        if (collectFailures_) piece.failures.emplace_back(line, std::string(message));
    };
    if (!categories_) {
        return ConversionRunner(
            sourceName_, settings_,
            [&piece](std::string_view line) {
                piece.output.append(line).append("\r\n");
                ++piece.outputLines;
            },
            failure);
    }
    return ConversionRunner(
        sourceName_, settings_,
        [&piece](std::string_view line, std::string_view category) {
            piece.output.append(line).append("\r\n");
            piece.categories.append(category).push_back('\n');
            ++piece.outputLines;
        },
        failure);
}

void ParallelConversion::Rank(ConversionRunner& run, Piece& piece) const {
    if (!settings_.Ranked()) return;
    piece.chosen.emplace(SelectionFor(settings_));
    run.RankInto([&piece](const RankedLine& line) { piece.chosen->Add(line); });
}

void ParallelConversion::Finished(ConversionRunner& run, Piece& piece) {
    run.Finish();
    piece.inputLines = run.LinesFed();
    piece.errors = run.ErrorCount();
    piece.leftOut = run.LeftOut();
    if (piece.chosen) piece.leftOut.nearest += piece.chosen->LeftOut();
    piece.tally = run.Tally();
}

}  // namespace velkor
