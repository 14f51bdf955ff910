/*
 * Packs failed records into byte blocks and unpacks single ones on request. Adding a record
 * encodes it into a scratch string as a difference from the record before, then appends that
 * string to the last block or a new one. Since a record means nothing without its predecessor, a
 * mark saved at regular intervals holds the state needed to start decoding there. Reading goes to
 * the nearest mark at or before the index and replays the records from it, so writer and reader
 * must agree on the order and meaning of every number.
 */
#include "conversion/failure_list.h"

#include <algorithm>

#include "conversion/numeric_text.h"

namespace velkor {

namespace {

constexpr std::size_t kBlockBytes = std::size_t{1} << 16;
constexpr std::size_t kMarkEvery = 64;
// Messages kept once at most; any more (no run makes so many) are kept whole.
constexpr std::size_t kMostMessages = 4096;

// What a reason is: the field text of a number that is none, a message
// kept whole, or (from kNamed on) the message of that number.
enum Form : std::uint64_t { kNotADecimal = 0, kWhole = 1, kNamed = 2 };

// Seven bits to a byte, lowest first, with the top bit set on all bytes but the last: 300 becomes
// AC 02, and anything below 128 takes one byte.
void PutNumber(std::string& out, std::uint64_t number) {
    for (; number >= 0x80; number >>= 7) out += static_cast<char>(0x80 | (number & 0x7F));
    out += static_cast<char>(number);
}

// Leaves offset just past the number, ready for the next read. There is no bounds test, so offset
// must stand where PutNumber began.
std::uint64_t NumberAt(const std::string& block, std::size_t& offset) {
    std::uint64_t number = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(block[offset++]);
        number |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if (byte < 0x80) return number;
    }
}

// The text a message of a field that is no number quotes, where it is one.
bool QuotedNumberText(std::string_view message, std::string_view& text) {
    static const std::string empty = DecimalFailureMessage("");
    if (message.size() < empty.size() || message.front() != empty.front() ||
        !message.ends_with(std::string_view(empty).substr(1)))
        return false;
    // The message for an empty text serves as the template: one byte, the text, then the rest.
    // With a template of 20 bytes, a message of 23 quotes the 3 bytes from position 1. The view
    // points into message.
    text = message.substr(1, message.size() - empty.size());
    return true;
}

}  // namespace

void FailureList::Add(std::string_view entry, std::size_t line, std::string_view message) {
    std::uint32_t entryNumber = lastEntry_;
    if (entry != entries_[lastEntry_]) {
        const auto [at, added] =
            entryNumbers_.try_emplace(std::string(entry), static_cast<std::uint32_t>(entries_.size()));
        // The number handed out is the size before this append, so it is also the index in
        // entries_. A file seen earlier keeps its first number.
        if (added) entries_.emplace_back(entry);
        entryNumber = at->second;
    }
    // The line's distance from the one before, in either direction (a later
    // file of an archive starts again), and whether the file changed.
    const std::uint64_t step =
        line >= lastLine_ ? std::uint64_t{line - lastLine_} << 1 : (std::uint64_t{lastLine_ - line} << 1) - 1;
    record_.clear();
    PutNumber(record_, step << 1 | (entryNumber != lastEntry_ ? 1u : 0u));
    if (entryNumber != lastEntry_) PutNumber(record_, entryNumber);
    std::string_view text;
    if (QuotedNumberText(message, text)) {
        PutNumber(record_, kNotADecimal);
        PutNumber(record_, text.size());
        record_.append(text);
    } else {
        // Most often the reason of the record before.
        if (lastMessage_ >= messages_.size() || messages_[lastMessage_] != message) {
            auto found = messageNumbers_.find(std::string(message));
            if (found == messageNumbers_.end() && messages_.size() < kMostMessages) {
                found = messageNumbers_.emplace(message, static_cast<std::uint32_t>(messages_.size())).first;
                messages_.emplace_back(message);
            }
            lastMessage_ = found != messageNumbers_.end() ? found->second : messages_.size();
        }
        if (lastMessage_ < messages_.size()) {
            PutNumber(record_, kNamed + lastMessage_);
        } else {
            PutNumber(record_, kWhole);
            PutNumber(record_, message.size());
            record_.append(message);
        }
    }
    const std::size_t lineBefore = lastLine_;
    const std::uint32_t entryBefore = lastEntry_;
    Put();
    // Taken before count_ grows, so records 0, 64, 128 and so on get a mark. It must follow Put,
    // which may open a new block.
    if (count_ % kMarkEvery == 0) {
        const std::string& block = blocks_.back();
        marks_.push_back({static_cast<std::uint32_t>(blocks_.size() - 1), entryBefore,
                          block.size() - record_.size(), lineBefore});
    }
    lastLine_ = line;
    lastEntry_ = entryNumber;
    ++count_;
}

void FailureList::Put() {
    if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < record_.size()) {
        // The block is closed: a tail worth having goes back to the system.
        if (!blocks_.empty() &&
            blocks_.back().capacity() - blocks_.back().size() > blocks_.back().capacity() / 16)
            blocks_.back().shrink_to_fit();
        // A record is never split across blocks, as At decodes each from a single one; a record
        // larger than the usual block gets a block of its own size.
        blocks_.emplace_back().reserve(std::max(kBlockBytes, record_.size()));
    }
    blocks_.back().append(record_);
}

// The index must be below Size(). For 130 it starts at mark 2, which is record 128, and decodes
// three records.
FailedRecord FailureList::At(std::size_t index) const {
    const Mark& mark = marks_[index / kMarkEvery];
    std::size_t block = mark.block, offset = mark.offset, line = mark.lineBefore;
    std::uint32_t entry = mark.entryBefore;
    for (std::size_t at = index - index % kMarkEvery;; ++at) {
        if (offset == blocks_[block].size()) ++block, offset = 0;
        const std::string& bytes = blocks_[block];
        const std::uint64_t code = NumberAt(bytes, offset);
        const std::uint64_t step = code >> 1;
        // Undoes the step of Add: 6 moves 3 lines on, 7 moves (7 + 1) / 2 = 4 lines back.
        line = step % 2 == 0 ? line + static_cast<std::size_t>(step >> 1)
                             : line - static_cast<std::size_t>((step + 1) >> 1);
        if (code & 1) entry = static_cast<std::uint32_t>(NumberAt(bytes, offset));
        const std::uint64_t form = NumberAt(bytes, offset);
        std::string_view text;
        if (form < kNamed) {
            // Read for skipped records too, since the size is the only way to find where the next
            // one starts.
            const auto size = static_cast<std::size_t>(NumberAt(bytes, offset));
            text = std::string_view(bytes).substr(offset, size);
            offset += size;
        }
        if (at == index) {
            FailedRecord record{entries_[entry], line, {}};
            if (form == kNotADecimal) {
                record.message = DecimalFailureMessage(text);
            } else if (form == kWhole) {
                record.message = text;
            } else {
                record.message = messages_[form - kNamed];
            }
            return record;
        }
    }
}

// A fresh list also brings back the empty file name as number 0, which Add reads before anything
// has been added.
void FailureList::Clear() { *this = FailureList(); }

std::size_t FailureList::MemoryBytes() const {
    std::size_t bytes = blocks_.capacity() * sizeof(std::string) + marks_.capacity() * sizeof(Mark);
    for (const std::string& block : blocks_) bytes += block.capacity();
    for (const std::string& text : entries_) bytes += text.capacity() + 64;  // and its map node
    for (const std::string& text : messages_) bytes += text.capacity() + 64;
    return bytes;
}

}  // namespace velkor
