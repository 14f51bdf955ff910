#pragma once
// Zip archives made in the tests, stored (not deflated), with the faults a
// hostile archive may hold: entries that share bytes, a local header that
// names another file, the end record alone.

#include <zlib.h>

#include <cstdint>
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
};

inline void Put16(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}
inline void Put32(std::string& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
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
        Put16(out, 20), Put16(out, 0), Put16(out, 0), Put16(out, 0), Put16(out, 0);
        Put32(out, crcOf(entry.data));
        Put32(out, static_cast<std::uint32_t>(entry.data.size()));
        Put32(out, static_cast<std::uint32_t>(entry.data.size()));
        Put16(out, static_cast<std::uint32_t>(local.size())), Put16(out, 0);
        out += local;
        out += entry.data;
    }
    const auto central = [&](const Entry& entry, std::uint32_t offset, const std::string& name) {
        directory += std::string("PK\x01\x02", 4);
        Put16(directory, 20), Put16(directory, 20), Put16(directory, 0), Put16(directory, 0);
        Put16(directory, 0), Put16(directory, 0);
        Put32(directory, crcOf(entry.data));
        Put32(directory, static_cast<std::uint32_t>(entry.data.size()));
        Put32(directory, static_cast<std::uint32_t>(entry.data.size()));
        Put16(directory, static_cast<std::uint32_t>(name.size()));
        Put16(directory, 0), Put16(directory, 0), Put16(directory, 0), Put16(directory, 0);
        Put32(directory, 0);
        Put32(directory, offset);
        directory += name;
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
