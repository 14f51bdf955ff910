#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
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

    // Gathered and written in large pieces. Throws IoError
    // "Stream-Write-Fehler" with the system's reason.
    void Append(std::string_view bytes);
    std::uint64_t Size() const { return size_ + pending_.size(); }
    // Up to size bytes from offset; fewer only at the end. Throws IoError.
    std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) const;

private:
    void Flush() const;

    int fd_ = -1;
    mutable std::uint64_t size_ = 0;  // written
    mutable std::string pending_;     // not yet written
};

}  // namespace velkor
