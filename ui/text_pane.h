#pragma once

#include <limits>

#include <Qsci/qsciscintilla.h>
#include <cstddef>
#include <string>
#include <string_view>

namespace velkor {

// A pane's text as the commands see it: bytes, lines split at CR LF. An
// adapter over the pane widget; it holds no text of its own.
class TextPane {
public:
    explicit TextPane(QsciScintilla& pane) : pane_(pane) {}

    // The most bytes a pane holds (the editor counts them in an int).
    static constexpr std::size_t kCapacity = static_cast<std::size_t>(std::numeric_limits<int>::max());

    std::size_t LineCount() const;
    // Line i without its break, whole however long it is.
    std::string LineAt(std::size_t i) const;
    void AppendLine(std::string_view line);
    // The text with each break as CR LF. Valid until the pane changes.
    std::string_view WholeText() const;
    // Normalises the line breaks of bytes and makes the result, up to its
    // first NUL, the pane's text. The same text leaves the pane (its caret
    // and scroll position too) untouched. Throws std::length_error
    // "Text überschreitet Memo-Kapazität" when the pane cannot take it.
    void ReplaceText(std::string_view bytes);
    // Adds bytes (lines with their breaks, as OutputText makes them) in one insertion.
    void AppendBytes(std::string_view bytes);

private:
    QsciScintilla& pane_;
};

}  // namespace velkor
