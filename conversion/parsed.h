#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A setting's text read once: its value, or why it was refused, so that the
// message never needs a second reading of the text to be worded.
namespace velkor {

template <typename Value>
struct Parsed {
    Value value{};
    std::string reason;  // empty where the text was read
    explicit operator bool() const { return reason.empty(); }
};

// The reading of a text whose every failure has the same message.
template <typename Value, bool (*TryParse)(std::string_view, Value&),
          std::string (*Message)(std::string_view)>
Parsed<Value> ReadOrSay(std::string_view text) {
    Parsed<Value> parsed;
    if (!TryParse(text, parsed.value)) parsed.reason = Message(text);
    return parsed;
}

// The whole numbers a setting's value lies between (both included), and the
// words that name it in the refusal.
struct NumberRange {
    std::int64_t low;
    std::int64_t high;
    std::string_view what;  // "Die Entfernung"
    std::string_view unit;  // after the high end: " km", or nothing

    bool Holds(double value) const {
        return value >= static_cast<double>(low) && value <= static_cast<double>(high);
    }
    // "Die Entfernung muss zwischen 0 und 5000 km liegen"
    std::string Refusal() const {
        return std::string(what) + " muss zwischen " + std::to_string(low) + " und " + std::to_string(high) +
               std::string(unit) + " liegen";
    }
};

}  // namespace velkor
