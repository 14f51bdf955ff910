#pragma once

#include <string>
#include <string_view>

// What is undone when the process is ended by SIGINT, SIGTERM or SIGHUP:
// the one named temporary file a save may have at a time is removed, so
// that an interrupted save leaves nothing beside the file, and a line shown
// on the terminal is taken away. (A save names a temporary only where the
// system offers no unnamed one, and for the instant between naming the
// complete new file and renaming it over the old one.)
namespace velkor::signal_cleanup {

// Marks path for removal should one of those signals end the process; the
// handlers are installed on first use, for signals that are not ignored.
// Called from one thread at a time.
void Remember(const std::string& path);
// The file is gone or has its final name: no longer to be removed.
void Forget();

// Bytes (at most 15) to write to standard error first should one of those
// signals end the process: what takes a progress line away, so that the
// shell's prompt starts on a clean line. Empty: none (the line is gone).
// Called from one thread at a time.
void WriteOnSignal(std::string_view bytes);

}  // namespace velkor::signal_cleanup
