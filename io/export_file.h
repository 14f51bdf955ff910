#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velkor {

// A file name as the system holds it: bytes, not necessarily UTF-8.
using NativePath = std::string;

// The file's bytes as they are. Throws IoError "Datei <path> kann nicht
// geöffnet werden" (or "... gelesen werden" when reading breaks off).
std::string ReadWholeFile(const NativePath& path);

// An export read piece by piece: a file, or standard input for "-".
class ExportStream {
public:
    // Throws IoError "Datei <path> kann nicht geöffnet werden".
    explicit ExportStream(const NativePath& path);
    ~ExportStream();
    ExportStream(const ExportStream&) = delete;
    ExportStream& operator=(const ExportStream&) = delete;

    // The whole file mapped into memory, where it is a regular file that can
    // be mapped; empty otherwise (read it with Read then).
    std::string_view Mapped();
    // The mapped bytes before offset will not be read again: their pages
    // may go.
    void Release(std::size_t offset);

    // Up to size bytes into buffer; 0 at the end. Throws IoError
    // "Datei <path> kann nicht gelesen werden".
    std::size_t Read(char* buffer, std::size_t size);

private:
    NativePath path_;
    int fd_ = -1;
    bool ownsFd_ = false;
    void* map_ = nullptr;
    std::size_t mapSize_ = 0;
    std::size_t released_ = 0;
};

}  // namespace velkor
