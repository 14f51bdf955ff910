#include "io/export_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "io/io_error.h"
#include "io/messages.h"
#include "io/posix_file.h"

namespace velkor {

namespace {

// Opens a file for reading; a folder is refused as a file that cannot be opened.
int OpenForReading(const NativePath& path) {
    const int fd = posix::Open(path, O_RDONLY);
    if (fd < 0) throw IoError(messages::CannotOpen(path), posix::ErrorText(errno));
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        throw IoError(messages::CannotOpen(path), posix::ErrorText(EISDIR));
    }
    return fd;
}

}  // namespace

FileBytes ReadWholeFile(const NativePath& path) {
    const int fd = OpenForReading(path);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } const closer{fd};
    struct stat info {};
    // Sized once from the file; a file that grows meanwhile (or a pipe,
    // which reports no size) is read to its end in a larger buffer.
    const std::size_t expected =
        ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) : 0;
    std::size_t capacity = expected > 0 ? expected + 1 : 1 << 16;
    FileBytes bytes;
    bytes.data_ = std::make_unique_for_overwrite<char[]>(capacity);
    for (;;) {
        if (bytes.size_ == capacity) {
            capacity *= 2;
            auto larger = std::make_unique_for_overwrite<char[]>(capacity);
            std::copy(bytes.data_.get(), bytes.data_.get() + bytes.size_, larger.get());
            bytes.data_ = std::move(larger);
        }
        const long got = posix::Read(fd, bytes.data_.get() + bytes.size_, capacity - bytes.size_);
        if (got < 0) {
            const int error = errno;  // before anything else can change it
            throw IoError(messages::CannotRead(path), posix::ErrorText(error));
        }
        if (got == 0) break;
        bytes.size_ += static_cast<std::size_t>(got);
    }
    return bytes;
}

ExportStream::ExportStream(const NativePath& path) : path_(path) {
    if (path == "-") {
        fd_ = STDIN_FILENO;
    } else {
        fd_ = OpenForReading(path);
        ownsFd_ = true;
    }
}

ExportStream::~ExportStream() {
    if (map_) ::munmap(map_, mapSize_);
    if (ownsFd_) ::close(fd_);
}

std::string_view ExportStream::Mapped() {
    if (map_) return {static_cast<const char*>(map_), mapSize_};
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) return {};
    const auto size = static_cast<std::size_t>(info.st_size);
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd_, 0);
    if (map == MAP_FAILED) return {};
    ::madvise(map, size, MADV_SEQUENTIAL);
    map_ = map;
    mapSize_ = size;
    return {static_cast<const char*>(map_), mapSize_};
}

void ExportStream::Release(std::size_t offset) {
    if (!map_) return;
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t end = offset / page * page;
    if (end <= released_) return;
    ::madvise(static_cast<char*>(map_) + released_, end - released_, MADV_DONTNEED);
    released_ = end;
}

std::size_t ExportStream::Read(char* buffer, std::size_t size) {
    const long got = posix::Read(fd_, buffer, size);
    if (got < 0) throw IoError(messages::CannotRead(path_), posix::ErrorText(errno));
    return static_cast<std::size_t>(got);
}

}  // namespace velkor
