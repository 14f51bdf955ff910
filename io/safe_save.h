#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "io/export_file.h"

namespace velkor {

enum class SaveMode { Replace, Append };

inline constexpr std::chrono::milliseconds kDefaultLockWait{60000};

// Where a POI file's bytes go, so that a failure never passes for success.
//
// A regular file (or a new one) is written to a temporary file beside it and
// renamed over it only at Commit: a failed or abandoned save leaves the old
// file as it was. The new file keeps the old one's permission bits and, where
// the process may, its owner and group; a symbolic link is followed, so the
// file it points to is saved and the link stays a link. Saves of one file are
// serialised by a lock file beside it ("NAME.lock", removed afterwards), so
// that concurrent appends each see the others' lines.
//
// A character device, FIFO or socket is written directly, as cp does.
// Standard output is written directly too. Every write, the final flush and
// the close are checked; a failure throws IoError "Stream-Write-Fehler" with
// the system's reason as its cause.
class SafeSave {
public:
    // Standard output.
    SafeSave();
    // Throws IoError "Datei <path> kann nicht erstellt werden", or the lock
    // message when other saves hold the file longer than lockWait. Append
    // onto a file that is not regular is refused the same way.
    SafeSave(const NativePath& path, SaveMode mode, std::chrono::milliseconds lockWait = kDefaultLockWait);
    ~SafeSave();  // abandons an uncommitted save
    SafeSave(const SafeSave&) = delete;
    SafeSave& operator=(const SafeSave&) = delete;

    // Append mode: copies the file's present bytes into the new file first,
    // showing each piece to seen (nothing when the file does not exist yet).
    void CopyPresentContent(const std::function<void(std::string_view)>& seen);
    void Write(std::string_view bytes);
    // Makes the written bytes the file's content.
    void Commit();

    // Whether the replaced file had other hard links, which keep its old text.
    bool BrokeHardLinks() const { return brokeHardLinks_; }

private:
    class Lock;
    void Abandon();

    NativePath path_;      // as given, for messages
    NativePath target_;    // the file that is saved: symbolic links followed
    NativePath tempPath_;  // empty when writing directly
    int fd_ = -1;
    bool committed_ = false;
    bool brokeHardLinks_ = false;
    std::unique_ptr<Lock> lock_;
};

// Replaces the file with bytes through SafeSave.
void WriteWholeFile(const NativePath& path, std::string_view bytes);

}  // namespace velkor
