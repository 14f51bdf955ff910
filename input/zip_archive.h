#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "input/random_access.h"

namespace velkor {

// Why an archive gives no GPX. entry is the entry at fault (its name's
// bytes as they stand in the archive), other the one it overlaps.
struct ZipRefusal {
    enum class Reason {
        Damaged,      // no zip archive, or an entry that does not read back as written
        Encrypted,    // an entry needs a password
        NoGpx,        // not one .gpx file inside
        Overlapping,  // two entries share bytes: a zip bomb's trick
        NameMismatch  // the entry's local header names another file
    } reason;
    std::string entry, other;
};

// What the reader of an archive's GPX files is given.
struct ZipGpxSink {
    std::function<void(std::string_view name)> begin;   // a file starts
    std::function<void(std::string_view bytes)> bytes;  // its next bytes
    std::function<void()> end;                          // it is complete
};

// Reads the .gpx files of a zip archive, in the order of their names (byte
// by byte), each inflated piece by piece into sink, reading the archive with
// seeks. Every entry is checked before the first is read: an encrypted one,
// none at all, two that share bytes, a local header that names another
// file are said before anything is converted; a damaged one when it is met.
// Throws ZipRefusal. inflateAhead: each deflated file's next pieces are
// inflated on another thread while sink takes the present one, with the
// same calls of sink and the same refusals; the archive's bytes are still
// read on this thread alone.
//
// whole, where given: each file of at most limit bytes is first inflated
// into a spool and checked, then given to read at once, in place of the
// sink's bytes and end; where read returns false (having read nothing) the
// spool's bytes go to the sink. A file larger than limit, one that does
// not inflate and check, or one the spool does not keep, is read as
// without whole, so that its failures and refusals are those of that read.
struct ZipGpxWhole {
    std::function<std::unique_ptr<Spool>()> spool;
    std::uint64_t limit = 0;
    std::function<bool(const RandomAccessBytes& file)> read;
};
void ReadZipGpx(const RandomAccessBytes& archive, const ZipGpxSink& sink, bool inflateAhead = false,
                const ZipGpxWhole* whole = nullptr);

}  // namespace velkor
