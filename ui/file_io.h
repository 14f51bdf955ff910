#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace velkor {

// The file's bytes as they are. Throws ConversionError
// "Datei <path> kann nicht geöffnet werden".
std::string ReadWholeFile(const QString& path);

// Replaces the file with bytes, safely: a failed write leaves an existing
// file as it was and no partial file behind. Throws ConversionError
// "Datei <path> kann nicht erstellt werden" or "Stream-Write-Fehler".
void WriteWholeFile(const QString& path, std::string_view bytes);

}  // namespace velkor
