#include "conversion/record_fields.h"

#include "conversion/byte_scan.h"
#include "conversion/conversion_error.h"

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

RecordFields SplitRecordLine(std::string_view line) {
    RecordFields fields;
    SplitRecordLine(line, fields);
    return fields;
}

}  // namespace velkor
