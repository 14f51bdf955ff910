#pragma once
// io/: reading exports, saving files safely and the program's messages, on
// the operating system's file calls alone; no Qt, no window.

#include <stdexcept>
#include <string>

namespace velkor {

// A file that cannot be read or written. The message is the program's own
// text (Windows-1252 bytes, as every message); the cause, when known, is the
// system's reason, for a terminal that can show more than the window does.
class IoError : public std::runtime_error {
public:
    explicit IoError(const std::string& message, std::string cause = {})
        : std::runtime_error(message), cause_(std::move(cause)) {}

    const std::string& Cause() const { return cause_; }
    // "message (cause)", or the message alone when there is no cause.
    std::string Described() const {
        return cause_.empty() ? what() : std::string(what()) + " (" + cause_ + ")";
    }

private:
    std::string cause_;
};

}  // namespace velkor
