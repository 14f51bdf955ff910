#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "io/export_file.h"

namespace velkor {

enum class SaveMode { Replace, Append };

inline constexpr std::chrono::milliseconds kDefaultLockWait{60000};

// Where a POI file's bytes go, so that a failure never passes for success.
//
// The name is opened as the shell opens it (open(2) on the name as given,
// so the kernel's checks on links and permissions apply), and what was
// opened decides how the file is saved:
// - A file that does not exist yet is written unnamed in its folder and
//   given its name only when complete.
// - An existing regular file is replaced by rename: the new content is
//   written to an unnamed file beside it, with its permission bits, owner
//   and group, and renamed over it only at Commit.
// - It is written in place instead where a rename would not save the file
//   that was opened or would change it: the name is a symbolic link, the
//   file has other hard links, its folder is not writable, or its owner or
//   group could not be kept. The whole new content is prepared first, then
//   the file is emptied and written through the descriptor and synced.
// - A character device or FIFO is written into directly, as cp does.
// A failed or abandoned save leaves the old file as it was (in place: up
// to the moment the prepared content is written) and no temporary file.
//
// Saves of one file take turns through an exclusive lock (flock) on the
// file itself, which ends with the process, so no lock file is made.
// Every write, the sync and the close are checked; a failure throws IoError
// "Stream-Write-Fehler" with the system's reason as its cause.
class SafeSave {
public:
    // How the bytes reach the file.
    enum class Way { Direct, NewFile, Rename, InPlace };

    // A descriptor the process was given (standard output): written
    // directly, where and as the shell opened it.
    explicit SafeSave(int inheritedFd);
    // Throws IoError "Datei <path> kann nicht erstellt werden" (a read-only
    // file included), "... kann nicht gesperrt werden" when the lock cannot
    // be taken, or the lock message when other saves hold the file longer
    // than lockWait. Append onto a file that is not regular is refused.
    SafeSave(const NativePath& path, SaveMode mode, std::chrono::milliseconds lockWait = kDefaultLockWait);
    ~SafeSave();  // abandons an uncommitted save
    SafeSave(const SafeSave&) = delete;
    SafeSave& operator=(const SafeSave&) = delete;

    // Append mode: copies the file's present bytes into the new content
    // first, showing each piece to seen.
    void CopyPresentContent(const std::function<void(std::string_view)>& seen);
    void Write(std::string_view bytes);
    // Makes the written bytes the file's content.
    void Commit();

    Way HowSaved() const { return way_; }

private:
    void OpenExisting(SaveMode mode, std::chrono::milliseconds lockWait);
    void LockTarget(std::chrono::milliseconds lockWait);
    void ChooseWay();
    // The staging file in the name's folder, unnamed where the system
    // allows it; false with errno.
    bool OpenStageBeside(unsigned mode);
    void CommitNewFile();
    void CommitByRename();
    void CommitInPlace();
    void UnlinkNamedStage();
    void DropStage();
    void Abandon();

    NativePath path_;  // as given
    Way way_ = Way::Direct;
    int target_ = -1;  // the opened file (none for a new one)
    int stage_ = -1;   // where the content is written before Commit
    bool ownsTarget_ = true;
    NativePath namedStage_;  // the staging file's name, where it has one
    bool committed_ = false;
};

// The descriptor that a name for the process's own output stands for: "-"
// and "/dev/stdout" standard output, "/dev/stderr" standard error,
// "/dev/fd/N" descriptor N where it is open; -1 for every other name.
int InheritedDescriptor(const NativePath& name);

// Replaces the file with bytes through SafeSave.
void WriteWholeFile(const NativePath& path, std::string_view bytes,
                    std::chrono::milliseconds lockWait = kDefaultLockWait);

}  // namespace velkor
