/*
 * Streams the GPX entries of an in-memory zip archive to a sink, with minizip unpacking over
 * callbacks that serve a byte view instead of a file. A first pass through the directory picks the
 * entries and notes their positions; after sorting, a second pass jumps to each position and
 * inflates the entry in pieces of up to 64 KiB. Both passes share one minizip handle and its read
 * position, so entries are handled strictly one after another.
 */
#include "conversion/zip_archive.h"

#include <unzip.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "conversion/ascii_case.h"

namespace velkor {

namespace {

// minizip reads the archive through these, from memory.
struct MemoryFile {
    std::string_view bytes;
    ZPOS64_T position = 0;
};

// The handle given back is the MemoryFile itself, which the later callbacks receive as stream;
// nothing is allocated, so closing has nothing to free.
voidpf ZCALLBACK Open(voidpf opaque, const void*, int) { return opaque; }

uLong ZCALLBACK Read(voidpf, voidpf stream, void* buffer, uLong size) {
    auto& file = *static_cast<MemoryFile*>(stream);
    if (file.position >= file.bytes.size()) return 0;
    const auto count = static_cast<uLong>(std::min<ZPOS64_T>(size, file.bytes.size() - file.position));
    std::memcpy(buffer, file.bytes.data() + file.position, count);
    file.position += count;
    return count;
}

uLong ZCALLBACK Write(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK Tell(voidpf, voidpf stream) { return static_cast<MemoryFile*>(stream)->position; }

long ZCALLBACK Seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto& file = *static_cast<MemoryFile*>(stream);
    ZPOS64_T base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = file.position;
    if (origin == ZLIB_FILEFUNC_SEEK_END) base = file.bytes.size();
    // Comparing the unsigned offset with the bytes left avoids a wrap-around in base + offset:
    // with 100 bytes and base 40, offset 60 lands at the end and 61 fails, leaving the position
    // unchanged.
    if (offset > file.bytes.size() - std::min<ZPOS64_T>(base, file.bytes.size())) return -1;
    file.position = base + offset;
    return 0;
}

int ZCALLBACK Close(voidpf, voidpf) { return 0; }
int ZCALLBACK TestError(voidpf, voidpf) { return 0; }

// A folder's name ends with "/", so no folder is taken.
bool IsGpxName(std::string_view name) { return EndsWithIgnoringAsciiCase(name, ".gpx"); }

class Archive {
public:
    explicit Archive(std::string_view bytes) : file_{bytes} {
        zlib_filefunc64_def functions{};
        functions.zopen64_file = Open;
        functions.zread_file = Read;
        functions.zwrite_file = Write;
        functions.ztell64_file = Tell;
        functions.zseek64_file = Seek;
        functions.zclose_file = Close;
        functions.zerror_file = TestError;
        functions.opaque = &file_;
        zip_ = unzOpen2_64("", &functions);
        if (!zip_) throw ZipError(ZipError::Kind::Damaged, "");
    }
    ~Archive() { unzClose(zip_); }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    unzFile get() const { return zip_; }

private:
    // minizip keeps this member's address while zip_ is open, so an Archive must not be copied.
    MemoryFile file_;
    unzFile zip_ = nullptr;
};

struct Entry {
    std::string name;
    unz64_file_pos position;
};

}  // namespace

void ReadZipGpx(std::string_view archiveBytes, const ZipGpxSink& sink) {
    Archive archive(archiveBytes);
    unzFile zip = archive.get();
    std::vector<Entry> entries;
    for (int status = unzGoToFirstFile(zip); status != UNZ_END_OF_LIST_OF_FILE;
         status = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        char name[1024];  // longer names are no pocket query's
        if (status != UNZ_OK ||
            unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
            throw ZipError(ZipError::Kind::Damaged, "");
        }
        // size_filename is the stored length and may exceed the buffer, so a 2000-byte name is
        // judged by its first 1023 bytes.
        const std::string_view entryName(name, std::min<std::size_t>(info.size_filename, sizeof name - 1));
        if (!IsGpxName(entryName)) continue;
        // Bit 0 marks encryption; it is tested after the name, so an encrypted entry of another
        // type does no harm.
        if (info.flag & 1u) throw ZipError(ZipError::Kind::Encrypted, std::string(entryName));
        Entry entry{std::string(entryName), {}};
        if (unzGetFilePos64(zip, &entry.position) != UNZ_OK) throw ZipError(ZipError::Kind::Damaged, "");
        entries.push_back(std::move(entry));
    }
    if (entries.empty()) throw ZipError(ZipError::Kind::NoGpx, "");
    // Entries with equal names keep their archive order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.name < b.name; });

    std::vector<char> buffer(1 << 16);
    for (Entry& entry : entries) {
        const auto damaged = [&] { return ZipError(ZipError::Kind::Damaged, entry.name); };
        if (unzGoToFilePos64(zip, &entry.position) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK) {
            throw damaged();
        }
        sink.begin(entry.name);
        int got = 0;
        try {
            while ((got = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
                sink.bytes({buffer.data(), static_cast<std::size_t>(got)});
            }
        } catch (...) {
            // Text that the reader refused may be a damaged entry's: the
            // archive's checksum tells which to report.
            while ((got = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
            }
            // minizip compares the checksum at closing only when the entry was read to its end,
            // hence the draining above.
            if (unzCloseCurrentFile(zip) != UNZ_OK || got < 0) throw damaged();
            throw;
        }
        // A read error, or a checksum that does not match (told at closing).
        if (unzCloseCurrentFile(zip) != UNZ_OK || got < 0) throw damaged();
        // Reached only after the checksum matched: a damaged entry may have given the sink bytes,
        // but never its end.
        sink.end();
    }
}

}  // namespace velkor
