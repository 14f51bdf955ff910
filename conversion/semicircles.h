#pragma once

#include <cstdint>
#include <string_view>

namespace velkor {

// Garmin's unit of angle: 2^31 semicircles are 180 degrees.
//
// Reads a coordinate's text as the POI line writes it ("[-]digits[.digits]")
// and gives round(degrees * 2^31 / 180), halves away from zero, from the
// text's exact decimal value in integer arithmetic, so that every platform
// gives the same units. 180 degrees east is the same meridian as 180 west,
// -2^31. False where the text has another shape or lies beyond
// +-limitDegrees.
bool TextToSemicircles(std::string_view text, int limitDegrees, std::int32_t& semicircles);

// The degrees that a number of semicircles stands for (for readers and tests).
inline double SemicirclesToDegrees(std::int32_t semicircles) {
    return static_cast<double>(semicircles) * (180.0 / 2147483648.0);
}

}  // namespace velkor
