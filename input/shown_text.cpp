/*
 * Makes the UTF-8 text that is shown for a file and parts a shown archive into its files again.
 * ShowFile detects the kind and either keeps a view of the caller's bytes or fills text, using
 * ShownArchiveText for archives and Decoded for GPX in other encodings. ShownArchiveText sets a
 * name line above each GPX file, and ForEachShownArchiveFile looks for those lines. Text that
 * outgrows the capacity ends in std::length_error, and an archive's own refusals reach the caller
 * as they are.
 */
#include "input/shown_text.h"

#include <optional>
#include <stdexcept>

#include "conversion/ascii_case.h"
#include "conversion/code_page.h"
#include "input/xml_parser.h"
#include "input/zip_archive.h"

namespace velkor {

namespace {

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
    // A document that declares nothing is taken as UTF-8, as XML does where neither a mark nor a
    // declaration says otherwise.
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

std::string Shown(std::string_view bytes) {
    const std::optional<std::string_view> asItStands = Utf8AsItStands(bytes);
    return asItStands ? std::string(*asItStands) : Decoded(bytes);
}

}  // namespace

std::string ShownGpxText(std::string_view bytes) { return Shown(bytes); }

std::string ShownArchiveNameLine(std::string_view entry) {
    return std::string(kNameOpens) + Utf8FromCodePage(ReadableFileName(entry)) + std::string(kNameCloses);
}

std::string ShownArchiveText(const RandomAccessBytes& archive, std::size_t capacity) {
    std::string text, file;
    const auto add = [&](std::string_view more) {
        // The first test makes sure the subtraction in the second cannot wrap below zero; text
        // that fills the capacity exactly is still taken.
        if (more.size() > capacity || text.size() > capacity - more.size())
            throw std::length_error("capacity");
        text.append(more);
    };
    ReadZipGpx(archive, {[&](std::string_view name) {
                             // Either half of a line break is enough here, since the reading side
                             // ends lines at CR, LF or both.
                             if (!text.empty() && text.back() != '\n' && text.back() != '\r') add("\r\n");
                             add(ShownArchiveNameLine(name) + "\r\n");
                             file.clear();
                         },
                         [&](std::string_view bytes) {
                             // Limits the raw bytes of one entry while they arrive; add then
                             // limits the whole text, measured after conversion.
                             if (file.size() + bytes.size() > capacity) throw std::length_error("capacity");
                             file.append(bytes);
                         },
                         [&] { add(Shown(file)); }});
    return text;
}

ShownFile ShowFile(std::string_view bytes, std::size_t capacity) {
    // Starts as an export, shown by a view of all bytes; the branches below replace that view for
    // the other kinds. The view lives only as long as the caller's bytes.
    ShownFile shown{*DetectInputKind(bytes, true), {}, bytes};
    if (shown.kind == InputKind::Zip) {
        shown.text = ShownArchiveText(MemoryBytes(bytes), capacity);
        shown.asTheyStand.reset();
    }
    if (shown.kind == InputKind::Gpx) {
        shown.asTheyStand = Utf8AsItStands(bytes);
        if (!shown.asTheyStand) shown.text = Decoded(bytes);
        // Bears on decoded text only, as text is empty where the view is kept.
        if (shown.text.size() > capacity) throw std::length_error("capacity");
    }
    return shown;
}

void ForEachShownArchiveFile(std::string_view text,
                             const std::function<void(std::string_view name, std::string_view gpx)>& file) {
    // A name line, and where the line after it starts.
    const auto nameAt = [&](std::size_t start, std::string_view& name, std::size_t& next) {
        // start may equal the text's size: the search then finds nothing and the line is empty,
        // which is no name line.
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        // The length test refuses "==> <==", where both marks would use the same blank; with two
        // blanks the line has 8 characters and gives an empty name.
        if (!line.starts_with(kNameOpens) || !line.ends_with(kNameCloses) ||
            line.size() < kNameOpens.size() + kNameCloses.size()) {
            return false;
        }
        name = line.substr(kNameOpens.size(), line.size() - kNameOpens.size() - kNameCloses.size());
        next = end;
        if (next < text.size() && text[next] == '\r') ++next;
        if (next < text.size() && text[next] == '\n') ++next;
        return true;
    };
    std::string_view name;
    std::size_t bodyStart = 0;
    bool inFile = false;
    std::size_t lineStart = 0;
    // Also runs with lineStart at the very end, after a closing break or for an empty text, and
    // leaves by the break below.
    while (lineStart <= text.size()) {
        std::string_view nextName;
        std::size_t next = 0;
        if (nameAt(lineStart, nextName, next)) {
            // The body runs up to the start of this name line, so it includes the break that
            // ShownArchiveText may have added.
            if (inFile) file(name, text.substr(bodyStart, lineStart - bodyStart));
            name = nextName;
            bodyStart = next;
            inFile = true;
            lineStart = next;
            if (next >= text.size()) break;
            continue;
        }
        const std::size_t end = text.find_first_of("\r\n", lineStart);
        if (end == std::string_view::npos) break;
        // CR LF counts as one break and moves on by 2, a lone CR or LF by 1, so an empty line
        // between is still looked at.
        lineStart = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    // Hands over the last file, with empty text where its name line is the last thing there; a
    // text without name lines gives no call.
    if (inFile) file(name, text.substr(std::min(bodyStart, text.size())));
}

}  // namespace velkor
