/*
 * The file calls repeat themselves when a signal interrupts them, so callers need no EINTR
 * handling of their own.
 */
#include "io/posix_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "io/messages.h"

namespace velkor::posix {

int Open(const std::string& path, int flags, unsigned mode) {
    int fd;
    // O_CLOEXEC keeps the descriptor out of programs started by exec.
    do fd = ::open(path.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode));
    while (fd < 0 && errno == EINTR);
    return fd;
}

long Read(int fd, char* buffer, std::size_t size) {
    ssize_t got;
    // May give fewer bytes than size; 0 means end of file.
    do got = ::read(fd, buffer, size);
    while (got < 0 && errno == EINTR);
    return static_cast<long>(got);
}

long ReadAt(int fd, char* buffer, std::size_t size, long long offset) {
    ssize_t got;
    do got = ::pread(fd, buffer, size, static_cast<off_t>(offset));
    while (got < 0 && errno == EINTR);
    return static_cast<long>(got);
}

bool WriteAll(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd, bytes, size);
        if (put < 0) {
            // An interrupted write took nothing, so bytes and size still hold.
            if (errno == EINTR) continue;
            return false;
        }
        if (put == 0) {  // no progress and no reason: treat as a full device
            errno = ENOSPC;
            return false;
        }
        // A short write, 4 of 10 bytes say, leaves 6 for the next turn.
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

std::string ErrorText(int error) { return messages::SystemReason(error); }

}  // namespace velkor::posix
