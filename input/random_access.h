#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace velkor {

// Bytes that can be read anywhere: a file given by name (read with seeks),
// or bytes in memory.
class RandomAccessBytes {
public:
    virtual ~RandomAccessBytes() = default;
    virtual std::uint64_t Size() const = 0;
    // Up to size bytes from offset into buffer; fewer only at the end.
    // Throws where the bytes cannot be read.
    virtual std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) const = 0;
};

// Bytes gathered as they come, to be read anywhere once all have come: an
// archive that comes as a stream.
class Spool : public RandomAccessBytes {
public:
    // Throws where the bytes cannot be kept.
    virtual void Append(std::string_view bytes) = 0;
};

class MemoryBytes : public RandomAccessBytes {
public:
    explicit MemoryBytes(std::string_view bytes) : bytes_(bytes) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) const override {
        if (offset >= bytes_.size()) return 0;
        const std::size_t count = std::min<std::uint64_t>(size, bytes_.size() - offset);
        std::memcpy(buffer, bytes_.data() + offset, count);
        return count;
    }

private:
    std::string_view bytes_;
};

}  // namespace velkor
