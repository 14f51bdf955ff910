#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velkor {

// The field texts of one record line, numbered from 0. A field is a view of
// the line itself, or of the object's own buffer when doubled quotes had to
// be undone; so the line must outlive the fields. Both buffers are reused
// when the same object splits the next line, so a run allocates only while
// its lines keep getting longer.
class RecordFields {
public:
    std::size_t Count() const { return spans_.size(); }

    // Throws ConversionError "Der Index der Liste überschreitet das Maximum (i)"
    // for an index outside 0 .. Count()-1.
    std::string_view Field(long long index) const;
    // Field(index) for 0 <= index < Count(), unchecked.
    std::string_view At(std::size_t index) const { return spans_[index]; }
    // The fields as an array of Count() views.
    const std::string_view* Spans() const { return spans_.data(); }
    // Field's message for an index beyond the fields.
    static std::string IndexFailureMessage(long long index);
    // Where the fields were split by SplitPlainRecordAt: the line's start,
    // from which kPlainRecordWindow bytes may be read. Null otherwise.
    const char* Window() const { return window_; }

private:
    friend void SplitRecordLine(std::string_view line, RecordFields& fields, std::size_t limit);
    friend std::ptrdiff_t SplitPlainRecordAt(const char* text, RecordFields& fields, std::size_t limit);
    std::string unquoted_;  // fields with doubled quotes, undone
    std::vector<std::string_view> spans_;
    const char* window_ = nullptr;
};

// Splits a line at commas and blanks (bytes 0x01..0x20) outside double quotes.
// Never fails. A NUL byte ends the line. The fields view line.
void SplitRecordLine(std::string_view line, RecordFields& fields);
// The same, but stops after the first limit fields: for a caller that reads
// no field beyond them, the fields it reads are the same.
void SplitRecordLine(std::string_view line, RecordFields& fields, std::size_t limit);
RecordFields SplitRecordLine(std::string_view line);

// How many bytes from text on SplitPlainRecordAt may read.
constexpr std::size_t kPlainRecordWindow = 128;
// The line at text, which ends at its first CR, LF or NUL, split as
// SplitRecordLine(line, fields, limit) splits it, where the line is plain: it
// ends within the window, is not empty, and outside double quotes holds no
// byte up to 0x20, while each quoted part is a whole field (its quotes right
// after the line's start or a comma and right before a comma or the line's
// end). Returns the line's length, or -1 (fields unspecified) for any other
// line. Most lines of an export are plain, and splitting them by bit masks
// of the whole window saves a loop per field.
std::ptrdiff_t SplitPlainRecordAt(const char* text, RecordFields& fields, std::size_t limit);

}  // namespace velkor
