#include "tools/progress_line.h"

#include <unistd.h>

#include "conversion/code_page.h"
#include "io/signal_cleanup.h"

namespace velkor {

namespace {

constexpr auto kFirstAfter = std::chrono::seconds(1);
constexpr auto kRedrawEvery = std::chrono::milliseconds(250);
// Names beyond this are cut, so that the line fits a terminal of 80 columns.
constexpr std::size_t kNameColumns = 24;
// Back to the line's start, and the line cleared.
constexpr std::string_view kErase = "\r\x1B[K";

// 12,345,678
std::string Grouped(std::uint64_t n) {
    std::string digits = std::to_string(n), text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

// Megabytes with one decimal, in integer arithmetic: 12.3 MB
std::string Megabytes(std::uint64_t bytes) {
    const std::uint64_t tenths = bytes / 100000;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MB";
}

void Put(const std::string& text) {
    // A terminal that went away loses its progress line, nothing more.
    if (::write(STDERR_FILENO, text.data(), text.size()) < 0) return;
}

}  // namespace

ProgressLine::ProgressLine(bool shown, std::string name, std::optional<std::uint64_t> total)
    : shown_(shown), name_(std::move(name)), total_(total) {
    if (name_.size() > kNameColumns) name_ = "..." + name_.substr(name_.size() - (kNameColumns - 3));
}

ProgressLine::~ProgressLine() { Erase(); }

std::string ProgressLine::Text(std::chrono::steady_clock::duration elapsed) const {
    std::string text = name_ + ": " + Megabytes(bytes_);
    if (total_) {
        text += " of " + Megabytes(*total_);
        if (*total_ != 0) text += " (" + std::to_string(bytes_ * 100 / *total_) + "%)";
    }
    text += ", " + Grouped(caches_) + (caches_ == 1 ? " cache" : " caches");
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    if (milliseconds > 0)
        text += ", " + Megabytes(bytes_ * 1000 / static_cast<std::uint64_t>(milliseconds)) + "/s";
    return text;
}

void ProgressLine::Tick() {
    if (!shown_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - start_ < kFirstAfter || (visible_ && now - drawn_ < kRedrawEvery)) return;
    if (converted_) caches_ = converted_();
    // Back to the line's start, the line, and the rest of the old one cleared.
    // The line's text as every message is sent to the terminal.
    Put("\r" + TerminalText(Text(now - start_)) + "\x1B[K");
    drawn_ = now;
    if (!visible_) signal_cleanup::WriteOnSignal(kErase);
    visible_ = true;
}

void ProgressLine::Erase() {
    if (!visible_) return;
    signal_cleanup::WriteOnSignal({});
    Put(std::string(kErase));
    visible_ = false;
}

}  // namespace velkor
