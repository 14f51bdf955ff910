#pragma once
// Zip archives made in the tests, stored or deflated, with the faults a
// hostile archive may hold: entries that share bytes, a local header that
// names another file, the end record alone, data cut short; and entries
// in zip64's form.

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velkor::testing_zip {

struct Entry {
    Entry(std::string entryName, std::string entryData, std::string local = {})
        : name(std::move(entryName)), data(std::move(entryData)), localName(std::move(local)) {}
    std::string name;
    std::string data;
    std::string localName;  // the local header's name; empty: the same as name
    // Sizes of 0xFFFFFFFF in both headers, the true ones in zip64 extra
    // fields, as archivers write an entry over 4 GiB; zip64Size, where not
    // 0, is said there instead of the data's size.
    bool zip64 = false;
    std::uint64_t zip64Size = 0;
    // Where set, the directory says 0xFFFFFFFF for the local header's offset
    // and a zip64 extra field the true one moved by this.
    std::optional<std::int64_t> zip64Place;
    // Deflated (else stored), with the last cut bytes of the stream left off.
    bool deflated = false;
    std::size_t cut = 0;
};

inline void Put16(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}
inline void Put32(std::string& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}
inline void Put64(std::string& out, std::uint64_t value) {
    Put32(out, static_cast<std::uint32_t>(value & 0xFFFFFFFF));
    Put32(out, static_cast<std::uint32_t>(value >> 32));
}

// The entry's bytes as the archive holds them.
inline std::string Packed(const Entry& entry) {
    if (!entry.deflated) return entry.data;
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string packed(deflateBound(&stream, static_cast<uLong>(entry.data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(entry.data.data()));
    stream.avail_in = static_cast<uInt>(entry.data.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    deflate(&stream, Z_FINISH);
    packed.resize(stream.total_out - entry.cut);
    deflateEnd(&stream);
    return packed;
}

// The sizes a header says (inflated, then as held), and the zip64 extra
// field that goes with them.
inline void PutSizes(std::string& out, const Entry& entry) {
    Put32(out, entry.zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(Packed(entry).size()));
    Put32(out, entry.zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(entry.data.size()));
}
// offset: the directory's, for the local header's place.
inline std::string Zip64Extra(const Entry& entry, std::optional<std::uint32_t> offset = std::nullopt) {
    const bool place = offset && entry.zip64Place;
    if (!entry.zip64 && !place) return {};
    std::string extra;
    Put16(extra, 0x0001), Put16(extra, (entry.zip64 ? 16 : 0) + (place ? 8 : 0));
    if (entry.zip64) {
        const std::uint64_t size = entry.zip64Size != 0 ? entry.zip64Size : entry.data.size();
        Put64(extra, size), Put64(extra, entry.deflated ? Packed(entry).size() : size);
    }
    if (place) Put64(extra, static_cast<std::uint64_t>(*offset + *entry.zip64Place));
    return extra;
}

// An archive of entries; with sharedCopies, as many more directory entries
// point at the first entry's bytes (the overlapping zip bomb's trick).
inline std::string Archive(const std::vector<Entry>& entries, int sharedCopies = 0,
                           const std::string& comment = {}) {
    std::string out, directory;
    std::vector<std::uint32_t> offsets;
    const auto crcOf = [](const std::string& data) {
        return static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    };
    for (const Entry& entry : entries) {
        const std::string& local = entry.localName.empty() ? entry.name : entry.localName;
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        out += std::string("PK\x03\x04", 4);
        Put16(out, entry.zip64 ? 45 : 20), Put16(out, 0), Put16(out, entry.deflated ? 8 : 0);
        Put16(out, 0), Put16(out, 0);
        Put32(out, crcOf(entry.data));
        PutSizes(out, entry);
        Put16(out, static_cast<std::uint32_t>(local.size()));
        Put16(out, static_cast<std::uint32_t>(Zip64Extra(entry).size()));
        out += local;
        out += Zip64Extra(entry);
        out += Packed(entry);
    }
    const auto central = [&](const Entry& entry, std::uint32_t offset, const std::string& name) {
        directory += std::string("PK\x01\x02", 4);
        Put16(directory, 20), Put16(directory, 20), Put16(directory, 0);
        Put16(directory, entry.deflated ? 8 : 0);
        Put16(directory, 0), Put16(directory, 0);
        Put32(directory, crcOf(entry.data));
        PutSizes(directory, entry);
        Put16(directory, static_cast<std::uint32_t>(name.size()));
        Put16(directory, static_cast<std::uint32_t>(Zip64Extra(entry, offset).size()));
        Put16(directory, 0), Put16(directory, 0), Put16(directory, 0);
        Put32(directory, 0);
        Put32(directory, entry.zip64Place ? 0xFFFFFFFF : offset);
        directory += name;
        directory += Zip64Extra(entry, offset);
    };
    for (std::size_t i = 0; i < entries.size(); ++i) central(entries[i], offsets[i], entries[i].name);
    for (int copy = 0; copy < sharedCopies; ++copy) central(entries[0], offsets[0], entries[0].name);
    const auto count = static_cast<std::uint32_t>(entries.size() + static_cast<std::size_t>(sharedCopies));
    const auto directoryAt = static_cast<std::uint32_t>(out.size());
    out += directory;
    out += std::string("PK\x05\x06", 4);
    Put16(out, 0), Put16(out, 0), Put16(out, count), Put16(out, count);
    Put32(out, static_cast<std::uint32_t>(directory.size()));
    Put32(out, directoryAt);
    Put16(out, static_cast<std::uint32_t>(comment.size()));
    return out + comment;
}

}  // namespace velkor::testing_zip
