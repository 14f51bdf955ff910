#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace velkor {

// A file name as the system holds it: bytes, not necessarily UTF-8.
using NativePath = std::string;

// A file's bytes, read into memory that was not filled first (a whole
// export can be hundreds of megabytes).
class FileBytes {
public:
    std::string_view View() const { return {data_.get(), size_}; }

private:
    friend FileBytes ReadWholeFile(const NativePath& path);
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
};

// The file's bytes as they are. Throws IoError "Datei <path> kann nicht
// geöffnet werden" (or "... gelesen werden" when reading breaks off).
FileBytes ReadWholeFile(const NativePath& path);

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
