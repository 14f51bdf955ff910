#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace velkor {

// The program's text is bytes of Windows-1252; widgets show Unicode. These
// convert at the widget's edge. A character the code page cannot hold
// becomes "?".
QString FromCodePage(std::string_view bytes);
std::string ToCodePage(const QString& text);

}  // namespace velkor
