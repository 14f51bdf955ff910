#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace velkor {

// The program's Windows-1252 bytes as the widgets' Unicode text, and back; a
// character the code page cannot hold becomes "?".
QString FromCodePage(std::string_view bytes);
std::string ToCodePage(const QString& text);

}  // namespace velkor
