/*
 * Turns a file's bytes into the UTF-8 text a pane shows, and parts such a text into files again.
 * PaneTextOf picks the way by the detected kind: exports and UTF-8 GPX are passed on as views of
 * the caller's bytes, other GPX is decoded, and archives go through ArchivePaneText, which puts a
 * name line above each GPX file. ShowsAsItStands makes the same choice from a file's head alone.
 * ForEachArchiveFileInPane goes the other way and finds the files by their name lines.
 */
#include "input/pane_text.h"

#include <optional>

#include "conversion/ascii_case.h"
#include "conversion/code_page.h"
#include "conversion/failure.h"
#include "conversion/line_text.h"
#include "input/input_messages.h"
#include "input/refused_file.h"
#include "input/xml_parser.h"
#include "input/zip_archive.h"
#include "io/messages.h"

namespace velkor {

namespace {

// NameLine writes these marks and NameIn looks for them, so a changed mark makes texts shown
// before unreadable as archives.
constexpr std::string_view kNameOpens = "==> ";
constexpr std::string_view kNameCloses = " <==";

// GPX that is UTF-8 shows as it stands, but for a byte order mark: told
// from its first bytes and its declaration, without reading it all.
std::optional<std::string_view> Utf8AsItStands(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    const bool utf16 = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF") ||
                       bytes.starts_with(std::string_view("<\0", 2)) ||
                       bytes.starts_with(std::string_view("\0<", 2));
    if (utf16) return std::nullopt;
    const std::string encoding = DeclaredEncoding(bytes);
    // No declared encoding counts as UTF-8, which is XML's default; UTF-16 has been ruled out
    // above by its first bytes.
    if (!encoding.empty() && !EqualsIgnoringAsciiCase(encoding, "UTF-8")) return std::nullopt;
    return bytes;
}

// The shown text of GPX bytes that are not UTF-8 as they stand, or of bytes
// that are no well-formed XML (which show as they are).
std::string Decoded(std::string_view bytes) {
    std::optional<std::string> text = XmlTextInUtf8(bytes);
    if (text) return std::move(*text);
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    return std::string(bytes);
}

std::string Utf8Text(std::string_view bytes) {
    const std::optional<std::string_view> asItStands = Utf8AsItStands(bytes);
    return asItStands ? std::string(*asItStands) : Decoded(bytes);
}

// The line above each file of a shown archive: "==> NAME <==".
std::string NameLine(std::string_view name) {
    return std::string(kNameOpens) + std::string(name) + std::string(kNameCloses);
}

// The name a line of a shown archive gives, where it is a name line.
std::optional<std::string_view> NameIn(std::string_view line) {
    // The length test keeps the two marks from sharing their blank: "==> <==" has 7 characters and
    // passes both other tests, but the marks need 8, and the subtraction below would wrap.
    if (line.size() < kNameOpens.size() + kNameCloses.size() || !line.starts_with(kNameOpens) ||
        !line.ends_with(kNameCloses)) {
        return std::nullopt;
    }
    return line.substr(kNameOpens.size(), line.size() - kNameOpens.size() - kNameCloses.size());
}

}  // namespace

std::string ArchivePaneText(const RandomAccessBytes& archive, std::size_t capacity,
                            std::vector<ArchiveFileInPane>* files) {
    std::string text, file;
    const auto add = [&](std::string_view more) {
        // Testing more alone first keeps the subtraction from wrapping, and no sum can overflow.
        // With a capacity of 10 and 7 bytes held, 3 more fit (7 > 7 is false) and 4 are refused (7
        // > 6).
        if (more.size() > capacity || text.size() > capacity - more.size())
            throw Failure(std::string(messages::kMemoCapacity));
        text.append(more);
    };
    std::string name;
    ReadZipGpx(archive, {[&](std::string_view entry) {
                             // A name line is only recognised at the start of a line, so a file
                             // that ends without a break gets one here. It falls outside the range
                             // recorded for that file.
                             if (!text.empty() && !text.ends_with("\r\n")) add("\r\n");
                             name = Utf8FromCodePage(ReadableFileName(entry));
                             add(NameLine(name) + "\r\n");
                             file.clear();
                         },
                         [&](std::string_view bytes) {
                             // Checked for each piece as it is inflated, so that one huge entry
                             // stops early instead of filling memory before add sees it.
                             if (file.size() + bytes.size() > capacity)
                                 throw Failure(std::string(messages::kMemoCapacity));
                             file.append(bytes);
                         },
                         [&] {
                             // Taken after the name line is written, so the range covers the GPX
                             // text alone; its end is measured after conversion and line breaks
                             // have changed the length.
                             const std::size_t start = text.size();
                             add(NormalizeLineBreaks(Utf8Text(file)));
                             if (files) files->push_back({name, start, text.size()});
                         }});
    return text;
}

FilePaneText PaneTextOf(std::string_view bytes, std::size_t capacity, std::string_view fileName) {
    // Dereferenced without a test because detection on a complete file always gives a kind.
    FilePaneText shown{*DetectInputKind(bytes, true), {}, {}, {}};
    switch (shown.kind) {
        case InputKind::Export:
            shown.asTheyStand = bytes;
            break;
        case InputKind::Gpx:
            shown.asTheyStand = Utf8AsItStands(bytes);
            if (!shown.asTheyStand) shown.text = Decoded(bytes);
            if (shown.text.size() > capacity) throw Failure(std::string(messages::kMemoCapacity));
            break;
        case InputKind::Zip:
            try {
                // Only an archive refusal is reworded to name the file; the capacity Failure
                // passes through unchanged.
                shown.text = ArchivePaneText(MemoryBytes(bytes), capacity, &shown.files);
            } catch (const ZipRefusal& refusal) {
                throw RefusedFile(input_messages::ZipRefused(fileName, refusal));
            }
            break;
    }
    return shown;
}

std::optional<StandingShow> ShowsAsItStands(std::string_view head, bool complete) {
    const std::optional<InputKind> kind = DetectInputKind(head, complete);
    if (!kind || *kind == InputKind::Zip) return std::nullopt;
    if (*kind == InputKind::Export) return StandingShow{*kind, 0};
    const std::optional<std::string_view> shown = Utf8AsItStands(head);
    if (!shown) return std::nullopt;
    // The view is head less its byte order mark, so the difference is 3 with a mark and 0 without.
    return StandingShow{*kind, head.size() - shown->size()};
}

void ForEachArchiveFileInPane(std::string_view text,
                              const std::function<void(std::string_view name, std::string_view gpx)>& file) {
    std::optional<std::string_view> name;  // of the file under way
    std::size_t body = 0;                  // where its text starts
    for (std::size_t start = 0; start < text.size();) {
        // The line, and where the next starts (after CR LF, CR or LF).
        const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        std::size_t next = end;
        if (next < text.size() && text[next] == '\r') ++next;
        if (next < text.size() && text[next] == '\n') ++next;
        if (const std::optional<std::string_view> named = NameIn(text.substr(start, end - start))) {
            // The file before ends where this name line starts and keeps its last line break: in
            // "==> a <==", CR LF, "X", CR LF, "==> b <==" file a gets bytes 11 to 14, "X" and its
            // break. Text above the first name line belongs to no file and is dropped.
            if (name) file(*name, text.substr(body, start - body));
            name = named;
            body = next;
        }
        start = next;
    }
    // The last file has no name line after it; where its own name line ends the text, body equals
    // the size and the file is empty.
    if (name) file(*name, text.substr(body));
}

}  // namespace velkor
