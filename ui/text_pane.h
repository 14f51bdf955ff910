#pragma once

#include <limits>
#include <memory>

#include <Qsci/qsciscintilla.h>
#include <cstddef>
#include <cstdint>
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
    // and scroll position too) untouched. Throws Failure
    // "Text überschreitet Memo-Kapazität" when the pane cannot take it.
    void ReplaceText(std::string_view bytes);
    // Adds bytes (lines with their breaks, as OutputText makes them) in one insertion.
    void AppendBytes(std::string_view bytes);

    // Makes a loader's text the pane's, in place of what it held (keeping
    // the pane's character set); the loader is used up.
    void TakeText(class TextLoader& loader);

private:
    QsciScintilla& pane_;
};

// A command's output going into a pane while the command runs, piece by
// piece, so that no more than a piece is held beside the pane. Given up,
// the pane holds again what it held before.
class PaneAppend {
public:
    explicit PaneAppend(QsciScintilla& pane);
    // Moves output's pending bytes into the pane. Past the pane's capacity
    // it gives up and throws Failure "Text überschreitet
    // Memo-Kapazität"; given up, it moves nothing in.
    void Take(class OutputText& output);
    // Makes room ahead, before the pane's growth copies it in small steps
    // (and holds it twice while it does each): for as many more bytes per
    // input byte as taken so far, done of total input bytes read.
    void Foresee(std::uint64_t done, std::uint64_t total);
    // Removes every byte taken.
    void GiveUp();
    bool GivenUp() const { return givenUp_; }

private:
    QsciScintilla& pane_;
    long start_;
    bool givenUp_ = false;
    double room_ = 0;  // the room last made, in bytes
};

// A pane's next text, made piece by piece in a document of its own, so
// that the pane keeps its text until the new one is whole (and keeps it
// when the loading is given up), and no piece is held longer than it is
// appended. The pieces are normalised as ReplaceText normalises a text.
class TextLoader {
public:
    TextLoader();
    ~TextLoader();
    TextLoader(const TextLoader&) = delete;
    TextLoader& operator=(const TextLoader&) = delete;

    // Throws Failure "Text überschreitet Memo-Kapazität" past the
    // pane's capacity.
    void Append(std::string_view bytes);
    std::size_t Size() const;
    // Room for a text of about this many bytes, made before it is appended.
    void Reserve(std::uint64_t bytes);

private:
    friend class TextPane;
    void Put(std::string_view normalized);
    std::unique_ptr<QsciScintilla> document_;  // a pane never shown, for its document
    bool pendingCr_ = false;                   // the last piece ended with CR
    bool ended_ = false;                       // a NUL ended the text
};

}  // namespace velkor
