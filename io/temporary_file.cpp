/*
 * Keeps appended bytes in memory until a piece of 1 MiB has gathered, then writes them to a file
 * without a name. A read first writes out what is pending, so it sees all bytes appended so far.
 * Reads give their own offset and leave the descriptor's position alone, which is why the next
 * write still lands at the end.
 */
#include "io/temporary_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "io/io_error.h"
#include "io/messages.h"
#include "io/posix_file.h"

namespace velkor {

TemporaryFile::TemporaryFile() {
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string folder = tmpdir && *tmpdir ? tmpdir : "/tmp";
    // Unnamed from the start where the file system can; else named for an
    // instant only.
    fd_ = posix::Open(folder, O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    // These errors mean that the kernel or file system has no O_TMPFILE; others, such as a missing
    // folder, would fail mkostemp too.
    if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        std::string name = folder + "/velkor-XXXXXX";
        fd_ = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd_ >= 0) ::unlink(name.c_str());
    }
    if (fd_ < 0) throw IoError(messages::CannotCreate(folder), posix::ErrorText(errno));
}

TemporaryFile::~TemporaryFile() { ::close(fd_); }

namespace {
constexpr std::size_t kPiece = 1 << 20;
}

void TemporaryFile::Append(std::string_view bytes) {
    pending_.append(bytes);
    if (pending_.size() >= kPiece) Flush();
}

void TemporaryFile::Flush() const {
    if (!posix::WriteAll(fd_, pending_.data(), pending_.size())) {
        throw IoError(std::string(messages::kStreamWriteError), posix::ErrorText(errno));
    }
    size_ += pending_.size();
    pending_.clear();
}

std::size_t TemporaryFile::ReadAt(std::uint64_t offset, char* buffer, std::size_t size) const {
    if (!pending_.empty()) Flush();
    if (offset >= size_) return 0;
    // With 100 bytes stored, a request for 50 from offset 80 is cut to 20.
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, size_ - offset));
    std::size_t done = 0;
    while (done < wanted) {
        const long got =
            posix::ReadAt(fd_, buffer + done, wanted - done, static_cast<long long>(offset + done));
        // The range lies within what was written, so an early end is a failure too; it sets no
        // errno, hence EIO.
        if (got <= 0)
            throw IoError(std::string(messages::kStreamWriteError), posix::ErrorText(got < 0 ? errno : EIO));
        done += static_cast<std::size_t>(got);
    }
    return done;
}

}  // namespace velkor
