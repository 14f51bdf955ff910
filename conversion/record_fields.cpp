#include "conversion/record_fields.h"

#include "conversion/byte_masks.h"
#include "conversion/byte_scan.h"
#include "conversion/conversion_error.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace velkor {

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) - 1u < 0x20u; }

}  // namespace

std::string RecordFields::IndexFailureMessage(long long index) {
    return "Der Index der Liste \xFC"
           "berschreitet das Maximum (" +
           std::to_string(index) + ")";
}

std::string_view RecordFields::Field(long long index) const {
    if (index < 0 || static_cast<unsigned long long>(index) >= spans_.size()) {
        throw ConversionError(IndexFailureMessage(index));
    }
    return spans_[static_cast<std::size_t>(index)];
}

void SplitRecordLine(std::string_view line, RecordFields& fields) { SplitRecordLine(line, fields, SIZE_MAX); }

void SplitRecordLine(std::string_view line, RecordFields& fields, std::size_t limit) {
    fields.spans_.clear();
    fields.window_ = nullptr;
    std::string& unquoted = fields.unquoted_;
    unquoted.clear();

    // One pass over the bytes; a NUL met anywhere moves the end to it.
    const char* p = line.data();
    const char* end = p + line.size();
    const auto view = [](const char* from, const char* to) {
        return std::string_view(from, static_cast<std::size_t>(to - from));
    };
    const auto skipBlanks = [&] {
        while (p < end && IsBlank(*p)) ++p;
        if (p < end && *p == '\0') end = p;
    };

    skipBlanks();
    while (p < end && fields.spans_.size() < limit) {
        if (*p == '"') {
            ++p;
            const char* quote = byte_scan::FindQuoteOrNul(p, end);
            if (quote < end && *quote == '\0') end = quote;
            if (quote == end || quote + 1 == end || quote[1] != '"') {
                // The common case: no doubled quote, the field is a view of the line.
                fields.spans_.push_back(view(p, quote));
                p = quote == end ? end : quote + 1;
            } else {
                // Undone quotes never make a field longer, so views of this
                // buffer stay valid while it fills.
                if (unquoted.empty()) unquoted.reserve(line.size());
                const std::size_t start = unquoted.size();
                while (p < end) {
                    const char* next = byte_scan::FindQuoteOrNul(p, end);
                    unquoted.append(p, next);
                    if (next == end || *next == '\0') {
                        // Never closed: the field takes the rest of the line.
                        end = next;
                        p = end;
                        break;
                    }
                    p = next + 1;
                    if (p < end && *p == '"') {
                        unquoted.push_back('"');
                        ++p;
                    } else {
                        break;
                    }
                }
                fields.spans_.push_back(std::string_view(unquoted).substr(start));
            }
        } else {
            const char* first = p;
            p = byte_scan::FindFieldEnd(p, end);
            fields.spans_.push_back(view(first, p));
        }

        skipBlanks();
        if (p < end && *p == ',') {
            ++p;
            skipBlanks();
        }
    }
}

std::ptrdiff_t SplitPlainRecordAt(const char* text, RecordFields& fields, std::size_t limit) {
    using namespace byte_masks;
    static_assert(kPlainRecordWindow == 128, "two blocks of masks");
    BlockMasks blocks[2] = {MasksOf(text), {}};
    std::size_t length;
    if (blocks[0].lineEnd != 0) {
        length = static_cast<std::size_t>(std::countr_zero(blocks[0].lineEnd));
    } else {
        blocks[1] = MasksOf(text + 64);
        if (blocks[1].lineEnd == 0) return -1;
        length = 64 + static_cast<std::size_t>(std::countr_zero(blocks[1].lineEnd));
    }
    if (length == 0) return -1;

    // The commas outside quotes, block by block; the checks carry across.
    std::uint64_t commas[2] = {0, 0};
    std::uint64_t insideBefore = 0;  // all ones while a quote is open at the block's start
    std::uint64_t afterComma = 1;    // the line's start counts as just after a comma
    std::uint64_t closedBefore = 0;  // a quote closed at the previous block's last byte
    const std::size_t count = (length + 63) / 64;
    for (std::size_t b = 0; b < count; ++b) {
        const std::size_t bytes = std::min<std::size_t>(length - 64 * b, 64);
        const std::uint64_t own = bytes == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bytes) - 1;
        const std::uint64_t endBit = bytes == 64 ? 0 : std::uint64_t{1} << bytes;
        const BlockMasks& m = blocks[b];
        const std::uint64_t quotes = m.quote & own;
        const std::uint64_t inside = PrefixParity(quotes) ^ insideBefore;
        // A blank outside quotes, or a quote still open at the line's end.
        if ((m.blank & own & ~inside) != 0) return -1;
        if (b + 1 == count && (inside >> (bytes - 1) & 1) != 0) return -1;
        const std::uint64_t comma = m.comma & own & ~inside;
        const std::uint64_t opening = quotes & inside, closing = quotes & ~inside;
        if ((opening & ~((comma << 1) | afterComma)) != 0) return -1;
        if ((((closing << 1) | closedBefore) & ~(comma | endBit)) != 0) return -1;
        commas[b] = comma;
        insideBefore = inside >> 63 != 0 ? ~std::uint64_t{0} : 0;
        afterComma = comma >> 63;
        closedBefore = closing >> 63;
    }
    fields.spans_.clear();
    fields.window_ = text;
    std::size_t start = 0;
    const auto add = [&](std::size_t end) {
        const char* field = text + start;
        std::size_t size = end - start;
        if (size != 0 && *field == '"') {  // a whole quoted field: its quotes dropped
            ++field;
            size -= 2;
        }
        fields.spans_.emplace_back(field, size);
        start = end + 1;
    };
    for (std::size_t b = 0; b < count; ++b) {
        for (std::uint64_t m = commas[b]; m != 0 && fields.spans_.size() < limit; m &= m - 1) {
            add(64 * b + static_cast<std::size_t>(std::countr_zero(m)));
        }
    }
    // The last field; a comma at the line's end opens none.
    if (start < length && fields.spans_.size() < limit) add(length);
    return static_cast<std::ptrdiff_t>(length);
}

RecordFields SplitRecordLine(std::string_view line) {
    RecordFields fields;
    SplitRecordLine(line, fields);
    return fields;
}

}  // namespace velkor
