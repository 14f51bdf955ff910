#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velkor {

// An unnamed file in the folder for temporary files ($TMPDIR, else /tmp):
// bytes written at its end and read anywhere, gone with the process
// however it ends, since no name ever leads to it.
class TemporaryFile {
public:
    // Throws IoError "Datei <folder> kann nicht erstellt werden".
    TemporaryFile();
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Throws IoError "Stream-Write-Fehler" with the system's reason.
    void Append(std::string_view bytes);
    std::uint64_t Size() const { return size_; }
    // Up to size bytes from offset; fewer only at the end. Throws IoError.
    std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) const;

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

}  // namespace velkor
