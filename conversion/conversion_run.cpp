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

}  // namespace

template <typename Value>
const Value* ConversionRunner::LazyNumber<Value>::Get(bool (*parse)(std::string_view, Value&),
                                                      std::string (*message)(std::string_view)) {
    if (!value_ && failure_.empty()) {
        Value value{};
        if (parse(text_, value)) {
            value_ = value;
        } else {
            failure_ = message(text_);
        }
    }
    return value_ ? &*value_ : nullptr;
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
      maxChars_(settings.MaxCharsText),
      fieldLimit_(settings.AddWaypointId  ? 10
                  : settings.AddCacheSize ? 9
                                          : 8) {}

void ConversionRunner::Feed(std::string_view line) {
    ++lineNumber_;
    // Comment lines, and empty lines (common at the end of an export), are no records.
    if (line.empty() || line.front() == '#') return;
    const Failure failure = ConvertRecord(line);
    if (failure.kind == Failure::Kind::None) return;
    ++errorCount_;
    if (onFailure_) onFailure_(lineNumber_, MessageOf(failure));
}

std::string ConversionRunner::MessageOf(const Failure& failure) {
    switch (failure.kind) {
        case Failure::Kind::MissingField:
            return RecordFields::IndexFailureMessage(failure.index);
        case Failure::Kind::NotADecimal:
            return DecimalFailureMessage(failure.text);
        case Failure::Kind::NotAnInteger:
            return IntegerFailureMessage(failure.text);
        case Failure::Kind::Overflow:
            return "Gleitkomma\xFC"
                   "berlauf";
        case Failure::Kind::Setting:
            return *failure.setting;
        case Failure::Kind::None:
            break;
    }
    return {};
}

ConversionRunner::Failure ConversionRunner::ConvertRecord(std::string_view line) {
    using Kind = Failure::Kind;
    const auto Missing = [](auto index) {
        return Failure{Kind::MissingField, static_cast<long long>(index), {}, nullptr};
    };
    const auto NotA = [](Kind kind, std::string_view text) { return Failure{kind, 0, text, nullptr}; };
    const auto SettingFailed = [](const auto& number) {
        return Failure{Kind::Setting, 0, {}, &number.Failure()};
    };
    SplitRecordLine(line, fields_, fieldLimit_);
    if (kind_ == SourceKind::None) return {};

    const auto field = [&](std::size_t index, std::string_view& text) {
        if (index >= fields_.Count()) return false;
        text = fields_.At(index);
        return true;
    };
    // A coordinate: its text read as a decimal, then narrowed to a double.
    double coordinates[2];  // latitude (field 5), longitude (field 6)
    for (std::size_t i = 0; i < 2; ++i) {
        std::string_view text;
        if (!field(5 + i, text)) return Missing(static_cast<long long>(5 + i));
        Extended value;
        if (!TryParseDecimal(text, value)) return NotA(Kind::NotADecimal, text);
        coordinates[i] = value.ToDouble();
        if (std::isinf(coordinates[i])) return Failure{Kind::Overflow, 0, {}, nullptr};
    }
    const double latitude = coordinates[0], longitude = coordinates[1];

    // The location box: strict tests against the bounds' full extended
    // precision, in this order; a bound is converted when its test is reached.
    const struct {
        LazyNumber<Extended>& bound;
        bool belowCoordinate;  // the bound must lie below the coordinate (a lower bound)
        double coordinate;
    } tests[] = {{lonMin_, true, longitude},
                 {lonMax_, false, longitude},
                 {latMin_, true, latitude},
                 {latMax_, false, latitude}};
    for (const auto& test : tests) {
        const Extended* bound = test.bound.Get(TryParseDecimal, DecimalFailureMessage);
        if (!bound) return SettingFailed(test.bound);
        if (test.belowCoordinate ? !(*bound < test.coordinate) : !(*bound > test.coordinate)) return {};
    }

    std::string_view typeField;
    if (!field(7, typeField)) return Missing(7);
    const std::string_view typeCode = FirstFour(typeField);
    const TypeWords& words = kind_ == SourceKind::GC ? kGcTypeWords : kNcTypeWords;
    bool kept = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (typeCode == words[i]) {
            kept = keep_[i];
            break;
        }
    }
    if (!kept) return {};

    line_.clear();
    AppendFixed(line_, longitude, 6);
    line_ += "0,";
    AppendFixed(line_, latitude, 5);
    line_ += "00,\"";
    if (settings_.AddWaypointId) {
        std::string_view waypoint;
        if (!field(9, waypoint)) return Missing(9);
        line_ += waypoint;
        line_ += ';';
    }
    if (settings_.AddCacheType) {
        line_ += typeCode;
        line_ += ';';
    }
    if (settings_.AddCacheSize) {
        std::string_view size;
        if (!field(8, size)) return Missing(8);
        line_ += FirstFour(size);
        line_ += ';';
    }
    if (settings_.AddText) {
        std::string_view text;
        if (!field(1, text)) return Missing(1);
        const std::int32_t* maxChars = maxChars_.Get(TryParseInteger, IntegerFailureMessage);
        if (!maxChars) return SettingFailed(maxChars_);
        if (*maxChars > 0) line_ += text.substr(0, static_cast<std::size_t>(*maxChars));
    }
    line_ += '"';
    if (sink_) sink_(line_);
    return {};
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
