#include "tools/parallel_conversion.h"

#include <cstring>

#include "conversion/line_reader.h"

namespace velkor {

ParallelConversion::ParallelConversion(std::string sourceName, FilterSettings settings, unsigned jobs,
                                       bool collectFailures, Deliver deliver, std::size_t pieceSize)
    : sourceName_(std::move(sourceName)),
      settings_(std::move(settings)),
      collectFailures_(collectFailures),
      deliver_(std::move(deliver)),
      pieceSize_(pieceSize),
      queueLimit_(2 * static_cast<std::size_t>(jobs)) {
    for (unsigned i = 0; i < jobs; ++i) workers_.emplace_back([this] { Work(); });
}

ParallelConversion::~ParallelConversion() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    workReady_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

void ParallelConversion::Feed(std::string_view bytes) {
    if (ended_) return;
    gathering_.append(bytes);
    while (gathering_.size() >= pieceSize_) {
        // A piece ends after its last LF, so that no line and no CR LF is cut.
        const void* lf = ::memrchr(gathering_.data(), '\n', gathering_.size());
        if (!lf) return;  // no break yet: the piece grows
        const std::size_t cut =
            static_cast<std::size_t>(static_cast<const char*>(lf) - gathering_.data()) + 1;
        std::string rest;
        {
            std::lock_guard lock(mutex_);
            if (!spare_.empty()) {
                rest = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        rest.assign(gathering_, cut, std::string::npos);
        gathering_.resize(cut);
        Submit(std::move(gathering_), {});
        gathering_ = std::move(rest);
        if (ended_) return;
    }
}

void ParallelConversion::FeedWhole(std::string_view bytes) {
    while (!bytes.empty() && !ended_) {
        std::size_t cut = bytes.size();
        if (bytes.size() > pieceSize_) {
            // The piece ends after the first LF from its size on.
            const void* lf = std::memchr(bytes.data() + pieceSize_ - 1, '\n', bytes.size() - pieceSize_ + 1);
            if (lf) cut = static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data()) + 1;
        }
        Submit({}, bytes.substr(0, cut));
        bytes.remove_prefix(cut);
    }
}

void ParallelConversion::Finish() {
    if (!ended_ && !gathering_.empty()) Submit(std::move(gathering_), {});
    gathering_.clear();
    DeliverReady(0);
}

void ParallelConversion::Submit(std::string owned, std::string_view view) {
    {
        std::lock_guard lock(mutex_);
        Task task{submitted_++, std::move(owned), view};
        if (view.data() == nullptr) task.text = task.owned;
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
            Piece piece = std::move(next->second);
            results_.erase(next);
            ++delivered_;
            lock.unlock();
            if (!ended_) deliver_(piece);
            ended_ = ended_ || piece.endedAtNul;
            lock.lock();
            piece.output.clear();
            spareOutput_.push_back(std::move(piece.output));
            continue;
        }
        if (submitted_ - delivered_ <= outstanding) return;
        resultReady_.wait(lock);
    }
}

void ParallelConversion::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        workReady_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        if (stopping_) return;
        Task task = std::move(tasks_.front());
        tasks_.pop_front();
        std::string output;
        if (!spareOutput_.empty()) {
            output = std::move(spareOutput_.back());
            spareOutput_.pop_back();
        }
        // A moved string keeps its buffer only when it owns one: point the
        // view at the moved bytes.
        if (!task.owned.empty()) task.text = task.owned;
        lock.unlock();
        Piece piece = Convert(task.text, std::move(output));
        lock.lock();
        if (task.owned.capacity() > 0) {
            task.owned.clear();
            spare_.push_back(std::move(task.owned));
        }
        results_.emplace(task.sequence, std::move(piece));
        resultReady_.notify_all();
    }
}

ParallelConversion::Piece ParallelConversion::Convert(std::string_view text, std::string output) const {
    Piece piece;
    piece.output = std::move(output);
    piece.inputBytes = text.size();
    // Output lines are shorter than the records they come from, as a rule:
    // one allocation for the piece's output, not a growing series.
    piece.output.reserve(text.size());
    ConversionRunner run(
        sourceName_, settings_,
        [&](std::string_view line) {
            piece.output += line;
            piece.output += "\r\n";
            ++piece.outputLines;
        },
        [&](std::size_t line, std::string_view message) {
            if (collectFailures_) piece.failures.emplace_back(line, std::string(message));
        });
    LineReader reader;
    const LineReader::Visit feed = [&](std::string_view line) { run.Feed(line); };
    reader.Feed(text, feed, [&](const char* start, const char* end) { return run.FeedPlainAt(start, end); });
    reader.Finish(feed);
    piece.inputLines = run.LinesFed();
    piece.endedAtNul = reader.Ended();
    piece.errors = run.ErrorCount();
    return piece;
}

}  // namespace velkor
