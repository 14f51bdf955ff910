#include "record_fields.h"

#include "conversion_error.h"

namespace velkor {

namespace {

bool IsBlank(unsigned char c) { return c >= 0x01 && c <= 0x20; }

} // namespace

std::string_view RecordFields::Field(long long index) const {
    if (index < 0 || static_cast<unsigned long long>(index) >= spans_.size()) {
        throw ConversionError("Der Index der Liste \xFC" "berschreitet das Maximum (" +
                              std::to_string(index) + ")");
    }
    const auto& [offset, length] = spans_[static_cast<std::size_t>(index)];
    return std::string_view(text_).substr(offset, length);
}

void SplitRecordLine(std::string_view line, RecordFields& fields) {
    if (const auto nul = line.find('\0'); nul != std::string_view::npos) {
        line = line.substr(0, nul);
    }
    fields.text_.clear();
    fields.spans_.clear();
    std::string& text = fields.text_;

    const std::size_t end = line.size();
    std::size_t pos = 0;
    auto skipBlanks = [&] {
        while (pos < end && IsBlank(static_cast<unsigned char>(line[pos]))) ++pos;
    };

    skipBlanks();
    while (pos < end) {
        const std::size_t start = text.size();
        if (line[pos] == '"') {
            ++pos;
            while (pos < end) {
                const std::size_t quote = line.find('"', pos);
                if (quote == std::string_view::npos) {
                    // Never closed: the field takes the rest of the line.
                    text.append(line.substr(pos));
                    pos = end;
                    break;
                }
                text.append(line.substr(pos, quote - pos));
                pos = quote + 1;
                if (pos < end && line[pos] == '"') {
                    text.push_back('"');
                    ++pos;
                } else {
                    break;
                }
            }
        } else {
            const std::size_t first = pos;
            while (pos < end && line[pos] != ',' && !IsBlank(static_cast<unsigned char>(line[pos]))) {
                ++pos;
            }
            text.append(line.substr(first, pos - first));
        }
        fields.spans_.emplace_back(start, text.size() - start);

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

} // namespace velkor
