#pragma once

#include <stdexcept>
#include <string>

namespace velkor {

// Every failure of the program carries its user-facing message. Messages are
// bytes of the Windows-1252 code page, like all other text of the program.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const std::string& message) : std::runtime_error(message), message_(message) {}

    // The whole message; what() ends at a NUL byte that the text may hold.
    const std::string& Message() const { return message_; }

private:
    std::string message_;
};

}  // namespace velkor
