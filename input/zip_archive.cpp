#include "input/zip_archive.h"

#include <unzip.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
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
    // A seek back comes as an offset that wraps around (minizip moves back
    // over an entry's extra field so), as a file's seek takes it.
    const ZPOS64_T target = base + offset;
    if (target > size) return -1;
    source.position = target;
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
    ZPOS64_T start = 0, end = 0;  // its local header and data, as bytes of the archive
    ZPOS64_T data = 0;            // where its data starts
    ZPOS64_T size = 0;            // inflated
    uLong crc = 0, method = 0;
};

constexpr ZPOS64_T kNoSize = 0xFFFFFFFF;

std::uint64_t Number(std::string_view littleEndian) {
    std::uint64_t value = 0;
    for (std::size_t i = littleEndian.size(); i-- > 0;) {
        value = value << 8 | static_cast<unsigned char>(littleEndian[i]);
    }
    return value;
}

// The sizes that a zip64 extra field holds for the directory's sizes that
// say 0xFFFFFFFF, and the local header's offset where it holds one:
// minizip 1.1 takes them only where unsigned long has 32 bits. The field
// holds them in this order, each only where it stands for the directory's
// value.
std::optional<ZPOS64_T> TakeZip64(std::string_view extra, unz_file_info64& info) {
    while (extra.size() >= 4) {
        const auto id = Number(extra.substr(0, 2));
        const auto size = static_cast<std::size_t>(Number(extra.substr(2, 2)));
        std::string_view field = extra.substr(4, std::min(size, extra.size() - 4));
        extra.remove_prefix(4 + field.size());
        if (id != 0x0001) continue;
        for (ZPOS64_T* value : {&info.uncompressed_size, &info.compressed_size}) {
            if (*value != kNoSize) continue;
            if (field.size() < 8) return std::nullopt;
            *value = Number(field.substr(0, 8));
            field.remove_prefix(8);
        }
        if (field.size() < 8) return std::nullopt;
        return Number(field.substr(0, 8));
    }
    return std::nullopt;
}

