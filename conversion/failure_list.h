#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velkor {

// A record a run could not convert: the archive's file that holds it (its
// name as the pane shows it; empty for a file that is no archive), its line
// there (for GPX the line of its <wpt>) and why (code page bytes).
struct FailedRecord {
    std::string entry;
    std::size_t line = 0;
    std::string message;
};

// The failed records of a run, kept compactly, as a run may fail millions
// (a file of short broken lines fails one record every three bytes): each
// as its line's distance from the one before, its file's number, and the
// reason's kind with its piece of text, in blocks of 64 KiB. A reason with
// a text (the field that is no number) keeps only that text; any other
// reason's message (a missing field, an overflow, a setting) is kept once
// and named by number. The messages are made again when a record is shown.
// So a record of such a file costs about three bytes, and one with a text
// its text and a few bytes more.
class FailureList {
public:
    void Add(std::string_view entry, std::size_t line, std::string_view message);
    std::size_t Size() const { return count_; }
    bool Empty() const { return count_ == 0; }
    // The index-th record, as it was added.
    FailedRecord At(std::size_t index) const;
    void Clear();
    // Bytes held (capacity, not size), for the bound's test.
    std::size_t MemoryBytes() const;

private:
    // Every 64th record's start, and the line and file of the record before it.
    struct Mark {
        std::uint32_t block;
        std::uint32_t entryBefore;
        std::size_t offset;
        std::size_t lineBefore;
    };

    // Puts record_ into the last block, or a new one where it does not fit.
    void Put();

    std::vector<std::string> blocks_;
    std::vector<Mark> marks_;
    std::size_t count_ = 0;
    std::size_t lastLine_ = 0;
    std::uint32_t lastEntry_ = 0;
    // The archive's files (0: none) and the messages kept once.
    std::vector<std::string> entries_{std::string()}, messages_;
    std::unordered_map<std::string, std::uint32_t> entryNumbers_{{std::string(), 0}}, messageNumbers_;
    std::size_t lastMessage_ = 0;  // the number of the last message kept once
    std::string record_;           // the record being written
};

}  // namespace velkor
