#include "conversion/record_fields.h"

#include "conversion/conversion_error.h"

#include <cstdint>

namespace velkor {

namespace {

bool IsBlank(unsigned char c) { return c >= 0x01 && c <= 0x20; }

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
    if (const auto nul = line.find('\0'); nul != std::string_view::npos) {
        line = line.substr(0, nul);
    }
    fields.spans_.clear();
    std::string& unquoted = fields.unquoted_;
    unquoted.clear();
    // Undone quotes never make a field longer, so views of this buffer stay
    // valid while it fills.
    unquoted.reserve(line.size());

    const std::size_t end = line.size();
    std::size_t pos = 0;
    auto skipBlanks = [&] {
        while (pos < end && IsBlank(static_cast<unsigned char>(line[pos]))) ++pos;
    };

    skipBlanks();
    while (pos < end && fields.spans_.size() < limit) {
        if (line[pos] == '"') {
            ++pos;
            const std::size_t quote = line.find('"', pos);
            if (quote == std::string_view::npos || quote + 1 >= end || line[quote + 1] != '"') {
                // The common case: no doubled quote, the field is a view of the line.
                const std::size_t stop = quote == std::string_view::npos ? end : quote;
                fields.spans_.push_back(line.substr(pos, stop - pos));
                pos = quote == std::string_view::npos ? end : quote + 1;
            } else {
                const std::size_t start = unquoted.size();
                while (pos < end) {
                    const std::size_t next = line.find('"', pos);
                    if (next == std::string_view::npos) {
                        // Never closed: the field takes the rest of the line.
                        unquoted.append(line.substr(pos));
                        pos = end;
                        break;
                    }
                    unquoted.append(line.substr(pos, next - pos));
                    pos = next + 1;
                    if (pos < end && line[pos] == '"') {
                        unquoted.push_back('"');
                        ++pos;
                    } else {
                        break;
                    }
                }
                fields.spans_.push_back(std::string_view(unquoted).substr(start));
            }
        } else {
            const std::size_t first = pos;
            while (pos < end && line[pos] != ',' && !IsBlank(static_cast<unsigned char>(line[pos]))) {
                ++pos;
            }
            fields.spans_.push_back(line.substr(first, pos - first));
        }

        skipBlanks();
        if (pos < end && line[pos] == ',') {
            ++pos;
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
