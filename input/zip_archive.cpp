#include "input/zip_archive.h"

#include <unzip.h>

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "conversion/ascii_case.h"
#include "input/xml_parser.h"

namespace velkor {

namespace {

// minizip reads the archive through these, with seeks. A read that throws
// is kept and thrown again once minizip has returned.
struct Source {
    const RandomAccessBytes& bytes;
    ZPOS64_T position = 0;
    std::exception_ptr failure;
};

voidpf ZCALLBACK Open(voidpf opaque, const void*, int) { return opaque; }

uLong ZCALLBACK Read(voidpf, voidpf stream, void* buffer, uLong size) {
    auto& source = *static_cast<Source*>(stream);
    if (source.failure) return 0;
    try {
        const std::size_t got = source.bytes.ReadAt(source.position, static_cast<char*>(buffer), size);
        source.position += got;
        return static_cast<uLong>(got);
    } catch (...) {
        source.failure = std::current_exception();
        return 0;
    }
}

uLong ZCALLBACK Write(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK Tell(voidpf, voidpf stream) { return static_cast<Source*>(stream)->position; }

long ZCALLBACK Seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto& source = *static_cast<Source*>(stream);
    const ZPOS64_T size = source.bytes.Size();
    ZPOS64_T base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = source.position;
    if (origin == ZLIB_FILEFUNC_SEEK_END) base = size;
    if (offset > size - std::min<ZPOS64_T>(base, size)) return -1;
    source.position = base + offset;
    return 0;
}

int ZCALLBACK Close(voidpf, voidpf) { return 0; }
int ZCALLBACK TestError(voidpf, voidpf) { return 0; }

// A folder's name ends with "/", so no folder is taken.
bool IsGpxName(std::string_view name) { return EndsWithIgnoringAsciiCase(name, ".gpx"); }

// The fixed part of a local file header, before the name.
constexpr ZPOS64_T kLocalHeaderSize = 30;

class Archive {
public:
    explicit Archive(const RandomAccessBytes& bytes) : source_{bytes, 0, nullptr} {
        zlib_filefunc64_def functions{};
        functions.zopen64_file = Open;
        functions.zread_file = Read;
        functions.zwrite_file = Write;
        functions.ztell64_file = Tell;
        functions.zseek64_file = Seek;
        functions.zclose_file = Close;
        functions.zerror_file = TestError;
        functions.opaque = &source_;
        zip_ = unzOpen2_64("", &functions);
        Check(zip_ != nullptr, {});
    }
    ~Archive() {
        if (zip_) unzClose(zip_);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    unzFile get() const { return zip_; }

    // Throws what reading the bytes threw, else, where ok is false, the
    // archive as damaged (at entry, where one is being read).
    void Check(bool ok, const std::string& entry) {
        if (source_.failure) std::rethrow_exception(std::exchange(source_.failure, nullptr));
        if (!ok) throw ZipRefusal{ZipRefusal::Reason::Damaged, entry, {}};
    }

    // The bytes at offset, as far as they go.
    std::string BytesAt(ZPOS64_T offset, std::size_t size) {
        std::string bytes(size, '\0');
        bytes.resize(source_.bytes.ReadAt(offset, bytes.data(), size));
        return bytes;
    }

private:
    Source source_;
    unzFile zip_ = nullptr;
};

struct Entry {
    std::string name;
    unz64_file_pos position;
    ZPOS64_T start = 0, end = 0;  // its local header and data, as bytes of the archive
};

// The current entry's name, whatever its length.
std::string CurrentName(Archive& archive, unz_file_info64& info) {
    archive.Check(unzGetCurrentFileInfo64(archive.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK,
                  {});
    std::string name(info.size_filename + 1, '\0');
    archive.Check(unzGetCurrentFileInfo64(archive.get(), &info, name.data(), static_cast<uLong>(name.size()),
                                          nullptr, 0, nullptr, 0) == UNZ_OK,
                  {});
    name.resize(info.size_filename);
    return name;
}

// Where the current entry lies, checked against its local header: minizip
// compares the header's sizes and method with the directory's, not its name.
void Locate(Archive& archive, Entry& entry, const unz_file_info64& info) {
    unzFile zip = archive.get();
    archive.Check(unzOpenCurrentFile(zip) == UNZ_OK, entry.name);
    const ZPOS64_T data = unzGetCurrentFileZStreamPos64(zip);
    const int extra = unzGetLocalExtrafield(zip, nullptr, 0);
    unzCloseCurrentFile(zip);
    const ZPOS64_T nameAt = data - static_cast<ZPOS64_T>(std::max(extra, 0)) - entry.name.size();
    archive.Check(extra >= 0 && data >= kLocalHeaderSize + entry.name.size() + static_cast<ZPOS64_T>(extra),
                  entry.name);
    if (archive.BytesAt(nameAt, entry.name.size()) != entry.name) {
        throw ZipRefusal{ZipRefusal::Reason::NameMismatch, entry.name, {}};
    }
    entry.start = nameAt - kLocalHeaderSize;
    entry.end = data + info.compressed_size;
}

// The first bytes of another: an archive seen without the comment after its end record.
class Prefix : public RandomAccessBytes {
public:
    Prefix(const RandomAccessBytes& bytes, std::uint64_t size) : bytes_(bytes), size_(size) {}
    std::uint64_t Size() const override { return size_; }
    std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) const override {
        if (offset >= size_) return 0;
        return bytes_.ReadAt(offset, buffer,
                             static_cast<std::size_t>(std::min<std::uint64_t>(size, size_ - offset)));
    }

private:
    const RandomAccessBytes& bytes_;
    std::uint64_t size_;
};

// Where an archive ends for minizip: at its end record's end when a comment
// so long follows it that minizip, which looks back 65,535 bytes from the
// file's end, would not find the record; else at the file's end.
std::uint64_t ExtentForMinizip(const RandomAccessBytes& bytes) {
    constexpr std::uint64_t kEndRecord = 22, kLongestComment = 0xFFFF;
    const std::uint64_t size = bytes.Size();
    if (size <= kLongestComment) return size;
    // Only a record whose comment reaches exactly to the end, as zip writes it.
    const std::uint64_t from = size > kEndRecord + kLongestComment ? size - kEndRecord - kLongestComment : 0;
    std::string tail(static_cast<std::size_t>(size - from), '\0');
    tail.resize(bytes.ReadAt(from, tail.data(), tail.size()));
    for (std::size_t at = 0; at + kEndRecord <= tail.size(); ++at) {
        if (tail.compare(at, 4, "PK\x05\x06") != 0) continue;
        const auto comment = static_cast<std::uint64_t>(static_cast<unsigned char>(tail[at + 20])) |
                             static_cast<std::uint64_t>(static_cast<unsigned char>(tail[at + 21])) << 8;
        if (at + kEndRecord + comment == tail.size() && size - (from + at) > kLongestComment) {
            return from + at + kEndRecord;
        }
    }
    return size;
}

}  // namespace

void ReadZipGpx(const RandomAccessBytes& whole, const ZipGpxSink& sink) {
    const Prefix bytes(whole, ExtentForMinizip(whole));
    // An archive that starts with its end record has no file before it
    // (minizip does not open one).
    char start[4] = {};
    if (bytes.ReadAt(0, start, sizeof start) == sizeof start && std::string_view(start, 4) == "PK\x05\x06") {
        throw ZipRefusal{ZipRefusal::Reason::NoGpx, {}, {}};
    }
    Archive archive(bytes);
    unzFile zip = archive.get();
    unz_global_info64 global{};
    archive.Check(unzGetGlobalInfo64(zip, &global) == UNZ_OK, {});
    if (global.number_entry == 0) throw ZipRefusal{ZipRefusal::Reason::NoGpx, {}, {}};

    std::vector<Entry> entries;
    for (int status = unzGoToFirstFile(zip); status != UNZ_END_OF_LIST_OF_FILE;
         status = unzGoToNextFile(zip)) {
        archive.Check(status == UNZ_OK, {});
        unz_file_info64 info{};
        Entry entry{CurrentName(archive, info), {}};
        if (!IsGpxName(entry.name)) continue;
        if (info.flag & 1u) throw ZipRefusal{ZipRefusal::Reason::Encrypted, entry.name, {}};
        archive.Check(unzGetFilePos64(zip, &entry.position) == UNZ_OK, {});
        Locate(archive, entry, info);
        entries.push_back(std::move(entry));
    }
    if (entries.empty()) throw ZipRefusal{ZipRefusal::Reason::NoGpx, {}, {}};
    // Entries that share bytes would inflate the same data again and again.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.start < b.start; });
    for (std::size_t i = 1; i < entries.size(); ++i) {
        if (entries[i].start < entries[i - 1].end) {
            throw ZipRefusal{ZipRefusal::Reason::Overlapping, entries[i].name, entries[i - 1].name};
        }
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.name < b.name; });

    std::vector<char> buffer(1 << 16);
    for (Entry& entry : entries) {
        archive.Check(unzGoToFilePos64(zip, &entry.position) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK,
                      entry.name);
        sink.begin(entry.name);
        int got = 0;
        try {
            while ((got = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
                sink.bytes({buffer.data(), static_cast<std::size_t>(got)});
            }
        } catch (const XmlRefusal&) {
            // Text that the reader refused may be a damaged entry's: the
            // archive's checksum tells which to report. (Anything else the
            // sink throws ends the reading at once.)
            while ((got = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
            }
            archive.Check(unzCloseCurrentFile(zip) == UNZ_OK && got >= 0, entry.name);
            throw;
        }
        // A read error, or a checksum that does not match (told at closing).
        archive.Check(unzCloseCurrentFile(zip) == UNZ_OK && got >= 0, entry.name);
        sink.end();
    }
}

}  // namespace velkor
