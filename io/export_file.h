#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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
    friend class WholeFileReader;
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
};

// What a reader of a whole file accepts.
struct ReadLimits {
    // More bytes than this throw IoError with tooLarge, before
    // they are read where the file's size shows it.
    std::size_t maxBytes = SIZE_MAX;
    std::string tooLarge;
    // Refuse a FIFO, device or socket (none is waited for while opening).
    bool regularOnly = false;
};

// The file's bytes as they are. Throws IoError "Datei <path> kann nicht
// geöffnet werden" (or "... gelesen werden" when reading breaks off).
FileBytes ReadWholeFile(const NativePath& path, const ReadLimits& limits = {});

// A file read piece by piece, in order, as ReadWholeFile would read it (the
// same checks and limits): each piece goes to use with the file's size (0
// for a pipe or device, read to its end), so that it need not be held
// whole. What use throws ends the read.
void ReadFileInPieces(const NativePath& path, const ReadLimits& limits,
                      const std::function<void(std::string_view piece, std::uint64_t size)>& use);

// A file read piece by piece: a file, or standard input for "-".
class InputStream {
public:
    // Throws IoError "Datei <path> kann nicht geöffnet werden"; with
    // kRegularOnly, what is no regular file is refused (and not waited for).
    static constexpr bool kRegularOnly = true;
    explicit InputStream(const NativePath& path, bool regularOnly = false);
    ~InputStream();
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;

    // Up to size bytes into buffer; 0 at the end. A regular file is read up
    // to the size it had when it was opened, so that bytes appended meanwhile
    // are not read; one that shrank throws IoError "Datei <path> kann nicht
    // gelesen werden", as does a failed read.
    std::size_t Read(char* buffer, std::size_t size);
    // A regular file named by its path can be read anywhere instead: its
    // size at opening, or null for standard input, a FIFO or a device.
    std::optional<std::uint64_t> RegularSize() const;
    // Up to size bytes from offset, within that size; fewer only at its
    // end. Throws IoError as Read does.
    std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) const;

private:
    NativePath path_;
    int fd_ = -1;
    bool ownsFd_ = false;
    std::size_t left_ = SIZE_MAX;  // of a regular file's size at opening
    std::size_t size_ = SIZE_MAX;  // a regular file's size at opening
};

}  // namespace velkor
