#include "io/safe_save.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <thread>
#include <vector>

#include "io/io_error.h"
#include "io/messages.h"
#include "io/posix_file.h"
#include "io/signal_cleanup.h"

namespace velkor {

namespace {

[[noreturn]] void FailCreate(const NativePath& path, int error) {
    throw IoError(messages::CannotCreate(path), posix::ErrorText(error));
}

[[noreturn]] void FailWrite(int error) {
    throw IoError(std::string(messages::kStreamWriteError), posix::ErrorText(error));
}

// The folder part of the name as given, without resolving anything.
NativePath FolderOf(const NativePath& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == NativePath::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void CloseQuietly(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// A name in folder that nothing has yet; short, so that no legal file name
// is pushed over the length limit by it.
NativePath FreshName(const NativePath& folder) {
    static std::atomic<unsigned> counter{0};
    const auto seed =
        static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<unsigned long long>(::getpid()) << 20) ^ (counter++ * 0x9E3779B97F4A7C15ULL);
    char name[32];
    std::snprintf(name, sizeof name, "/.velkor-%08llx", (seed ^ (seed >> 29)) & 0xFFFFFFFFULL);
    return folder + name;
}

// Gives the unnamed file fd the name to; false with errno (EEXIST where the
// name is taken: an existing name is never replaced here).
bool LinkUnnamed(int fd, const NativePath& to) {
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, self, AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno != ENOENT) return false;
    // Without /proc, a privileged process can still link the descriptor.
    return ::linkat(fd, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH) == 0;
}

void SyncFolder(const NativePath& folder) {
    // The new name itself reaches the disk with the folder. Its result is
    // not reported: the rename has happened and the file holds the new
    // content, so there is nothing left to fail or undo, and many file
    // systems refuse to sync a folder at all (EINVAL, EBADF).
    const int fd = posix::Open(folder, O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

// Empties target and writes the staged content into it from its start.
void CopyStaged(int stage, int target) {
    if (::ftruncate(target, 0) != 0 && errno != EINVAL) FailWrite(errno);  // EINVAL: a device or FIFO
    if (::lseek(target, 0, SEEK_SET) < 0 && errno != ESPIPE) FailWrite(errno);
    std::vector<char> chunk(1 << 20);
    for (off_t offset = 0;;) {
        const long got = posix::ReadAt(stage, chunk.data(), chunk.size(), offset);
        if (got < 0) FailWrite(errno);
        if (got == 0) return;
        if (!posix::WriteAll(target, chunk.data(), static_cast<std::size_t>(got))) FailWrite(errno);
        offset += got;
    }
}

}  // namespace

int InheritedDescriptor(const NativePath& name) {
    if (name == "-" || name == "/dev/stdout") return STDOUT_FILENO;
    if (name == "/dev/stderr") return STDERR_FILENO;
    constexpr std::string_view kFd = "/dev/fd/";
    if (!name.starts_with(kFd) || name.size() == kFd.size() || name.size() > kFd.size() + 9) return -1;
    int fd = 0;
    for (const char digit : std::string_view(name).substr(kFd.size())) {
        if (digit < '0' || digit > '9') return -1;
        fd = fd * 10 + (digit - '0');
    }
    return ::fcntl(fd, F_GETFD) >= 0 ? fd : -1;
}

SafeSave::SafeSave(int inheritedFd) : path_("-") {
    // A copy of the descriptor, so that its close at Commit reports what the
    // system kept back without closing the process's own.
    target_ = ::fcntl(inheritedFd, F_DUPFD_CLOEXEC, 3);
    if (target_ < 0) FailWrite(errno);
}

SafeSave::SafeSave(const NativePath& path, SaveMode mode, std::chrono::milliseconds lockWait) : path_(path) {
    if (path.empty()) FailCreate(path, ENOENT);
    try {
        OpenExisting(mode, lockWait);
        if (target_ < 0) {
            way_ = Way::NewFile;
            if (!OpenStageBeside(0666)) FailCreate(path_, errno);
            return;
        }
        struct stat info {};
        if (::fstat(target_, &info) != 0) FailCreate(path_, errno);
        if (!S_ISREG(info.st_mode)) {
            // A device or FIFO is written into, never replaced.
            if (mode == SaveMode::Append) FailCreate(path_, ESPIPE);
            way_ = Way::Direct;
            return;
        }
        ChooseWay();
    } catch (...) {
        Abandon();
        throw;
    }
}

void SafeSave::OpenExisting(SaveMode mode, std::chrono::milliseconds lockWait) {
    const int access = (mode == SaveMode::Append ? O_RDWR : O_WRONLY) | O_NOCTTY;
    for (;;) {
        target_ = posix::Open(path_, access);
        if (target_ < 0) {
            if (errno != ENOENT) FailCreate(path_, errno);
            if (mode == SaveMode::Replace) return;  // a new file
            // Appends must meet each other's lines: the file is made now, as
            // the shell's >> makes it, and locked like any other.
            target_ = posix::Open(path_, access | O_CREAT, 0666);
            if (target_ < 0) FailCreate(path_, errno);
        }
        struct stat opened {};
        if (::fstat(target_, &opened) != 0) FailCreate(path_, errno);
        if (S_ISDIR(opened.st_mode)) FailCreate(path_, EISDIR);
        if (!S_ISREG(opened.st_mode)) return;
        LockTarget(lockWait);
        // A save that held the lock may have renamed a new file over the
        // name meanwhile: the lock must be on the file the name has now.
        struct stat present {};
        if (::stat(path_.c_str(), &present) == 0 && SameFile(opened, present)) return;
        CloseQuietly(target_);
    }
}

void SafeSave::LockTarget(std::chrono::milliseconds lockWait) {
    const auto deadline = std::chrono::steady_clock::now() + lockWait;
    while (::flock(target_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) throw IoError(messages::CannotLock(path_), posix::ErrorText(errno));
        if (std::chrono::steady_clock::now() >= deadline) throw IoError(messages::LockedByAnotherRun(path_));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void SafeSave::ChooseWay() {
    struct stat info {
    }, named{};
    if (::fstat(target_, &info) != 0) FailCreate(path_, errno);
    // A rename would replace a link instead of the file it leads to, or cut
    // the file off from its other names.
    const bool throughLink = ::lstat(path_.c_str(), &named) != 0 || !SameFile(named, info);
    bool inPlace = throughLink || info.st_nlink > 1;
    if (!inPlace) {
        if (!OpenStageBeside(0600)) {
            // A folder that may not be written still lets the file be.
            if (errno != EACCES && errno != EPERM && errno != EROFS) FailCreate(path_, errno);
            inPlace = true;
        } else if (::fchown(stage_, info.st_uid, info.st_gid) != 0 ||
                   ::fchmod(stage_, info.st_mode & 07777) != 0) {
            // Only a privileged process may give a file away; the file keeps
            // its owner by being written in place.
            DropStage();
            inPlace = true;
        }
    }
    if (inPlace) {
        way_ = Way::InPlace;
        stage_ = ::memfd_create("velkor-save", MFD_CLOEXEC);
        if (stage_ < 0) FailCreate(path_, errno);
    } else {
        way_ = Way::Rename;
    }
}

bool SafeSave::OpenStageBeside(unsigned mode) {
    stage_ = posix::Open(FolderOf(path_), O_TMPFILE | O_RDWR, mode);
    if (stage_ >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return stage_ >= 0;
    // No unnamed files here: a named one, removed on a catchable signal.
    NativePath name = FreshName(FolderOf(path_));
    stage_ = posix::Open(name, O_RDWR | O_CREAT | O_EXCL, mode);
    if (stage_ < 0) return false;
    namedStage_ = std::move(name);
    signal_cleanup::Remember(namedStage_);
    return true;
}

SafeSave::~SafeSave() {
    if (!committed_) Abandon();
}

void SafeSave::UnlinkNamedStage() {
    if (namedStage_.empty()) return;
    ::unlink(namedStage_.c_str());
    signal_cleanup::Forget();
    namedStage_.clear();
}

void SafeSave::DropStage() {
    UnlinkNamedStage();
    CloseQuietly(stage_);
}

void SafeSave::Abandon() {
    DropStage();
    CloseQuietly(target_);  // and with it the lock
}

void SafeSave::CopyPresentContent(const std::function<void(std::string_view)>& seen) {
    std::vector<char> chunk(1 << 20);
    for (off_t offset = 0;;) {
        const long got = posix::ReadAt(target_, chunk.data(), chunk.size(), offset);
        if (got < 0) throw IoError(messages::CannotRead(path_), posix::ErrorText(errno));
        if (got == 0) return;
        const std::string_view piece(chunk.data(), static_cast<std::size_t>(got));
        seen(piece);
        Write(piece);
        offset += got;
    }
}

void SafeSave::Write(std::string_view bytes) {
    const int fd = way_ == Way::Direct ? target_ : stage_;
    if (!posix::WriteAll(fd, bytes.data(), bytes.size())) FailWrite(errno);
}

void SafeSave::Commit() {
    switch (way_) {
        case Way::Direct:
            break;
        case Way::NewFile:
            CommitNewFile();
            break;
        case Way::Rename:
            CommitByRename();
            break;
        case Way::InPlace:
            CommitInPlace();
            break;
    }
    CloseQuietly(stage_);
    // The close reports what a device or network file system kept back.
    const int fd = target_;
    target_ = -1;
    committed_ = true;
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) FailWrite(errno);
}

void SafeSave::CommitNewFile() {
    if (::fdatasync(stage_) != 0) FailWrite(errno);
    const bool linked =
        namedStage_.empty() ? LinkUnnamed(stage_, path_) : ::link(namedStage_.c_str(), path_.c_str()) == 0;
    const int error = errno;
    UnlinkNamedStage();  // linked or not, the content stays open in stage_
    if (linked) {
        SyncFolder(FolderOf(path_));
        return;
    }
    if (error != EEXIST) FailCreate(path_, error);
    // Something has the name by now, a link to a file yet to be made
    // perhaps: open it as the shell would and write into it.
    target_ = posix::Open(path_, O_WRONLY | O_NOCTTY | O_CREAT, 0666);
    if (target_ < 0) FailCreate(path_, errno);
    struct stat info {};
    if (::fstat(target_, &info) == 0 && S_ISREG(info.st_mode)) LockTarget(kDefaultLockWait);
    way_ = Way::InPlace;
    CommitInPlace();
}

void SafeSave::CommitByRename() {
    if (::fdatasync(stage_) != 0) FailWrite(errno);
    NativePath staged = namedStage_;
    if (staged.empty()) {
        for (int attempt = 0;; ++attempt) {
            staged = FreshName(FolderOf(path_));
            if (LinkUnnamed(stage_, staged)) break;
            if (errno != EEXIST || attempt == 100) FailWrite(errno);
        }
        signal_cleanup::Remember(staged);
    }
    const bool renamed = ::rename(staged.c_str(), path_.c_str()) == 0;
    const int error = errno;
    if (!renamed) ::unlink(staged.c_str());
    signal_cleanup::Forget();
    namedStage_.clear();
    if (renamed) {
        SyncFolder(FolderOf(path_));
        return;
    }
    // The folder would not take the rename after all (a sticky folder, a
    // busy name): the file is written in place.
    if (error != EPERM && error != EACCES && error != EBUSY && error != EXDEV) FailWrite(error);
    way_ = Way::InPlace;
    CommitInPlace();
}

void SafeSave::CommitInPlace() {
    CopyStaged(stage_, target_);
    if (::fsync(target_) != 0 && errno != EINVAL) FailWrite(errno);
}

void WriteWholeFile(const NativePath& path, std::string_view bytes, std::chrono::milliseconds lockWait) {
    SafeSave save(path, SaveMode::Replace, lockWait);
    save.Write(bytes);
    save.Commit();
}

}  // namespace velkor
