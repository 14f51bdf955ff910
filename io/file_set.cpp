/*
 * Makes the folder if needed, then writes the files into it one after another, in the order given.
 */
#include "io/file_set.h"

#include <sys/stat.h>

#include <cerrno>

#include "io/io_error.h"
#include "io/messages.h"

namespace velkor {

void SaveFileSet(const NativePath& folder, std::span<const PoiSetFile> files,
                 std::chrono::milliseconds lockWait) {
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        throw IoError(messages::CannotCreateFolder(folder), messages::SystemReason(errno));
    }
    const NativePath prefix = !folder.empty() && folder.back() == '/' ? folder : folder + "/";
    // lockWait applies to each file anew; a throw leaves the later files unwritten.
    for (const PoiSetFile& file : files) WriteWholeFile(prefix + file.name, file.bytes, lockWait);
}

}  // namespace velkor
