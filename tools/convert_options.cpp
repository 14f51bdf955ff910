#include "tools/convert_options.h"

#include <sys/stat.h>
#include <QCommandLineParser>
#include <QStringList>
#include <algorithm>
#include <array>
#include <thread>

#include "io/code_page.h"
#include "velkor_version.h"

namespace velkor {

namespace {

constexpr int kUsageError = 2;

ParsedArguments UsageError(const QString& problem) {
    return {std::nullopt,
            "velkor-convert: " + problem.toLatin1().toStdString() +
                "\nTry 'velkor-convert --help' for more information.\n",
            kUsageError};
}

// Sets the switches named in a comma-separated list; false for an unknown word.
template <std::size_t N>
bool SetSwitches(const QString& list, const std::array<std::pair<const char*, bool*>, N>& words,
                 QString& unknown) {
    for (auto& [word, flag] : words) *flag = false;
    for (const QString& item : list.split(',', Qt::SkipEmptyParts)) {
        bool found = false;
        for (auto& [word, flag] : words) {
            if (item.trimmed() == QLatin1String(word)) *flag = found = true;
        }
        if (!found) {
            unknown = item;
            return false;
        }
    }
    return true;
}

}  // namespace

ParsedArguments ParseConvertArguments(const std::vector<std::string>& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Converts a geocache database export into a POI Warner File, as one Append of\n"
        "the Velkor window followed by one Write does.");
    const QCommandLineOption help({"h", "help"}, "Show this help and exit.");
    const QCommandLineOption version("version", "Show the version and exit.");
    const QCommandLineOption output({"o", "output"},
                                    "Write the POI file here (default: standard output); an existing file is "
                                    "replaced only when everything was written.",
                                    "FILE");
    const QCommandLineOption append("append",
                                    "Add the lines to the end of FILE, as the output pane would; runs that "
                                    "append to one file at once take turns.");
    const QCommandLineOption lockWait(
        "lock-wait", "Wait at most this long for other runs saving FILE (default 60).", "SECONDS", "60");
    // The defaults are the run's, which are the window's initial values.
    const FilterSettings initial;
    const auto textOption = [](const char* name, const char* what, const std::string& value) {
        const QString initialText = QString::fromLatin1(value);
        return QCommandLineOption(name, QString("%1 (default %2).").arg(what, initialText), "TEXT",
                                  initialText);
    };
    const QCommandLineOption lonMin = textOption("lon-min", "Lower longitude bound", initial.LonMinText);
    const QCommandLineOption lonMax = textOption("lon-max", "Upper longitude bound", initial.LonMaxText);
    const QCommandLineOption latMin = textOption("lat-min", "Lower latitude bound", initial.LatMinText);
    const QCommandLineOption latMax = textOption("lat-max", "Upper latitude bound", initial.LatMaxText);
    const QCommandLineOption types(
        "types",
        "Cache types to keep: any of traditional,multi,webcam,event,virtual,unknown "
        "(default: all).",
        "LIST");
    const QCommandLineOption comment("comment",
                                     "What the comment holds: any of waypoint,type,size,text, or none "
                                     "(default: all).",
                                     "LIST");
    const QCommandLineOption maxChars =
        textOption("max-chars", "Most characters of the record's text", initial.MaxCharsText);
    const QCommandLineOption name("name",
                                  "The file name whose first two letters (GC or NC) choose the dialect "
                                  "(default: EXPORT as given).",
                                  "NAME");
    const QCommandLineOption errors("errors",
                                    "Print each failed record to standard error as \"LINE: message\".");
    const QCommandLineOption quiet({"q", "quiet"}, "Print no summary.");
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const QCommandLineOption jobs({"j", "jobs"},
                                  QString("Convert on N threads (default: the number of cores, here %1); the "
                                          "output is the same.")
                                      .arg(cores),
                                  "N", QString::number(cores));
    parser.addOptions({output, append, lockWait, lonMin, lonMax, latMin, latMax, types, comment, maxChars,
                       name, errors, quiet, jobs, help, version});
    parser.addPositionalArgument("EXPORT", "The export to convert; - reads standard input.");

