#include "conversion/conversion_run.h"

#include <array>
#include <cmath>

#include "conversion/conversion_error.h"

namespace velkor {

namespace {

using TypeWords = std::array<std::string_view, 6>;
// In the order of the keep switches: traditional, multi, webcam, event, virtual, unknown.
constexpr TypeWords kGcTypeWords{"Trad", "Mult", "Webc", "Even", "Virt", "Unkn"};
constexpr TypeWords kNcTypeWords{"norm", "mult", "webc", "even", "virt", "unkn"};

std::string_view FirstFour(std::string_view field) { return field.substr(0, 4); }

double ToCoordinate(Extended value) {
    const double coordinate = value.ToDouble();
    if (std::isinf(coordinate))
        throw ConversionError(
            "Gleitkomma\xFC"
            "berlauf");
    return coordinate;
}

}  // namespace

template <typename Value>
Value ConversionRunner::LazyNumber<Value>::Get(Value (*parse)(std::string_view)) {
    if (value_) return *value_;
    if (failure_) throw ConversionError(*failure_);
    try {
        value_ = parse(text_);
        return *value_;
    } catch (const ConversionError& error) {
        failure_ = error.what();
        throw;
    }
}

ConversionRunner::ConversionRunner(std::string_view sourceFileName, const FilterSettings& settings,
                                   LineSink sink, FailureSink onFailure)
    : kind_(DetectSourceKind(sourceFileName)),
      settings_(settings),
      keep_{settings.KeepTraditional, settings.KeepMulti,   settings.KeepWebcam,
            settings.KeepEvent,       settings.KeepVirtual, settings.KeepUnknown},
      sink_(std::move(sink)),
      onFailure_(std::move(onFailure)),
      lonMin_(settings.LonMinText),
      lonMax_(settings.LonMaxText),
      latMin_(settings.LatMinText),
      latMax_(settings.LatMaxText),
      maxChars_(settings.MaxCharsText) {}

void ConversionRunner::Feed(std::string_view line) {
    ++lineNumber_;
    // Comment lines, and empty lines (common at the end of an export), are no records.
    if (line.empty() || line.front() == '#') return;
    try {
        ConvertRecord(line);
    } catch (const ConversionError& error) {
        // Only a record's own failures count; running out of memory ends the run.
        ++errorCount_;
        if (onFailure_) onFailure_(lineNumber_, error.what());
    }
}

void ConversionRunner::ConvertRecord(std::string_view line) {
    SplitRecordLine(line, fields_);
    if (kind_ == SourceKind::None) return;

    const double latitude = ToCoordinate(ParseDecimal(fields_.Field(5)));
    const double longitude = ToCoordinate(ParseDecimal(fields_.Field(6)));

    // Strict tests against the bounds' full extended precision.
    if (!(lonMin_.Get(ParseDecimal) < longitude)) return;
    if (!(lonMax_.Get(ParseDecimal) > longitude)) return;
    if (!(latMin_.Get(ParseDecimal) < latitude)) return;
    if (!(latMax_.Get(ParseDecimal) > latitude)) return;

    const std::string_view typeCode = FirstFour(fields_.Field(7));
    const TypeWords& words = kind_ == SourceKind::GC ? kGcTypeWords : kNcTypeWords;
    bool kept = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (typeCode == words[i]) {
            kept = keep_[i];
            break;
        }
    }
    if (!kept) return;

    line_.clear();
    AppendFixed(line_, longitude, 6);
    line_ += "0,";
    AppendFixed(line_, latitude, 5);
    line_ += "00,\"";
    if (settings_.AddWaypointId) {
        line_ += fields_.Field(9);
        line_ += ';';
    }
    if (settings_.AddCacheType) {
        line_ += typeCode;
        line_ += ';';
    }
    if (settings_.AddCacheSize) {
        line_ += FirstFour(fields_.Field(8));
        line_ += ';';
    }
    if (settings_.AddText) {
        const std::string_view text = fields_.Field(1);
        const std::int32_t maxChars = maxChars_.Get(ParseInteger);
        if (maxChars > 0) line_ += text.substr(0, static_cast<std::size_t>(maxChars));
    }
    line_ += '"';
    if (sink_) sink_(line_);
}

RunResult ConversionRun(std::span<const std::string_view> InputLines, std::string_view SourceFileName,
                        const FilterSettings& settings, const LineSink& sink, const FailureSink& onFailure) {
    RunResult result;
    ConversionRunner runner(
        SourceFileName, settings,
        [&](std::string_view line) {
            if (sink) sink(line);
            result.OutputLines.emplace_back(line);
        },
        onFailure);
    for (const std::string_view line : InputLines) runner.Feed(line);
    result.ErrorCount = runner.ErrorCount();
    return result;
}

}  // namespace velkor
