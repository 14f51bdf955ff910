#include "conversion/cache_input.h"

#include <stdexcept>

#include "conversion/zip_archive.h"

namespace velkor {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Whether text starts with word, or (incomplete) could still.
enum class Start { Yes, No, Maybe };
Start StartsWith(std::string_view text, std::string_view word) {
    const std::size_t n = std::min(text.size(), word.size());
    if (text.substr(0, n) != word.substr(0, n)) return Start::No;
    return n == word.size() ? Start::Yes : Start::Maybe;
}

}  // namespace

std::optional<InputKind> DetectInputKind(std::string_view head, bool complete) {
    for (const std::string_view zip :
         {std::string_view("PK\x03\x04", 4), std::string_view("PK\x05\x06", 4)}) {
        const Start start = StartsWith(head, zip);
        if (start == Start::Yes) return InputKind::Zip;
        if (start == Start::Maybe && !complete) return std::nullopt;
    }
    // UTF-16 GPX: its byte order mark, then "<" as two bytes.
    for (const std::string_view utf16 :
         {std::string_view("\xFF\xFE<\0", 4), std::string_view("\xFE\xFF\0<", 4)}) {
        const Start start = StartsWith(head, utf16);
        if (start == Start::Yes) return InputKind::Gpx;
        if (start == Start::Maybe && !complete && !head.empty()) return std::nullopt;
    }
    std::string_view text = head;
    const Start bom = StartsWith(text, "\xEF\xBB\xBF");
    if (bom == Start::Maybe && !complete) return std::nullopt;
    if (bom == Start::Yes) text.remove_prefix(3);
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    if (text.empty()) return complete ? std::optional(InputKind::Export) : std::nullopt;
    bool maybe = false;
    for (const std::string_view opening : {"<?xml", "<gpx"}) {
        const Start start = StartsWith(text, opening);
        if (start == Start::Yes) return InputKind::Gpx;
        maybe = maybe || start == Start::Maybe;
    }
    return maybe && !complete ? std::nullopt : std::optional(InputKind::Export);
}

CacheInput::CacheInput(ConversionRunner& run) : run_(run) {}

bool CacheInput::Feed(std::string_view bytes) {
    if (kind_) return Route(bytes);
    if (head_.empty()) {
        // Most often the first piece tells, and is not copied.
        kind_ = DetectInputKind(bytes, false);
        if (kind_) return Route(bytes);
    }
    head_.append(bytes);
    kind_ = DetectInputKind(head_, false);
    if (!kind_) return true;
    const std::string head = std::move(head_);
    head_.clear();
    return Route(head);
}

void CacheInput::Finish() {
    if (!kind_) {
        kind_ = DetectInputKind(head_, true);
        const std::string head = std::move(head_);
        head_.clear();
        Route(head);
    }
    if (gpx_) {
        gpx_->Finish();
    } else {
        run_.Finish();
    }
}

bool CacheInput::Route(std::string_view bytes) {
    switch (*kind_) {
        case InputKind::Export:
            return run_.FeedBytes(bytes);
        case InputKind::Gpx:
            if (!gpx_) {
                run_.SetSourceKind(SourceKind::GC);
                gpx_.emplace(
                    [this](const CacheRecord& record, std::size_t line) { run_.FeedRecord(record, line); });
            }
            gpx_->Feed(bytes);
            return true;
        case InputKind::Zip:
            break;
    }
    throw std::invalid_argument("a zip archive is read through ReadZipGpx");
}

void FeedZipGpx(std::string_view archive, ConversionRunner& run,
                const std::function<void(std::string_view entry)>& entry) {
    run.SetSourceKind(SourceKind::GC);
    std::optional<GpxReader> reader;
    std::string name;
    const auto guarded = [&](const auto& step) {
        try {
            step();
        } catch (GpxError& error) {
            throw std::move(error.InEntry(name));
        }
    };
    ReadZipGpx(archive, {[&](std::string_view file) {
                             name = file;
                             if (entry) entry(file);
                             reader.emplace([&run](const CacheRecord& record, std::size_t line) {
                                 run.FeedRecord(record, line);
                             });
                         },
                         [&](std::string_view bytes) { guarded([&] { reader->Feed(bytes); }); },
                         [&] { guarded([&] { reader->Finish(); }); }});
}

std::string JoinedZipGpx(std::string_view archive) {
    std::string text;
    bool first = true;
    ReadZipGpx(archive, {[&](std::string_view) {
                             if (!text.empty() && text.back() != '\n' && text.back() != '\r') text += "\r\n";
                             first = true;
                         },
                         [&](std::string_view bytes) {
                             if (first && bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
                             first = false;
                             text.append(bytes);
                         },
                         [] {}});
    return text;
}

}  // namespace velkor