    // Latin-1 keeps every byte of a file name as one character, so that a
    // name that is not UTF-8 reaches the file calls unchanged.
    QStringList bytewise;
    for (const std::string& argument : arguments)
        bytewise << QString::fromLatin1(argument.data(), static_cast<qsizetype>(argument.size()));
    if (!parser.parse(bytewise)) return UsageError(parser.errorText());
    if (parser.isSet(help)) return {std::nullopt, parser.helpText().toStdString(), 0};
    if (parser.isSet(version)) return {std::nullopt, "velkor-convert " VELKOR_VERSION "\n", 0};
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1) {
        return UsageError(positional.isEmpty() ? "no EXPORT given" : "more than one EXPORT given");
    }
    if (parser.isSet(append) && !parser.isSet(output)) return UsageError("--append needs --output FILE");

    ConvertOptions options;
    options.exportPath = positional.constFirst().toLatin1().toStdString();
    options.outputPath = parser.value(output).toLatin1().toStdString();
    options.append = parser.isSet(append);
    if (options.append) {
        struct stat info {};
        if (::stat(options.outputPath.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
            return UsageError("--append needs a regular FILE; '" + parser.value(output) +
                              "' is a device, pipe, socket or folder");
        }
    }
    bool secondsOk = false;
    const double seconds = parser.value(lockWait).toDouble(&secondsOk);
    if (!secondsOk || seconds < 0 || seconds > 86400)
        return UsageError("--lock-wait needs SECONDS from 0 to 86400");
    options.lockWait = std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
    // Texts other than file names come in the terminal's encoding.
    const auto text = [&](const QCommandLineOption& option) {
        return ToCodePage(QString::fromLocal8Bit(parser.value(option).toLatin1()));
    };
    options.sourceName =
        parser.isSet(name) ? text(name) : ToCodePage(QString::fromLocal8Bit(options.exportPath.c_str()));
    options.printErrors = parser.isSet(errors);
    options.quiet = parser.isSet(quiet);
    bool jobsOk = false;
    const uint jobCount = parser.value(jobs).toUInt(&jobsOk);
    if (!jobsOk || jobCount < 1 || jobCount > 256) return UsageError("--jobs needs N from 1 to 256");
    options.jobs = jobCount;

    FilterSettings& s = options.settings;
    // Bound texts go to the run as they stand, so a bad one fails the same
    // records that it fails in the window.
    s.LonMinText = text(lonMin);
    s.LonMaxText = text(lonMax);
    s.LatMinText = text(latMin);
    s.LatMaxText = text(latMax);
    s.MaxCharsText = text(maxChars);

    QString unknown;
    if (parser.isSet(types)) {
        const std::array<std::pair<const char*, bool*>, 6> words{{{"traditional", &s.KeepTraditional},
                                                                  {"multi", &s.KeepMulti},
                                                                  {"webcam", &s.KeepWebcam},
                                                                  {"event", &s.KeepEvent},
                                                                  {"virtual", &s.KeepVirtual},
                                                                  {"unknown", &s.KeepUnknown}}};
        if (!SetSwitches(parser.value(types), words, unknown))
            return UsageError("unknown cache type '" + unknown + "'");
    }
    if (parser.isSet(comment)) {
        const std::array<std::pair<const char*, bool*>, 4> words{{{"waypoint", &s.AddWaypointId},
                                                                  {"type", &s.AddCacheType},
                                                                  {"size", &s.AddCacheSize},
                                                                  {"text", &s.AddText}}};
        const QString list = parser.value(comment);
        if (list.trimmed() == "none") {
            s.AddWaypointId = s.AddCacheType = s.AddCacheSize = s.AddText = false;
        } else if (!SetSwitches(list, words, unknown)) {
            return UsageError("unknown comment part '" + unknown + "'");
        }
    }
    return {std::move(options), {}, 0};
}

}  // namespace velkor
