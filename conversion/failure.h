#pragma once

#include <stdexcept>
#include <string>

namespace velkor {

// What every failure the program tells the user is: its message, in the
// program's words (Windows-1252 bytes, as every text), and, where the
// system gave one, its reason, already worded too. Every edition catches
// this one type: the window shows the message, velkor-convert and the page
// the described line.
class Failure : public std::runtime_error {
public:
    explicit Failure(const std::string& message, std::string reason = {})
        : std::runtime_error(message), message_(message), reason_(std::move(reason)) {}

    // The whole message; what() ends at a NUL byte that the text may hold.
    const std::string& message() const { return message_; }
    // The system's reason ("Zugriff verweigert"), or empty.
    const std::string& reason() const { return reason_; }
    // "message (reason)", or the message alone when there is no reason.
    std::string Described() const { return reason_.empty() ? message_ : message_ + " (" + reason_ + ")"; }

private:
    std::string message_;
    std::string reason_;
};

}  // namespace velkor
