#include "io/safe_save.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <thread>
#include <vector>

#include "io/io_error.h"
#include "io/messages.h"
#include "io/posix_file.h"

namespace velkor {

namespace {

[[noreturn]] void FailCreate(const NativePath& path, int error) {
    throw IoError(messages::CannotCreate(path), posix::ErrorText(error));
}

[[noreturn]] void FailWrite(int error) {
    throw IoError(std::string(messages::kStreamWriteError), posix::ErrorText(error));
}

// The file a save must replace: a symbolic link is followed to its target.
NativePath FollowLinks(const NativePath& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return path;  // a dangling link is replaced like a file
    NativePath target(resolved);
    std::free(resolved);
    return target;
}

std::pair<NativePath, NativePath> SplitFolder(const NativePath& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == NativePath::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

}  // namespace

// An exclusive lock on "NAME.lock" beside the saved file. The holder removes
// the lock file before it lets go; a waiter that then wins the lock on the
// removed file sees that and tries again with the file that is there now.
class SafeSave::Lock {
public:
    Lock(const NativePath& target, const NativePath& shownName, std::chrono::milliseconds wait)
        : path_(target + ".lock") {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            fd_ = posix::Open(path_, O_RDWR | O_CREAT, 0600);
            if (fd_ < 0) FailCreate(shownName, errno);
            while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
                if (errno != EWOULDBLOCK && errno != EINTR) {
                    const int error = errno;
                    ::close(fd_);
                    FailCreate(shownName, error);
                }
                if (std::chrono::steady_clock::now() >= deadline) {
                    ::close(fd_);
                    throw IoError(messages::LockedByAnotherRun(shownName));
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            struct stat held {
            }, present{};
            if (::fstat(fd_, &held) == 0 && ::stat(path_.c_str(), &present) == 0 &&
                held.st_dev == present.st_dev && held.st_ino == present.st_ino) {
                return;
            }
            ::close(fd_);
        }
    }
    ~Lock() {
        ::unlink(path_.c_str());
        ::close(fd_);
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    NativePath path_;
    int fd_ = -1;
};

SafeSave::SafeSave() : path_("-"), fd_(STDOUT_FILENO) {}

SafeSave::SafeSave(const NativePath& path, SaveMode mode, std::chrono::milliseconds lockWait)
    : path_(path), target_(FollowLinks(path)) {
    struct stat info {};
    const bool exists = ::stat(target_.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) FailCreate(path_, EISDIR);
    if (exists && !S_ISREG(info.st_mode)) {
        // A device, FIFO or socket is written into, never replaced.
        if (mode == SaveMode::Append) FailCreate(path_, ESPIPE);
        fd_ = posix::Open(target_, O_WRONLY);
        if (fd_ < 0) FailCreate(path_, errno);
        return;
    }

    lock_ = std::make_unique<Lock>(target_, path_, lockWait);
    try {
        auto [folder, name] = SplitFolder(target_);
        std::string pattern = folder + "/." + name + ".XXXXXX";
        std::vector<char> temp(pattern.begin(), pattern.end());
        temp.push_back('\0');
        fd_ = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd_ < 0) FailCreate(path_, errno);
        tempPath_ = temp.data();
        // The state of the file now, under the lock.
        if (::stat(target_.c_str(), &info) == 0) {
            if (::fchmod(fd_, info.st_mode & 07777) != 0) FailCreate(path_, errno);
            // Only a privileged process may give a file away; others keep
            // their own owner, as any editor's save does.
            if (::fchown(fd_, info.st_uid, info.st_gid) != 0 && errno != EPERM) FailCreate(path_, errno);
            brokeHardLinks_ = info.st_nlink > 1;
        } else if (::fchmod(fd_, 0666 & ~CurrentUmask()) != 0) {
            FailCreate(path_, errno);
        }
    } catch (...) {
        Abandon();
        throw;
    }
}

SafeSave::~SafeSave() {
    if (!committed_) Abandon();
}

void SafeSave::Abandon() {
    if (!tempPath_.empty()) {
        if (fd_ >= 0) ::close(fd_);
        ::unlink(tempPath_.c_str());
        fd_ = -1;
    }
    lock_.reset();
}

void SafeSave::CopyPresentContent(const std::function<void(std::string_view)>& seen) {
    const int old = posix::Open(target_, O_RDONLY);
    if (old < 0) {
        if (errno == ENOENT) return;
        throw IoError(messages::CannotOpen(path_), posix::ErrorText(errno));
    }
    std::vector<char> chunk(1 << 20);
    for (;;) {
        const long got = posix::Read(old, chunk.data(), chunk.size());
        if (got < 0) {
            const int error = errno;
            ::close(old);
            throw IoError(messages::CannotRead(path_), posix::ErrorText(error));
        }
        if (got == 0) break;
        const std::string_view piece(chunk.data(), static_cast<std::size_t>(got));
        seen(piece);
        try {
            Write(piece);
        } catch (...) {
            ::close(old);
            throw;
        }
    }
    ::close(old);
}

void SafeSave::Write(std::string_view bytes) {
    if (!posix::WriteAll(fd_, bytes.data(), bytes.size())) FailWrite(errno);
}

void SafeSave::Commit() {
    if (tempPath_.empty()) {
        // Written directly: the close reports what a device kept back.
        const int fd = fd_;
        fd_ = -1;
        committed_ = true;
        if (::close(fd) != 0 && errno != EINTR) FailWrite(errno);
        return;
    }
    if (::fdatasync(fd_) != 0) FailWrite(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) FailWrite(errno);
    if (::rename(tempPath_.c_str(), target_.c_str()) != 0) FailWrite(errno);
    committed_ = true;
    tempPath_.clear();
    // The rename itself reaches the disk with the folder.
    const int folder = posix::Open(SplitFolder(target_).first, O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    lock_.reset();
}

void WriteWholeFile(const NativePath& path, std::string_view bytes) {
    SafeSave save(path, SaveMode::Replace);
    save.Write(bytes);
    save.Commit();
}

}  // namespace velkor
