#include "tools/parallel_conversion.h"

#include <cstring>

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

bool ParallelConversion::Feed(std::string_view bytes) {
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
        Submit(std::move(gathering_));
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
    if (!gathering_.empty()) Submit(std::move(gathering_));
    gathering_.clear();
    scanned_ = breakEnd_ = 0;
    DeliverReady(0);
}

void ParallelConversion::Submit(std::string text) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(Task{submitted_++, std::move(text)});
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
            deliver_(piece);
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
        lock.unlock();
        Piece piece = Convert(task.text, std::move(output));
        lock.lock();
        task.text.clear();
        spare_.push_back(std::move(task.text));
        results_.emplace(task.sequence, std::move(piece));
        resultReady_.notify_all();
    }
}

ParallelConversion::Piece ParallelConversion::Convert(std::string_view text, std::string output) const {
    Piece piece;
    piece.output = std::move(output);
    // Output lines are shorter than the records they come from, as a rule:
    // one allocation for the piece's output, not a growing series.
    piece.output.reserve(text.size());
    ConversionRunner run(
        sourceName_, settings_,
        [&](std::string_view line, std::string_view category) {
            piece.output += line;
            piece.output += "\r\n";
            piece.categories += category;
            piece.categories += '\n';
            ++piece.outputLines;
        },
        [&](std::size_t line, std::string_view message) {
            if (collectFailures_) piece.failures.emplace_back(line, std::string(message));
        });
    if (settings_.Ranked()) {
        piece.chosen.emplace(SelectionFor(settings_));
        run.RankInto([&piece](const RankedLine& line) { piece.chosen->Add(line); });
    }
    run.FeedBytes(text);
    run.Finish();
    piece.inputLines = run.LinesFed();
    piece.errors = run.ErrorCount();
    piece.leftOut = run.LeftOut();
    if (piece.chosen) piece.leftOut.nearest += piece.chosen->LeftOut();
    piece.tally = run.Tally();
    return piece;
}

}  // namespace velkor
