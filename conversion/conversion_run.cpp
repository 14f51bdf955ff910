#include "conversion/conversion_run.h"

#include <array>
#include <bit>
#include <cstring>

#include "conversion/byte_scan.h"
#include "conversion/conversion_error.h"

namespace velkor {

namespace {

// The type words' four bytes as one number each, compared at once (the
// bytes in memory order, so the same on every platform).
using TypeCodes = std::array<std::uint32_t, 6>;

constexpr std::uint32_t CodeOf(std::string_view word) {
    std::uint32_t code = 0;
    for (int i = 0; i < 4; ++i) {
        const auto byte =
            static_cast<std::uint32_t>(static_cast<unsigned char>(word[static_cast<std::size_t>(i)]));
        code |= std::endian::native == std::endian::little ? byte << (8 * i) : byte << (8 * (3 - i));
    }
    return code;
}

// In the order of the keep switches: traditional, multi, webcam, event, virtual, unknown.
constexpr TypeCodes kGcTypeCodes{CodeOf("Trad"), CodeOf("Mult"), CodeOf("Webc"),
                                 CodeOf("Even"), CodeOf("Virt"), CodeOf("Unkn")};
constexpr TypeCodes kNcTypeCodes{CodeOf("norm"), CodeOf("mult"), CodeOf("webc"),
                                 CodeOf("even"), CodeOf("virt"), CodeOf("unkn")};
constexpr std::size_t kNoType = 6;

std::string_view FirstFour(std::string_view field) { return field.substr(0, 4); }

// Which type word typeCode is, or kNoType.
std::size_t TypeIndex(std::string_view typeCode, const TypeCodes& codes) {
    if (typeCode.size() != 4) return kNoType;
    std::uint32_t code;
    std::memcpy(&code, typeCode.data(), 4);
    std::size_t i = 0;
    while (i < codes.size() && codes[i] != code) ++i;
    return i;
}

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
    SplitRecordLine(line, fields_, fieldLimit_);
    Count(ConvertRecord());
}

const char* ConversionRunner::FeedPlainAt(const char* start, const char* end) {
    if (end - start < static_cast<std::ptrdiff_t>(kPlainRecordWindow) || *start == '#') return nullptr;
    const std::ptrdiff_t length = SplitPlainRecordAt(start, fields_, fieldLimit_);
    if (length < 0) return nullptr;
    ++lineNumber_;
    Count(ConvertRecord());
    return start + length;
}

void ConversionRunner::Count(const Failure& failure) {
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

ConversionRunner::Failure ConversionRunner::ConvertRecord() {
    using Kind = Failure::Kind;
    const auto Missing = [](auto index) {
        return Failure{Kind::MissingField, static_cast<long long>(index), {}, nullptr};
    };
    const auto NotA = [](Kind kind, std::string_view text) { return Failure{kind, 0, text, nullptr}; };
    const auto SettingFailed = [](const auto& number) {
        return Failure{Kind::Setting, 0, {}, &number.Failure()};
    };
    if (kind_ == SourceKind::None) return {};

    const auto field = [&](std::size_t index, std::string_view& text) {
        if (index >= fields_.Count()) return false;
        text = fields_.At(index);
        return true;
    };
    // The coordinates: latitude (field 5), longitude (field 6).
    for (std::size_t i = 0; i < 2; ++i) {
        std::string_view text;
        if (!field(5 + i, text)) return Missing(static_cast<long long>(5 + i));
        if (!coordinates_[i].Read(text)) return NotA(Kind::NotADecimal, text);
        if (coordinates_[i].Overflowed()) return Failure{Kind::Overflow, 0, {}, nullptr};
    }
    Coordinate& latitude = coordinates_[0];
    Coordinate& longitude = coordinates_[1];

    // The location box: strict tests against the bounds' full extended
    // precision, in this order; a bound is converted when its test is reached.
    const struct {
        LazyNumber<BoxBound>& bound;
        bool belowCoordinate;  // the bound must lie below the coordinate (a lower bound)
        Coordinate& coordinate;
    } tests[] = {{lonMin_, true, longitude},
                 {lonMax_, false, longitude},
                 {latMin_, true, latitude},
                 {latMax_, false, latitude}};
    for (const auto& test : tests) {
        const BoxBound* bound = test.bound.Get(TryParseBoxBound, DecimalFailureMessage);
        if (!bound) return SettingFailed(test.bound);
        if (test.belowCoordinate ? !test.coordinate.Above(*bound) : !test.coordinate.Below(*bound)) return {};
    }

    std::string_view typeField;
    if (!field(7, typeField)) return Missing(7);
    const std::string_view typeCode = FirstFour(typeField);
    const std::size_t type = TypeIndex(typeCode, kind_ == SourceKind::GC ? kGcTypeCodes : kNcTypeCodes);
    if (type == kNoType || !keep_[type]) return {};

    // The comment's parts, failing in this order when one is missing.
    std::string_view waypoint, size, text;
    if (settings_.AddWaypointId && !field(9, waypoint)) return Missing(9);
    if (settings_.AddCacheSize && !field(8, size)) return Missing(8);
    if (settings_.AddText) {
        if (!field(1, text)) return Missing(1);
        const std::int32_t* maxChars = maxChars_.Get(TryParseInteger, IntegerFailureMessage);
        if (!maxChars) return SettingFailed(maxChars_);
        text = text.substr(0, *maxChars > 0 ? static_cast<std::size_t>(*maxChars) : 0);
    }

    // The line is written straight into a buffer that only ever grows.
    const std::size_t most = 2 * kMaxFixedLength + 32 + waypoint.size() + text.size();
    if (line_.size() < most) line_.resize(2 * most);
    char* p = line_.data();
    const auto put = [&p](std::string_view bytes) { p = byte_scan::CopyShort(p, bytes); };
    p = longitude.Write(p, 6);
    put("0,");
    p = latitude.Write(p, 5);
    put("00,\"");
    if (settings_.AddWaypointId) {
        put(waypoint);
        *p++ = ';';
    }
    if (settings_.AddCacheType) {
        put(typeCode);
        *p++ = ';';
    }
    if (settings_.AddCacheSize) {
        put(FirstFour(size));
        *p++ = ';';
    }
    put(text);
    *p++ = '"';
    if (sink_) sink_(std::string_view(line_.data(), static_cast<std::size_t>(p - line_.data())));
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
