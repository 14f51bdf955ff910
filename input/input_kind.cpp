#include "input/input_kind.h"

#include <algorithm>
#include <string>

namespace velkor {

namespace {

// A zip archive's first bytes: a local file header, or an empty one's end record.
constexpr std::string_view kZipSignatures[] = {std::string_view("PK\x03\x04", 4),
                                               std::string_view("PK\x05\x06", 4)};

// The characters of text as XML 1.0's appendix F reads them before the
// encoding is declared: one byte each, or UTF-16 units of either order.
// Only ASCII matters here; any other character reads as kOther.
class Characters {
public:
    static constexpr char kOther = '\x7F';

    explicit Characters(std::string_view text) : text_(text) {
        if (text_.starts_with("\xEF\xBB\xBF")) {
            text_.remove_prefix(3);
        } else if (text_.starts_with("\xFF\xFE")) {
            text_.remove_prefix(2), width_ = 2, low_ = 0;
        } else if (text_.starts_with("\xFE\xFF")) {
            text_.remove_prefix(2), width_ = 2, low_ = 1;
        } else if (text_.starts_with(std::string_view("<\0", 2))) {
            width_ = 2, low_ = 0;
        } else if (text_.starts_with(std::string_view("\0<", 2))) {
            width_ = 2, low_ = 1;
        }
    }
    std::size_t Count() const { return text_.size() / width_; }
    char At(std::size_t i) const {
        if (width_ == 1) return text_[i];
        const char low = text_[i * 2 + low_];
        const char high = text_[i * 2 + 1 - low_];
        return high == 0 && static_cast<unsigned char>(low) < 0x80 ? low : kOther;
    }

private:
    std::string_view text_;
    std::size_t width_ = 1;
    std::size_t low_ = 0;  // where a UTF-16 unit's low byte lies
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == ':' || c == '-' || c == '.' || c == Characters::kOther;
}

}  // namespace

std::optional<InputKind> DetectInputKind(std::string_view head, bool complete) {
    // Beyond the look-ahead, what is not yet told is told as it stands.
    const bool bounded = complete || head.size() >= kKindLookahead;
    head = head.substr(0, kKindLookahead);
    for (const std::string_view signature : kZipSignatures) {
        const std::size_t n = std::min(head.size(), signature.size());
        if (head.substr(0, n) != signature.substr(0, n)) continue;
        if (n == signature.size()) return InputKind::Zip;
        if (!bounded) return std::nullopt;
    }
    // A byte order mark or UTF-16's first "<" cut short.
    if (!bounded && head.size() < 3 &&
        (std::string_view("\xEF\xBB\xBF").starts_with(head) || head.size() < 2)) {
        return std::nullopt;
    }

    const Characters text(head);
    std::size_t i = 0;
    while (i < text.Count() && IsBlank(text.At(i))) ++i;
    if (i + 1 >= text.Count()) return bounded ? std::optional(InputKind::Export) : std::nullopt;
    if (text.At(i) != '<') return InputKind::Export;
    // A declaration, processing instruction, comment or document type is XML's alone.
    if (text.At(i + 1) == '?' || text.At(i + 1) == '!') return InputKind::Gpx;
    std::size_t end = i + 1;
    while (end < text.Count() && IsNameCharacter(text.At(end))) ++end;
    if (end == text.Count() && !bounded) return std::nullopt;
    std::string name;
    for (std::size_t k = i + 1; k < end; ++k) name += text.At(k);
    const std::string_view local = std::string_view(name).substr(name.rfind(':') + 1);
    return local == "gpx" ? InputKind::Gpx : InputKind::Export;
}

}  // namespace velkor
