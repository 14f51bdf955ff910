#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velkor {

// A zip archive that cannot give its GPX files. what() is the entry's name
// where one is at fault (as its bytes stand in the archive), else empty.
class ZipError : public std::runtime_error {
public:
    enum class Kind {
        Damaged,    // no zip archive, or one that does not read back as written
        Encrypted,  // an entry needs a password
        NoGpx,      // not one .gpx file inside
    };
    ZipError(Kind kind, const std::string& entry) : std::runtime_error(entry), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// What the reader of an archive's GPX files is given.
struct ZipGpxSink {
    std::function<void(std::string_view name)> begin;   // a file starts
    std::function<void(std::string_view bytes)> bytes;  // its next bytes
    std::function<void()> end;                          // it is complete
};

// Reads the .gpx files of a zip archive held in memory, in the order of
// their names (byte by byte), each inflated piece by piece into sink. Every
// entry is checked before the first is read, so an encrypted or missing one
// is said before anything is converted; a damaged one when it is met.
// Throws ZipError.
void ReadZipGpx(std::string_view archive, const ZipGpxSink& sink);

}  // namespace velkor
