/*
 * Reads files through POSIX descriptors: whole into memory, in pieces to a callback, or on demand
 * through a stream. The ways that take a path share one opening step, whose fstat result decides
 * the rest. A regular file is bound to the size it had then, so growth is ignored and an early end
 * is an error, while a pipe or device is read until a read returns 0. Failures leave as IoError,
 * and the descriptor is closed on those paths too.
 */
#include "io/export_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "io/io_error.h"
#include "io/messages.h"
#include "io/posix_file.h"

namespace velkor {

namespace {

// Opens a file for reading; a folder is refused as a file that cannot be
// opened. Where regularOnly refuses what is no regular file, opening does
// not wait for a FIFO's writer either.
int OpenForReading(const NativePath& path, bool regularOnly, struct stat& info) {
    // O_NOCTTY keeps a terminal named as input from becoming the controlling terminal of the
    // process.
    const int fd = posix::Open(path, O_RDONLY | O_NOCTTY | (regularOnly ? O_NONBLOCK : 0));
    if (fd < 0) throw IoError(messages::CannotOpen(path), posix::ErrorText(errno));
    // Opening a folder with O_RDONLY succeeds, so EISDIR is supplied here by hand. The error is
    // kept in a variable because the close below may change errno.
    const int refused = ::fstat(fd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
    if (refused != 0 || (regularOnly && !S_ISREG(info.st_mode))) {
        ::close(fd);
        if (refused != 0) throw IoError(messages::CannotOpen(path), posix::ErrorText(refused));
        throw IoError(messages::NotARegularFile(path));
    }
    // O_NONBLOCK was wanted for the opening alone; the flag is taken off again so that later reads
    // run on an ordinary blocking descriptor.
    if (regularOnly) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

[[noreturn]] void FailShrunk(const NativePath& path) {
    throw IoError(messages::CannotRead(path), std::string(messages::kShrankWhileRead));
}

}  // namespace

// FileBytes names this class as its friend, which lets it fill the private buffer and size in
// place and hand the result out without another copy.
class WholeFileReader {
public:
    static FileBytes Read(const NativePath& path, const ReadLimits& limits) {
        struct stat info {};
        const int fd = OpenForReading(path, limits.regularOnly, info);
        // Closes the descriptor on every way out, including the throws below and a failed
        // allocation.
        struct Closer {
            int fd;
            ~Closer() { ::close(fd); }
        } const closer{fd};
        const bool regular = S_ISREG(info.st_mode);
        const auto expected = regular ? static_cast<std::size_t>(info.st_size) : 0;
        if (expected > limits.maxBytes) throw IoError(limits.tooLarge);
        // A regular file is read to the size it had; a pipe or device, which
        // reports none, to its end in a growing buffer.
        // One byte past the limit shows that the limit was passed.
        const std::size_t ceiling = limits.maxBytes == SIZE_MAX ? SIZE_MAX : limits.maxBytes + 1;
        // With a limit of 100000 bytes a pipe starts at 65536, then grows to the ceiling of
        // 100001. Exactly 100000 bytes still leave room for the read that returns 0; one more
        // fills the buffer and is refused.
        std::size_t capacity = regular ? expected : std::min<std::size_t>(1 << 16, ceiling);
        FileBytes bytes;
        bytes.data_ = std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(capacity, 1));
        for (;;) {
            if (bytes.size_ == capacity) {
                // A regular file ends here without another read, so bytes appended since opening
                // stay out; an empty one never reaches the read at all.
                if (regular) break;
                if (capacity > limits.maxBytes) throw IoError(limits.tooLarge);
                // Comparing with half the ceiling first keeps the doubling from overflowing.
                capacity = capacity > ceiling / 2 ? ceiling : capacity * 2;
                auto larger = std::make_unique_for_overwrite<char[]>(capacity);
                std::copy(bytes.data_.get(), bytes.data_.get() + bytes.size_, larger.get());
                bytes.data_ = std::move(larger);
            }
            const long got = posix::Read(fd, bytes.data_.get() + bytes.size_, capacity - bytes.size_);
            if (got < 0) {
                const int error = errno;  // before anything else can change it
                throw IoError(messages::CannotRead(path), posix::ErrorText(error));
            }
            if (got == 0) {
                if (regular) FailShrunk(path);
                break;
            }
            bytes.size_ += static_cast<std::size_t>(got);
        }
        return bytes;
    }
};

FileBytes ReadWholeFile(const NativePath& path, const ReadLimits& limits) {
    return WholeFileReader::Read(path, limits);
}

void ReadFileInPieces(const NativePath& path, const ReadLimits& limits,
                      const std::function<void(std::string_view piece, std::uint64_t size)>& use) {
    // Pieces small enough that what they are shown in follows closely.
    constexpr std::size_t kPiece = 4 << 20;
    struct stat info {};
    const int fd = OpenForReading(path, limits.regularOnly, info);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } const closer{fd};
    const bool regular = S_ISREG(info.st_mode);
    const auto size = regular ? static_cast<std::uint64_t>(info.st_size) : 0;
    if (size > limits.maxBytes) throw IoError(limits.tooLarge);
    const auto piece = std::make_unique_for_overwrite<char[]>(kPiece);
    // An empty regular file never enters the loop, so use is not called for it.
    for (std::uint64_t done = 0; !regular || done < size;) {
        const std::size_t wanted =
            regular ? static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, size - done)) : kPiece;
        const long got = posix::Read(fd, piece.get(), wanted);
        if (got < 0) {
            const int error = errno;
            throw IoError(messages::CannotRead(path), posix::ErrorText(error));
        }
        if (got == 0) {
            if (regular) FailShrunk(path);
            break;
        }
        done += static_cast<std::uint64_t>(got);
        // The size check above cannot see a pipe's length, so the sum is checked before each piece
        // is passed on. Pieces given to use earlier are not taken back.
        if (done > limits.maxBytes) throw IoError(limits.tooLarge);
        // The view points into the one buffer that the next read overwrites, so use must copy what
        // it wants to keep.
        use({piece.get(), static_cast<std::size_t>(got)}, size);
    }
}

