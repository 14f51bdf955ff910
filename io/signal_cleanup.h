#pragma once

#include <string>

// The one named temporary file a save may have at a time, removed when the
// process is ended by SIGINT, SIGTERM or SIGHUP, so that an interrupted save
// leaves nothing beside the file. (A save names a temporary only where the
// system offers no unnamed one, and for the instant between naming the
// complete new file and renaming it over the old one.)
namespace velkor::signal_cleanup {

// Marks path for removal should one of those signals end the process; the
// handlers are installed on first use, for signals that are not ignored.
// Called from one thread at a time.
void Remember(const std::string& path);
// The file is gone or has its final name: no longer to be removed.
void Forget();

}  // namespace velkor::signal_cleanup
