#pragma once

#include <string>
#include <string_view>

namespace velkor {

// The message as the error box shows it, in the window and the page alike:
// a full stop is added unless the message is empty or already ends in a
// character of code 46 or less (".", a space, "!", "'", ")", "-" ...).
inline std::string WithFullStop(std::string_view message) {
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    return text;
}

}  // namespace velkor
