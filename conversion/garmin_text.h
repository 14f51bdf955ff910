#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Texts as Garmin's POI Loader and devices take them.
namespace velkor {

// The most bytes of a POI's name in a Garmin file.
inline constexpr std::size_t kGarminNameBytes = 255;

// Code page text with each "@" written "(at)": POI Loader reads "@" and the
// digits after it in a name as a speed limit.
std::string WithoutSpeedMarks(std::string_view text);

// UTF-8 text cut to at most `most` bytes, never inside a character.
std::string_view CutUtf8(std::string_view utf8, std::size_t most);

}  // namespace velkor