InputStream::InputStream(const NativePath& path, bool regularOnly) : path_(path) {
    if (path == "-") {
        // Standard input stays open after the stream is gone, as ownsFd_ remains false. Both sizes
        // stay SIZE_MAX, the mark for an input without a known end.
        fd_ = STDIN_FILENO;
        return;
    }
    struct stat info {};
    fd_ = OpenForReading(path, regularOnly, info);
    ownsFd_ = true;
    if (S_ISREG(info.st_mode)) left_ = size_ = static_cast<std::size_t>(info.st_size);
}

std::optional<std::uint64_t> InputStream::RegularSize() const {
    if (size_ == SIZE_MAX) return std::nullopt;
    return size_;
}

std::size_t InputStream::ReadAt(std::uint64_t offset, char* buffer, std::size_t size) const {
    if (offset >= size_) return 0;
    // The offset is below size_ here, so the subtraction cannot wrap: 300 bytes asked at offset
    // 900 of 1000 become 100. The loop then gathers short reads until that many have arrived.
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, size_ - offset));
    std::size_t done = 0;
    while (done < wanted) {
        const long got =
            posix::ReadAt(fd_, buffer + done, wanted - done, static_cast<long long>(offset + done));
        if (got < 0) throw IoError(messages::CannotRead(path_), posix::ErrorText(errno));
        if (got == 0) FailShrunk(path_);
        done += static_cast<std::size_t>(got);
    }
    return done;
}

InputStream::~InputStream() {
    if (ownsFd_) ::close(fd_);
}

std::size_t InputStream::Read(char* buffer, std::size_t size) {
    if (left_ == 0) return 0;
    // One call may bring fewer bytes than asked for. Without a known size, left_ is SIZE_MAX and
    // does not narrow the request.
    const long got = posix::Read(fd_, buffer, std::min(size, left_));
    if (got < 0) throw IoError(messages::CannotRead(path_), posix::ErrorText(errno));
    if (left_ != SIZE_MAX) {
        if (got == 0) FailShrunk(path_);
        left_ -= static_cast<std::size_t>(got);
    }
    return static_cast<std::size_t>(got);
}

}  // namespace velkor
