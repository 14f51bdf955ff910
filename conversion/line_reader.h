#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace velkor {

// Splits a byte stream, fed in chunks of any size, into the lines that the
// input pane would hold after loading it: CR LF, a lone CR and a lone LF each
// end a line, a NUL ends the text, and a final break adds no empty line.
class LineReader {
public:
    using Visit = std::function<void(std::string_view line)>;

    void Feed(std::string_view chunk, const Visit& visit);
    // Hands over the last line when the text did not end with a break.
    void Finish(const Visit& visit);
    // A NUL byte has been seen: nothing after it counts.
    bool Ended() const { return ended_; }

private:
    std::string partial_;
    bool pendingCr_ = false;
    bool ended_ = false;
};

}  // namespace velkor
