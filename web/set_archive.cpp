/*
 * Builds a zip archive in memory by giving minizip a table of file callbacks that work on a
 * growing string instead of a disk file. SetArchive passes its local Memory as the opaque pointer,
 * Open returns it as the stream, and Write, Tell and Seek share its position. Entries are written
 * one after another, the first failure stops the loop, and a failure at any step ends in a thrown
 * Failure rather than a partial archive.
 */
#include "web/set_archive.h"

#include <zip.h>

#include <cstring>
#include <string>

#include "conversion/failure.h"
#include "io/messages.h"

namespace velkor {

namespace {

// The archive's bytes in memory, as minizip's file calls see them.
struct Memory {
    std::string bytes;
    std::size_t at = 0;
};

voidpf ZCALLBACK Open(voidpf opaque, const void*, int) { return opaque; }
uLong ZCALLBACK Read(voidpf, voidpf, void*, uLong) { return 0; }  // a new archive is never read
uLong ZCALLBACK Write(voidpf opaque, voidpf, const void* from, uLong size) {
    Memory& m = *static_cast<Memory*>(opaque);
    // Grows only past the end, since minizip seeks back to fill in an entry's checksum and sizes:
    // 4 bytes written at 10 into 12 overwrite two and extend the string to 14.
    if (m.at + size > m.bytes.size()) m.bytes.resize(m.at + size);
    std::memcpy(m.bytes.data() + m.at, from, size);
    m.at += size;
    return size;
}
ZPOS64_T ZCALLBACK Tell(voidpf opaque, voidpf) { return static_cast<Memory*>(opaque)->at; }
long ZCALLBACK Seek(voidpf opaque, voidpf, ZPOS64_T offset, int origin) {
    Memory& m = *static_cast<Memory*>(opaque);
    const std::size_t base = origin == ZLIB_FILEFUNC_SEEK_SET   ? 0
                             : origin == ZLIB_FILEFUNC_SEEK_CUR ? m.at
                                                                : m.bytes.size();
    m.at = base + static_cast<std::size_t>(offset);
    return 0;
}
int ZCALLBACK Close(voidpf, voidpf) { return 0; }
int ZCALLBACK TestError(voidpf, voidpf) { return 0; }

}  // namespace

std::string SetArchive(std::span<const PoiSetFile> files) {
    Memory memory;
    zlib_filefunc64_def functions{};
    functions.zopen64_file = Open;
    functions.zread_file = Read;
    functions.zwrite_file = Write;
    functions.ztell64_file = Tell;
    functions.zseek64_file = Seek;
    functions.zclose_file = Close;
    functions.zerror_file = TestError;
    functions.opaque = &memory;
    zipFile zip = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, &functions);
    bool ok = zip != nullptr;
    for (const PoiSetFile& file : files) {
        if (!ok) break;
        zip_fileinfo info{};
        info.tmz_date = {0, 0, 0, 1, 0, 2000};  // 2000-01-01: no clock in the bytes
        ok =
            zipOpenNewFileInZip(zip, file.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION) == ZIP_OK &&
            zipWriteInFileInZip(zip, file.bytes.data(), static_cast<unsigned>(file.bytes.size())) == ZIP_OK &&
            zipCloseFileInZip(zip) == ZIP_OK;
    }
    // Closing writes the central directory and frees the handle, so it runs even after an entry
    // failed.
    if (zip && zipClose(zip, nullptr) != ZIP_OK) ok = false;
    if (!ok) throw Failure(std::string(messages::kSetNotWritten));
    return memory.bytes;
}

}  // namespace velkor
