#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace velkor {

// A one-line progress indicator on a terminal: bytes read (of the total,
// where the size is known), caches converted and the rate. It appears only
// once the work has taken about a second, is redrawn a few times a second,
// and is erased before any other line is written, and when a signal ends
// the process.
class ProgressLine {
public:
    // shown: standard error is a terminal and the summary is wanted; name:
    // as messages show it (code page bytes).
    ProgressLine(bool shown, std::string name, std::optional<std::uint64_t> total);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void Read(std::uint64_t bytes) {
        bytes_ += bytes;
        Tick();
    }
    // Where the count of caches converted so far comes from: what the
    // session has converted, whether its lines have gone out yet or not
    // (GPX and archives give theirs at the end).
    void CountFrom(std::function<std::uint64_t()> converted) { converted_ = std::move(converted); }
    // Before another line goes to standard error: the line is taken away
    // (and drawn again at the next tick).
    void Erase();

    // The line as drawn (without its leading carriage return), for a given
    // time since the start.
    std::string Text(std::chrono::steady_clock::duration elapsed) const;

private:
    void Tick();

    bool shown_;
    std::string name_;
    std::optional<std::uint64_t> total_;
    std::function<std::uint64_t()> converted_;
    std::uint64_t bytes_ = 0, caches_ = 0;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now(), drawn_;
    bool visible_ = false;
};

}  // namespace velkor
