#pragma once

#include <string>
#include <string_view>

#include "conversion/error_box_text.h"

class QWidget;

namespace velkor {

// The application's title, under which the program shows its failures.
inline constexpr const char* kApplicationTitle = "Velkor";

// The one place where the program shows a failure: a modal box with the
// application's title, the stop icon and one OK button. A mouse grab, such
// as a splitter drag, is cancelled first; focus returns afterwards.
void ShowErrorBox(std::string_view message);

}  // namespace velkor
