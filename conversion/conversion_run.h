#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/coordinate.h"
#include "conversion/numeric_text.h"
#include "conversion/record_fields.h"
#include "conversion/source_kind.h"

namespace velkor {

// The filter controls as they stand: five texts, converted by the run only
// when a record needs them, and ten switches.
struct FilterSettings {
    std::string LonMinText = "-180.0";
    std::string LonMaxText = "180.0";
    std::string LatMinText = "-180.0";
    std::string LatMaxText = "180.0";
    std::string MaxCharsText = "40";
    bool KeepTraditional = true;
    bool KeepMulti = true;
    bool KeepWebcam = true;
    bool KeepEvent = true;
    bool KeepVirtual = true;
    bool KeepUnknown = true;
    bool AddWaypointId = true;
    bool AddCacheType = true;
    bool AddCacheSize = true;
    bool AddText = true;
};

struct RunResult {
    std::vector<std::string> OutputLines;
    std::size_t ErrorCount = 0;
};

// Receives each output line as soon as it is made.
using LineSink = std::function<void(std::string_view line)>;
// Receives each failed record: its line number (from 1) and the failure's message.
using FailureSink = std::function<void(std::size_t lineNumber, std::string_view message)>;

// One conversion run fed line by line, for callers that stream their input.
// Keeps its field list and output buffer across records.
class ConversionRunner {
public:
    ConversionRunner(std::string_view sourceFileName, const FilterSettings& settings, LineSink sink,
                     FailureSink onFailure = {});

    // Converts the next input line; a failing record only counts.
    void Feed(std::string_view line);
    // Converts the line at start as Feed would, where the line is a plain
    // record (see SplitPlainRecordAt) and the kPlainRecordWindow bytes from
    // start lie before end: returns where the line ends (its CR, LF or NUL).
    // Null leaves the line to Feed. The hook for LineReader's Feed.
    const char* FeedPlainAt(const char* start, const char* end);

    std::size_t ErrorCount() const { return errorCount_; }
    // Lines fed so far, records or not.
    std::size_t LinesFed() const { return lineNumber_; }
    SourceKind Kind() const { return kind_; }

private:
    // A bound or length text, converted once on first need. A failure is kept
    // and met again at each later need, so it still strikes only the records
    // that reach its step.
    template <typename Value>
    class LazyNumber {
    public:
        explicit LazyNumber(std::string text) : text_(std::move(text)) {}
        // The value, or null when the text does not convert (see Failure()).
        const Value* Get(bool (*parse)(std::string_view, Value&), std::string (*message)(std::string_view));
        const std::string& Failure() const { return failure_; }

    private:
        std::string text_;
        std::optional<Value> value_;
        std::string failure_;  // never empty once the text failed
    };

    // Why a record failed; its message is made only for the failure sink.
    struct Failure {
        enum class Kind {
            None,
            MissingField,
            NotADecimal,
            NotAnInteger,
            Overflow,
            Setting
        } kind = Kind::None;
        long long index = 0;                   // MissingField
        std::string_view text;                 // NotADecimal, NotAnInteger
        const std::string* setting = nullptr;  // Setting: a bound's or the length's own failure
    };
    static std::string MessageOf(const Failure& failure);

    // Converts the record split into fields_ without throwing: bad records
    // are common enough that unwinding for each would cost more than
    // converting it.
    Failure ConvertRecord();
    void Count(const Failure& failure);

    SourceKind kind_;
    FilterSettings settings_;
    std::array<bool, 6> keep_;  // the keep switches, in the order of the type words
    LineSink sink_;
    FailureSink onFailure_;
    LazyNumber<BoxBound> lonMin_, lonMax_, latMin_, latMax_;
    LazyNumber<std::int32_t> maxChars_;
    std::size_t fieldLimit_;  // the run reads no field beyond these
    RecordFields fields_;
    Coordinate coordinates_[2];  // the record's latitude and longitude
    std::string line_;           // room the output line is written into; only grows
    std::size_t lineNumber_ = 0;
    std::size_t errorCount_ = 0;
};

// Converts every line of the input in order: "#" lines and empty lines are
// skipped, every other line is a record that is kept, dropped or counted as
// failed. Each output line goes to sink at once and into the result.
RunResult ConversionRun(std::span<const std::string_view> InputLines, std::string_view SourceFileName,
                        const FilterSettings& settings, const LineSink& sink = {},
                        const FailureSink& onFailure = {});

}  // namespace velkor
