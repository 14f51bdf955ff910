#pragma once

#include <cstdint>
#include <functional>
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
void ReadZipGpx(const RandomAccessBytes& archive, const ZipGpxSink& sink, bool inflateAhead = false);

}  // namespace velkor
