#pragma once

#include <span>
#include <string_view>

#include "conversion/indexed_image.h"

namespace velkor {

// The icons of the cache types, the project's own: a disc in the type's
// colour with a white letter or sign, 22 by 22 pixels (TomTom's size, within
// Garmin's 24), magenta where the map shows through.
enum class IconKind {
    Traditional,
    Multi,
    Mystery,
    Virtual,
    Webcam,
    Event,
    Earthcache,
    Letterbox,
    Wherigo,
    Solved,    // a mystery its finder has solved
    Disabled,  // a cache its owner has disabled, whatever its type
    Parking,   // a cache's parking place
    Other,
};

struct CategoryIcon {
    IconKind kind;
    std::string_view name;  // lower case, for the icons' own files
    IndexedImage image;
};

inline constexpr int kIconSize = 22;

// Every icon, in the order of IconKind.
std::span<const CategoryIcon> AllCategoryIcons();

// The icon for a cache type as either dialect names it ("Traditional Cache",
// "normal", "Mega-Event Cache" ..., and the output's own "Solved Mystery",
// "Disabled Cache", "Parking Area"), by its first letters in any case;
// Other for a type it does not know, and for none.
const CategoryIcon& IconForCategory(std::string_view category);

}  // namespace velkor
