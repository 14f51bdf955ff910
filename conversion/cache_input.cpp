/*
 * Tells from an input's first bytes whether it is an export, GPX or a zip archive, and passes its
 * content on to a ConversionRunner. CacheInput holds back bytes until DetectInputKind decides,
 * then Route sends them and all later pieces the same way; Finish settles whatever is still open.
 * Zip archives take a separate path through ReadZipGpx, either as records (FeedZipGpx) or as
 * joined text (JoinedZipGpx).
 */
#include "conversion/cache_input.h"

#include <stdexcept>

#include "conversion/zip_archive.h"

namespace velkor {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Whether text starts with word, or (incomplete) could still.
enum class Start { Yes, No, Maybe };
// Compares only as far as both reach: "<g" against "<gpx" agrees in two characters and is Maybe,
// "<a" is No. An empty text is Maybe for every word.
Start StartsWith(std::string_view text, std::string_view word) {
    const std::size_t n = std::min(text.size(), word.size());
    if (text.substr(0, n) != word.substr(0, n)) return Start::No;
    return n == word.size() ? Start::Yes : Start::Maybe;
}

struct Opening {
    std::string_view bytes;
    InputKind kind;
};
// What a file's first bytes are: a zip archive's local file header (or, for
// an empty one, its end record), UTF-16 GPX's byte order mark and "<".
constexpr Opening kSignatures[] = {{std::string_view("PK\x03\x04", 4), InputKind::Zip},
                                   {std::string_view("PK\x05\x06", 4), InputKind::Zip},
                                   {std::string_view("\xFF\xFE<\0", 4), InputKind::Gpx},
                                   {std::string_view("\xFE\xFF\0<", 4), InputKind::Gpx}};
// What GPX text starts with, after a UTF-8 byte order mark and blanks.
constexpr Opening kGpxOpenings[] = {{"<?xml", InputKind::Gpx}, {"<gpx", InputKind::Gpx}};

}  // namespace

std::optional<InputKind> DetectInputKind(std::string_view head, bool complete) {
    // Set where head is the start of an opening cut short.
    bool undecided = false;
    // One Maybe is enough to keep the answer open, unless a later opening matches in full. With
    // complete set, nothing more can come and a Maybe counts as a No.
    const auto opens = [&](std::string_view text, std::string_view word) {
        const Start start = StartsWith(text, word);
        undecided = undecided || (start == Start::Maybe && !complete);
        return start == Start::Yes;
    };
    for (const Opening& signature : kSignatures) {
        if (opens(head, signature.bytes)) return signature.kind;
    }
    std::string_view text = head;
    // The signatures were tested on the untouched head, as they must stand at the very start; only
    // the GPX text openings may follow a mark and blanks.
    if (opens(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    for (const Opening& opening : kGpxOpenings) {
        if (opens(text, opening.bytes)) return opening.kind;
    }
    // A lone "P" could still become a zip signature, so it gives null, but Export once complete.
    // Blanks alone behave the same way.
    return undecided ? std::nullopt : std::optional(InputKind::Export);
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
    // The held bytes are moved out and routed once, as one piece together with the newest bytes.
    const std::string head = std::move(head_);
    head_.clear();
    return Route(head);
}

void CacheInput::Finish() {
    if (!kind_) {
        // With complete set the result is never null, which Route relies on. A full opening would
        // have been found in Feed already, so what is still undecided here, empty input included,
        // becomes an export.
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

// Needs kind_ to be set. Only an export can answer false; GPX pieces always ask for more.
bool CacheInput::Route(std::string_view bytes) {
    switch (*kind_) {
        case InputKind::Export:
            return run_.FeedBytes(bytes);
        case InputKind::Gpx:
            if (!gpx_) {
                // Done once, on the first GPX piece, so that the dialect is set before the reader
                // delivers any record.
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
    // Adds the current entry's name to a GpxError from the reader. Other exceptions pass through
    // unchanged.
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
                             // Replaces the previous entry's reader, so no parsing state or line
                             // count carries over from one file to the next.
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
                             // Separates a file from the text before it only where that lacks a
                             // line end: "</gpx>" gets a CR LF, "</gpx>" with LF gets nothing. An
                             // empty file therefore adds no second break.
                             if (!text.empty() && text.back() != '\n' && text.back() != '\r') text += "\r\n";
                             first = true;
                         },
                         [&](std::string_view bytes) {
                             // Only an entry's first piece is looked at, so the same three bytes
                             // further on in a file stay in the text.
                             if (first && bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
                             first = false;
                             text.append(bytes);
                         },
                         [] {}});
    return text;
}

}  // namespace velkor