// The current entry's name, whatever its length, its sizes as zip64 tells
// them, and where zip64 places its local header.
std::string CurrentName(Archive& archive, unz_file_info64& info, std::optional<ZPOS64_T>& zip64Start) {
    archive.Check(unzGetCurrentFileInfo64(archive.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK,
                  {});
    std::string name(info.size_filename + 1, '\0');
    std::string extra(info.size_file_extra, '\0');
    archive.Check(
        unzGetCurrentFileInfo64(archive.get(), &info, name.data(), static_cast<uLong>(name.size()),
                                extra.data(), static_cast<uLong>(extra.size()), nullptr, 0) == UNZ_OK,
        {});
    name.resize(info.size_filename);
    zip64Start = TakeZip64(extra, info);
    return name;
}

// Where the data of a local header placed by zip64 starts, the header
// checked as minizip checks one where it finds it: its signature, method,
// name's length, and checksum and sizes unless a data descriptor follows.
ZPOS64_T DataAfterZip64Header(Archive& archive, ZPOS64_T start, const Entry& entry,
                              const unz_file_info64& info) {
    const std::string head = archive.BytesAt(start, kLocalHeaderSize);
    const auto field = [&](std::size_t at, std::size_t size) { return Number(head.substr(at, size)); };
    const bool described = field(6, 2) & 8u;
    const auto sizeAgrees = [&](std::size_t at, ZPOS64_T size) {
        return described || field(at, 4) == kNoSize || field(at, 4) == size;
    };
    archive.Check(head.size() == kLocalHeaderSize && head.starts_with("PK\x03\x04") &&
                      field(8, 2) == info.compression_method && (described || field(14, 4) == info.crc) &&
                      sizeAgrees(18, info.compressed_size) && sizeAgrees(22, info.uncompressed_size) &&
                      field(26, 2) == entry.name.size(),
                  entry.name);
    return start + kLocalHeaderSize + field(26, 2) + field(28, 2);
}

// Where the current entry lies, checked against its local header: minizip
// compares the header's sizes and method with the directory's, not its name.
// Where minizip finds no header and zip64 places one, it is read there
// (minizip 1.1 misses that place where unsigned long has 64 bits).
void Locate(Archive& archive, Entry& entry, const unz_file_info64& info, std::optional<ZPOS64_T> zip64Start) {
    unzFile zip = archive.get();
    ZPOS64_T data = 0;
    int extra = 0;
    if (unzOpenCurrentFile(zip) == UNZ_OK) {
        data = unzGetCurrentFileZStreamPos64(zip);
        extra = unzGetLocalExtrafield(zip, nullptr, 0);
        unzCloseCurrentFile(zip);
    } else {
        archive.Check(zip64Start.has_value(), entry.name);
        data = DataAfterZip64Header(archive, *zip64Start, entry, info);
        extra = static_cast<int>(data - *zip64Start - kLocalHeaderSize - entry.name.size());
    }
    const ZPOS64_T nameAt = data - static_cast<ZPOS64_T>(std::max(extra, 0)) - entry.name.size();
    archive.Check(extra >= 0 && data >= kLocalHeaderSize + entry.name.size() + static_cast<ZPOS64_T>(extra),
                  entry.name);
    if (archive.BytesAt(nameAt, entry.name.size()) != entry.name) {
        throw ZipRefusal{ZipRefusal::Reason::NameMismatch, entry.name, {}};
    }
    entry.start = nameAt - kLocalHeaderSize;
    entry.data = data;
    entry.end = data + info.compressed_size;
    entry.size = info.uncompressed_size;
    entry.crc = info.crc;
    entry.method = info.compression_method;
    if (entry.end < data) throw ZipRefusal{ZipRefusal::Reason::Damaged, entry.name, {}};
}

// An entry's data inflated piece by piece, checked against the directory's
// size and checksum (as 64-bit values; minizip's own reading stops at 4 GiB
// where it missed them). Stored or deflated data only. The data is given
// in pieces of kChunk bytes, in order, as the inflation asks for them.
class Inflation {
public:
    static constexpr std::size_t kChunk = 1 << 16;
    static constexpr std::size_t kPiece = 1 << 16;  // inflated at most at once

    explicit Inflation(const Entry& entry) : entry_(entry) {
        if (entry.method != 0 && entry.method != Z_DEFLATED) Damaged();
        if (entry.method == Z_DEFLATED && inflateInit2(&stream_, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
    }
    ~Inflation() {
        if (entry_.method == Z_DEFLATED) inflateEnd(&stream_);
    }
    Inflation(const Inflation&) = delete;
    Inflation& operator=(const Inflation&) = delete;

    const Entry& entry() const { return entry_; }
    bool Ended() const { return ended_; }
    // The next chunk is wanted before the next step.
    bool WantsChunk() const { return !ended_ && stream_.avail_in == 0 && read_ < DataSize(); }
    // The size of chunk number i of the data.
    std::size_t ChunkSize(std::uint64_t i) const {
        return static_cast<std::size_t>(
            std::min<ZPOS64_T>(kChunk, DataSize() - std::min<ZPOS64_T>(DataSize(), i * kChunk)));
    }
    // The next chunk, got of the bytes wanted; held by the caller until the next.
    void Give(const char* chunk, std::size_t got) {
        if (got != ChunkSize(read_ / kChunk)) Damaged();
        read_ += got;
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk));
        stream_.avail_in = static_cast<uInt>(got);
    }
    // The next inflated bytes, into out (kPiece bytes) where they are inflated,
    // else (stored data) in the chunk given; empty at times. At the end the
    // data has been checked.
    std::string_view Step(char* out) {
        std::size_t got = 0;
        if (entry_.method == 0) {
            got = stream_.avail_in;
            out = reinterpret_cast<char*>(stream_.next_in);
            stream_.avail_in = 0;
            ended_ = read_ == DataSize();
        } else {
            stream_.next_out = reinterpret_cast<Bytef*>(out);
            stream_.avail_out = static_cast<uInt>(kPiece);
            const int status = inflate(&stream_, Z_NO_FLUSH);
            got = kPiece - stream_.avail_out;
            ended_ = status == Z_STREAM_END;
            if (status != Z_STREAM_END && status != Z_OK && status != Z_BUF_ERROR) Damaged();
            // The data ends before the stream.
            if (!ended_ && got == 0 && stream_.avail_in == 0 && read_ == DataSize()) Damaged();
        }
        inflated_ += got;
        if (inflated_ > entry_.size) Damaged();
        crc_ = crc32(crc_, reinterpret_cast<const Bytef*>(out), static_cast<uInt>(got));
        if (ended_ && (inflated_ != entry_.size || crc_ != entry_.crc)) Damaged();
        return {out, got};
    }

private:
    [[noreturn]] void Damaged() const { throw ZipRefusal{ZipRefusal::Reason::Damaged, entry_.name, {}}; }
    ZPOS64_T DataSize() const { return entry_.end - entry_.data; }

    const Entry& entry_;
    z_stream stream_{};
    ZPOS64_T read_ = 0, inflated_ = 0;
    uLong crc_ = crc32(0, nullptr, 0);
    bool ended_ = false;
};

// An entry's inflated pieces in order, each valid until the next is asked
// for. Where asked, and the entry is deflated, the next pieces are inflated
// on another thread while the present one is used: this thread reads the
// data ahead (so that the reading counts here as any other) and the other
// inflates it, each ahead by a few pieces at most. A failure of either
// comes where it would come inflating here.
class InflatedPieces {
public:
    InflatedPieces(const RandomAccessBytes& bytes, const Entry& entry, bool ahead)
        : bytes_(bytes), inflation_(entry) {
#ifndef __EMSCRIPTEN__
        if (ahead && entry.method == Z_DEFLATED) {
            for (auto& chunk : chunks_) chunk.bytes.resize(Inflation::kChunk);
            for (auto& piece : pieces_) piece.bytes.resize(Inflation::kPiece);
            try {
                thread_ = std::thread([this] { Inflate(); });
                return;
            } catch (const std::system_error&) {
                // No thread to spare: inflated here.
            }
        }
#else
        (void)ahead;
#endif
        here_.resize(Inflation::kPiece + Inflation::kChunk);
    }
    ~InflatedPieces() {
        if (!thread_.joinable()) return;
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    InflatedPieces(const InflatedPieces&) = delete;
    InflatedPieces& operator=(const InflatedPieces&) = delete;

    // The next bytes; false at the end, where the data has been checked.
    bool Next(std::string_view& bytes) {
        if (!thread_.joinable()) {
            while (!inflation_.Ended()) {
                if (inflation_.WantsChunk()) {
                    char* chunk = here_.data() + Inflation::kPiece;
                    const std::uint64_t number = chunksRead_++;
                    inflation_.Give(chunk,
                                    bytes_.ReadAt(ChunkStart(number), chunk, inflation_.ChunkSize(number)));
                }
                bytes = inflation_.Step(here_.data());
                if (!bytes.empty()) return true;
            }
            return false;
        }
        std::unique_lock lock(mutex_);
        if (holding_) {
            // The piece given last is free again; the inflating thread,
            // where it waits for room, goes on once half the pieces are.
            holding_ = false;
            ++piecesTaken_;
            if (inflaterWaits_ && piecesMade_ - piecesTaken_ <= kPieces / 2) changed_.notify_all();
        }
        for (;;) {
            ReadAhead(lock);
            if (piecesMade_ > piecesTaken_) {
                const Piece& piece = pieces_[piecesTaken_ % kPieces];
                bytes = {piece.bytes.data(), piece.size};
                holding_ = true;
                return true;
            }
            if (failure_) std::rethrow_exception(failure_);
            if (ended_) return false;
            readerWaits_ = true;
            changed_.wait(lock);
            readerWaits_ = false;
        }
    }

private:
    static constexpr std::size_t kChunks = 4, kPieces = 8;
    struct Chunk {
        std::vector<char> bytes;
        std::size_t size = 0;
        std::exception_ptr failure;  // reading it threw
    };
    struct Piece {
        std::vector<char> bytes;
        std::size_t size = 0;
    };

    std::uint64_t ChunkStart(std::uint64_t number) const {
        return inflation_.entry().data + number * Inflation::kChunk;
    }
    std::uint64_t ChunkCount() const {
        const ZPOS64_T size = inflation_.entry().end - inflation_.entry().data;
        return (size + Inflation::kChunk - 1) / Inflation::kChunk;
    }

    // Reads the data's next chunks while there is room for them.
    void ReadAhead(std::unique_lock<std::mutex>& lock) {
        while (chunksRead_ < ChunkCount() && chunksRead_ - chunksFreed_ < kChunks && !ended_ && !failure_) {
            Chunk& chunk = chunks_[chunksRead_ % kChunks];
            const std::uint64_t number = chunksRead_;
            lock.unlock();
            chunk.failure = nullptr;
            try {
                chunk.size =
                    bytes_.ReadAt(ChunkStart(number), chunk.bytes.data(), inflation_.ChunkSize(number));
            } catch (...) {
                chunk.failure = std::current_exception();
            }
            lock.lock();
            ++chunksRead_;
            if (inflaterWaits_) changed_.notify_all();
        }
    }

    // On the other thread: waits until ready, as the other thread knows.
    template <typename Ready>
    void Wait(std::unique_lock<std::mutex>& lock, const Ready& ready) {
        if (ready()) return;
        inflaterWaits_ = true;
        changed_.wait(lock, ready);
        inflaterWaits_ = false;
    }

    // On the other thread.
    void Inflate() {
        try {
            std::uint64_t taken = 0;  // chunks given to the inflation
            for (;;) {
                std::unique_lock lock(mutex_);
                if (inflation_.WantsChunk()) {
                    // The chunk given before is used up.
                    chunksFreed_ = taken;
                    if (readerWaits_) changed_.notify_all();
                    Wait(lock, [&] { return stop_ || chunksRead_ > taken; });
                    if (stop_) return;
                    const Chunk& chunk = chunks_[taken % kChunks];
                    ++taken;
                    lock.unlock();
                    if (chunk.failure) std::rethrow_exception(chunk.failure);
                    inflation_.Give(chunk.bytes.data(), chunk.size);
                    lock.lock();
                }
                Wait(lock, [&] { return stop_ || piecesMade_ - piecesTaken_ < kPieces; });
                if (stop_) return;
                Piece& piece = pieces_[piecesMade_ % kPieces];
                lock.unlock();
                piece.size = inflation_.Step(piece.bytes.data()).size();
                lock.lock();
                if (piece.size != 0) ++piecesMade_;
                if (inflation_.Ended()) ended_ = true;
                if (readerWaits_) changed_.notify_all();
                if (ended_) return;
            }
        } catch (...) {
            const std::lock_guard lock(mutex_);
            failure_ = std::current_exception();
            changed_.notify_all();
        }
    }

    const RandomAccessBytes& bytes_;
    Inflation inflation_;
    std::vector<char> here_;  // inflated here: a piece, then a chunk
    std::uint64_t chunksRead_ = 0;

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::array<Chunk, kChunks> chunks_;
    std::array<Piece, kPieces> pieces_;
    std::uint64_t chunksFreed_ = 0, piecesMade_ = 0, piecesTaken_ = 0;
    bool holding_ = false, ended_ = false, stop_ = false;
    // Each thread is woken only where it waits.
    bool readerWaits_ = false, inflaterWaits_ = false;
    std::exception_ptr failure_;
};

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

// Where an archive ends for minizip: at the end of its end record, the last
// one within a record and the longest comment from the file's end, as
// unzip and Python's zipfile take it (so a false record in a comment is
// taken too, and what it points at refused). Cut there, minizip, which
// looks back only 65,535 bytes, finds that record at the end. The file's
// end where no whole record is found: minizip refuses it alike.
std::uint64_t ExtentForMinizip(const RandomAccessBytes& bytes) {
    constexpr std::uint64_t kEndRecord = 22, kLongestComment = 0xFFFF;
    const std::uint64_t size = bytes.Size();
    const std::uint64_t from = size > kEndRecord + kLongestComment ? size - kEndRecord - kLongestComment : 0;
    std::string tail(static_cast<std::size_t>(size - from), '\0');
    tail.resize(bytes.ReadAt(from, tail.data(), tail.size()));
    const std::size_t at = tail.rfind("PK\x05\x06");
    if (at == std::string::npos || at + kEndRecord > tail.size()) return size;
    return from + at + kEndRecord;
}

}  // namespace

// The entry inflated and checked in a spool of whole's; none where it does
// not fit, does not check, or the spool fails (what a reading through the
// sink then meets).
std::unique_ptr<Spool> Spooled(const RandomAccessBytes& bytes, const Entry& entry, const ZipGpxWhole& whole) {
    if (entry.size > whole.limit) return nullptr;
    try {
        std::unique_ptr<Spool> spool = whole.spool();
        InflatedPieces pieces(bytes, entry, true);
        std::string_view piece;
        while (pieces.Next(piece)) {
            if (piece.size() > whole.limit - spool->Size()) return nullptr;
            spool->Append(piece);
        }
        return spool;
    } catch (...) {
        return nullptr;
    }
}

void ReadZipGpx(const RandomAccessBytes& file, const ZipGpxSink& sink, bool inflateAhead,
                const ZipGpxWhole* whole) {
    const Prefix bytes(file, ExtentForMinizip(file));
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
        std::optional<ZPOS64_T> zip64Start;
        Entry entry{CurrentName(archive, info, zip64Start)};
        if (!IsGpxName(entry.name)) continue;
        if (info.flag & 1u) throw ZipRefusal{ZipRefusal::Reason::Encrypted, entry.name, {}};
        Locate(archive, entry, info, zip64Start);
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

    for (const Entry& entry : entries) {
        if (const std::unique_ptr<Spool> spool = whole ? Spooled(bytes, entry, *whole) : nullptr) {
            sink.begin(entry.name);
            if (whole->read(*spool)) continue;
            std::string piece(std::size_t{1} << 20, '\0');
            for (std::uint64_t at = 0; const std::size_t got = spool->ReadAt(at, piece.data(), piece.size());
                 at += got) {
                sink.bytes({piece.data(), got});
            }
            sink.end();
            continue;
        }
        InflatedPieces pieces(bytes, entry, inflateAhead);
        sink.begin(entry.name);
        std::string_view piece;
        try {
            while (pieces.Next(piece)) sink.bytes(piece);
        } catch (const XmlRefusal&) {
            // Text that the reader refused may be a damaged entry's: the
            // archive's checksum tells which to report. (Anything else the
            // sink throws ends the reading at once.)
            while (pieces.Next(piece)) {
            }
            throw;
        }
        sink.end();
    }
}

}  // namespace velkor
