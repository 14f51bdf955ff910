#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velkor {

// The text of a POI file as it grows: lines joined with CR LF by the output
// pane's rule, with its line count and byte size kept up to date.
//
// The rule: a line added to a text that is empty or ends with CR LF is
// followed by CR LF; added to a text without a final break, it gets a CR LF
// before it and still none after it.
class OutputText {
public:
    // Takes note of text that is already there, before any new line (a pane's
    // text, a file's present content); it may come in pieces.
    void Continue(std::string_view present);
    // Adds line by the rule. The bytes it adds collect in Pending().
    // Inline: it runs for every line of a conversion.
    void AppendLine(std::string_view line) {
        if (!atLineStart_) return AppendAfterText(line);
        pending_.append(line).append("\r\n", 2);
        ++breaks_;
        size_ += line.size() + 2;
        endsWithCr_ = false;
    }
    // Adds lineCount lines at once, given as each line followed by CR LF (as
    // they are added to a text that ends with a break): the same as one
    // AppendLine each. For output made elsewhere, such as on another thread.
    void AppendLines(std::string_view joined, std::size_t lineCount);
    // The same for lines that the owner writes out itself, after Pending():
    // counts them without keeping their bytes. False, counting nothing,
    // where the text has no final break (AppendLines then adds them).
    bool PassLines(std::string_view joined, std::size_t lineCount) {
        return PassLines(joined.size(), lineCount);
    }
    // The same where the owner holds the lines elsewhere: their size in
    // bytes (each line's CR LF counted).
    bool PassLines(std::size_t joinedSize, std::size_t lineCount);

    // Bytes added by AppendLine that the owner has not yet taken away.
    std::string& Pending() { return pending_; }

    // Pieces between CR LF, less one when the last piece is empty.
    std::size_t LineCount() const { return breaks_ + (atLineStart_ ? 0 : 1); }
    // Every byte, present and added, each CR LF counting two.
    std::size_t Size() const { return size_; }

private:
    // AppendLine where the text does not end with a break.
    void AppendAfterText(std::string_view line);
    std::string pending_;
    std::size_t breaks_ = 0;
    std::size_t size_ = 0;
    bool atLineStart_ = true;
    bool endsWithCr_ = false;
};

// The LineCount of a text as a whole.
std::size_t CountLines(std::string_view text);

}  // namespace velkor
