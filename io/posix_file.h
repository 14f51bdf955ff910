#pragma once

#include <cstddef>
#include <string>

// Thin checked wrappers over the POSIX file calls that io/ is built on: file
// names stay bytes, and every failure is seen with its errno.
namespace velkor::posix {

// open(2) retried on EINTR; -1 with errno set on failure.
int Open(const std::string& path, int flags, unsigned mode = 0);
// Reads up to size bytes; -1 with errno set on failure.
long Read(int fd, char* buffer, std::size_t size);
// Reads up to size bytes from offset (pread), retried on EINTR.
long ReadAt(int fd, char* buffer, std::size_t size, long long offset);
// Writes all of bytes; false with errno set on failure.
bool WriteAll(int fd, const char* bytes, std::size_t size);
// The system's reason for errno, in German (see messages::SystemReason).
std::string ErrorText(int error);

}  // namespace velkor::posix
