/*
 * Turns the command line of velkor-convert into either options to run with or a text and an exit
 * status to end with. ParseConvertArguments works in two passes: a getopt_long loop stores the
 * values, mostly as raw texts, and the checks after it judge them together, so options that depend
 * on one another may come in either order. The numeric and text filters come from SettingRows(),
 * which supplies their option names, help and checks, and the words of the list options come from
 * SwitchRows(). The first problem found ends the parse, and the half-filled options are dropped
 * with it.
 */
#include "tools/convert_options.h"

#include <getopt.h>
#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <span>
#include <thread>

#include "conversion/cache_facts.h"
#include "conversion/child_places.h"
#include "conversion/code_page.h"
#include "conversion/nearest_selection.h"
#include "conversion/numeric_text.h"
#include "conversion/setting_rows.h"
#include "io/messages.h"
#include "velkor_version.h"

namespace velkor {

namespace {

// The exit status of every refusal made here; help and version end with 0 instead.
constexpr int kUsageError = 2;

// Leaves options empty, which is how the caller tells a text to print from a run to start.
ParsedArguments UsageError(const std::string& problem) {
    return {std::nullopt, messages::UsageErrorText("velkor-convert", problem), kUsageError};
}

// A setting's option in --help: "  --NAME <VALUE>", then its row's sentence
// from the help's column on, wrapped as the other options' are.
std::string OptionHelp(std::string_view name) {
    // Both count characters from the start of the line: the sentence begins after 25 of them, and
    // a line holds at most 76, the blanks before the column included.
    constexpr std::size_t kColumn = 25, kWidth = 76;
    // Dereferenced unchecked, so the name must be that of an existing row; HelpText passes
    // literals only.
    const SettingRow& row = *SettingRowNamed(name);
    std::string help = "  --" + std::string(row.name) + " <" + std::string(row.optionValue) + ">";
    // The max keeps at least one blank before the sentence when the option itself reaches the
    // column: a head of 19 characters is padded to 25, one of 30 only to 31, and its first line
    // then starts further right.
    help.resize(std::max(help.size() + 1, kColumn), ' ');
    std::size_t lineStart = 0;
    bool lineEmpty = true;  // no word yet after the column
    const std::string sentence = HelpSentence(row);
    for (std::size_t at = 0; at < sentence.size();) {
        // For the last word find gives npos, which min turns into the sentence's length; at then
        // becomes one more than that length and the loop ends.
        const std::size_t end = std::min(sentence.find(' ', at), sentence.size());
        const std::string_view word = std::string_view(sentence).substr(at, end - at);
        at = end + 1;
        // Counts the line so far, one blank and the word: on a line of 70 characters a word of 5
        // makes 76 and stays, a word of 6 makes 77 and wraps. The first word after the column is
        // placed whatever its length, so an overlong word cannot cause endless empty lines.
        if (!lineEmpty && help.size() - lineStart + 1 + word.size() > kWidth) {
            help += '\n';
            // Taken after the newline and before the padding, so that the 25 blanks count towards
            // the width.
            lineStart = help.size();
            help.append(kColumn, ' ');
            lineEmpty = true;
        }
        if (!lineEmpty) help += ' ';
        help += word;
        lineEmpty = false;
    }
    return help + "\n";
}

// The help is one concatenation of literals with three kinds of inserts: the largest alert
// distance, the rows' own options through OptionHelp, and the number of cores. An option added to
// Options() by hand needs its lines here too, while the names given to OptionHelp must match rows.
std::string HelpText(unsigned cores) {
    return "Usage: velkor-convert [options] FILE...\n"
           "Converts geocache database exports, GPX files and pocket queries (zip\n"
           "archives of GPX files) into one POI Warner File, as successive Appends of\n"
           "the Velkor window, one for each FILE in order, followed by one Write do.\n"
           "\n"
           "Options:\n"
           "  -o, --output <FILE>    Write the POI file here (default: standard output); an\n"
           "                         existing file keeps its text until the whole new\n"
           "                         text is ready.\n"
           "  --format <FORMAT>      What to write: asc (the POI Warner File), ov2\n"
           "                         (TomTom), gpx or csv (Garmin POI Loader and\n"
           "                         devices), gpi (Garmin devices). Default: by the\n"
           "                         suffix of --output (.ov2, .gpx, .csv, .gpi), else asc.\n"
           "  --alert <METRES>       The warning distance of every POI, 1 to " +
           std::to_string(kMostAlertMetres) +
           " metres\n"
           "                         (gpx and gpi; default: the device's own).\n"
           "  --split type           One file per cache type, named after it, each with\n"
           "                         its icon (a .bmp of the same name; a gpi holds its\n"
           "                         own), in the folder of --output DIR/.\n"
           "  --append               Add the lines to the end of FILE, as the output pane\n"
           "                         would; runs that append to one file at once take turns.\n"
           "  --lock-wait <SECONDS>  Wait at most this long for other runs saving FILE\n"
           "                         (default 60).\n" +
           OptionHelp("lon-min") + OptionHelp("lon-max") + OptionHelp("lat-min") + OptionHelp("lat-max") +
           "  --types <LIST>         Cache types to keep: any of\n"
           "                         traditional,multi,webcam,event,virtual,unknown,other\n"
           "                         (other: every type that is none of the six), or all\n"
           "                         (default: the six, not other).\n"
           "  --skip <LIST>          Leave out caches a GPX file marks so: any of\n"
           "                         archived,disabled,found, and unsolved (a mystery\n"
           "                         not moved to its solved place) (default: none).\n" +
           OptionHelp("difficulty") + OptionHelp("terrain") + OptionHelp("placed-after") +
           OptionHelp("min-favourites") +
           "  --with <LIST>          Add a kept cache's own waypoints of these kinds,\n"
           "                         each after its cache: any of parking,stages,\n"
           "                         reference,trailhead,final (from a pocket query's\n"
           "                         -wpts.gpx, or a file whose waypoints name their\n"
           "                         cache).\n"
           "  --parking-instead      Put a cache that has a parking place there.\n"
           "  --unique               Leave out a cache whose waypoint ID was already\n"
           "                         converted by this run, from any FILE; what an\n"
           "                         --append FILE holds already is not looked at.\n"
           "  --near <LAT,LON>       Keep only caches within --within of this place.\n"
           "  --along <ROUTE>        Keep only caches within --within of the routes and\n"
           "                         tracks of this GPX file (with --near too: near both).\n" +
           OptionHelp("within") + OptionHelp("nearest") +
           "  --sort <ORDER>         Write the caches in this order: input (as read, the\n"
           "                         default), distance (nearest first, as --nearest\n"
           "                         measures), or route (along the route of --along: by\n"
           "                         where it passes nearest, then nearest first).\n"
           "  --comment <LIST>       What the comment holds: any of\n"
           "                         waypoint,type,size,text, or none (default: those\n"
           "                         four); beside them dt (difficulty/terrain), hint\n"
           "                         (as many characters as the text) and marks\n"
           "                         (solved, disabled), in this order after the text.\n" +
           OptionHelp("max-comment") + OptionHelp("max-chars") +
           "  --name <NAME>          The file name whose first two letters (GC or NC)\n"
           "                         choose every export's dialect (default: each FILE\n"
           "                         as given); GPX is always read as GC.\n"
           "  --errors               Print each failed record to standard error as\n"
           "                         \"LINE: message\" (for GPX the line of the cache's\n"
           "                         <wpt>; in a zip archive \"FILE:LINE: message\"), after\n"
           "                         the FILE's name and a colon when several are given.\n"
           "  -q, --quiet            Print no summary, and no progress line on a terminal.\n"
           "  -j, --jobs <N>         Convert on N threads (default: the number of cores,\n"
           "                         here " +
           std::to_string(cores) +
           "); the output is the same. With --unique an\n"
           "                         export is converted on one.\n"
           "  -h, --help             Show this help and exit.\n"
           "  --version              Show the version and exit.\n"
           "\n"
           "Arguments:\n"
           "  FILE                   An export, GPX file or zip archive to convert (its\n"
           "                         content tells which, not its name); - reads\n"
           "                         standard input. A FILE that is refused refuses the\n"
           "                         whole run: nothing is written.\n"
           "\n"
           "The summary gives the output's records and size and the failed records of\n"
           "every FILE, then, when any were, how many were left out by the box, by\n"
           "distance, by type, by status and as repeats, as unsolved, by D/T, date or\n"
           "favourites and without them, and by the nearest N.\n";
}

// Drops control characters as well as blanks, as it takes off every byte up to 0x20. The cast
// matters where char is signed: bytes from 0x80 on would compare as negative and letters outside
// ASCII would be cut off. The result is a view into the caller's text.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    return text;
}

// The words of a comma-separated list, blanks around them dropped.
std::vector<std::string_view> ListWords(std::string_view list) {
    // These are views into list, so the text behind it must outlive them. Empty words are dropped:
    // "multi,,event," gives multi and event.
    std::vector<std::string_view> words;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view word = Trimmed(list.substr(0, comma));
        if (!word.empty()) words.push_back(word);
        // Without a comma the word above was the whole remainder, since substr takes npos as "to
        // the end", and the empty view ends the loop.
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return words;
}

// Sets the switches of a list option (their rows' words) to those named in
// a comma-separated list; false, with the word, for an unknown one.
bool SetSwitches(FilterSettings& settings, std::string_view option, std::string_view list,
                 std::string& unknown) {
    // Every switch of the option is cleared first, so a list replaces the defaults instead of
    // adding to them, and an empty list leaves them all off. Switches of other options are not
    // touched.
    for (const SwitchRow& row : SwitchRows()) {
        if (row.listOption == option) settings.*row.on = false;
    }
    for (const std::string_view item : ListWords(list)) {
        bool found = false;
        for (const SwitchRow& row : SwitchRows()) {
            // There is no break at a match, so rows that share a word under one option are all
            // switched on by it.
            if (row.listOption == option && item == row.word) settings.*row.on = found = true;
        }
        if (!found) {
            // The words before the unknown one have already taken effect, so after false the
            // settings are to be thrown away, as the callers do by returning a usage error.
            unknown = item;
            return false;
        }
    }
    return true;
}

// The whole text as a number, or false.
template <typename Number>
bool WholeNumber(std::string_view text, Number& value) {
    // from_chars skips no leading blanks, takes no plus sign and ignores the locale. It stops at
    // the first character that does not fit, hence the check of end: "4x" reads 4 but leaves the x
    // and is refused, and an empty text gives an error.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Values for long options without a letter. They start at 256, above any character code, so they
// cannot be mistaken for 'o', 'q', 'j' or 'h' in the switch; the ones listed here must stay below
// kSettingRow, as the parse loop takes everything from there on for a row.
enum Option : int {
    kAppend = 256,
    kLockWait,
    kTypes,
    kComment,
    kSkip,
    kUnique,
    kNear,
    kAlong,
    kSort,
    kName,
    kErrors,
    kVersion,
    kWith,
    kParkingInstead,
    kFormat,
    kAlert,
    kSplit,
    // The settings' rows (SettingRows()) from here on, by their index.
    kSettingRow = 512,
};

// The options: the command line's own, then the settings' by their rows.
const option* Options() {
    // Built on the first call and unchanged from then on, so the pointer returned stays valid for
    // the life of the program.
    static const std::vector<option> options = [] {
        std::vector<option> all = {
            {"output", required_argument, nullptr, 'o'},
            {"append", no_argument, nullptr, kAppend},
            {"format", required_argument, nullptr, kFormat},
            {"alert", required_argument, nullptr, kAlert},
            {"split", required_argument, nullptr, kSplit},
            {"lock-wait", required_argument, nullptr, kLockWait},
            {"types", required_argument, nullptr, kTypes},
            {"comment", required_argument, nullptr, kComment},
            {"skip", required_argument, nullptr, kSkip},
            {"unique", no_argument, nullptr, kUnique},
            {"near", required_argument, nullptr, kNear},
            {"along", required_argument, nullptr, kAlong},
            {"sort", required_argument, nullptr, kSort},
            {"name", required_argument, nullptr, kName},
            {"errors", no_argument, nullptr, kErrors},
            {"quiet", no_argument, nullptr, 'q'},
            {"jobs", required_argument, nullptr, 'j'},
            {"help", no_argument, nullptr, 'h'},
            {"version", no_argument, nullptr, kVersion},
            {"with", required_argument, nullptr, kWith},
            {"parking-instead", no_argument, nullptr, kParkingInstead},
        };
        const std::span<const SettingRow> rows = SettingRows();
        // A row without an optionValue gets no option of its own but still uses up its index, so
        // that the value minus kSettingRow is a position in SettingRows(): row 3 is 515 whether or
        // not earlier rows were left out.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // The names are views of literals, so each ends in a NUL.
            if (!rows[i].optionValue.empty())
                all.push_back(
                    {rows[i].name.data(), required_argument, nullptr, kSettingRow + static_cast<int>(i)});
        }
        // getopt_long is given no length; it stops at this entry of zeros, which therefore has to
        // come last.
        all.push_back({nullptr, 0, nullptr, 0});
        return all;
    }();
    return options.data();
}

}  // namespace

unsigned DefaultJobs() {
    // The cores this process may run on (as taskset or a container allows),
    // not all the machine's: more threads than those only wait for each other.
    cpu_set_t allowed;
    // The call fails on a machine with more processors than cpu_set_t has room for, and the line
    // below then takes over.
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) return std::max(1, CPU_COUNT(&allowed));
    // hardware_concurrency may return 0 when it cannot tell, so at least one thread is asked for.
    return std::max(1u, std::thread::hardware_concurrency());
}

// A --name replaces the name of every input, even when it is empty, because the test is whether
// the optional is set and not whether it holds text.
std::string SourceNameOf(const ConvertOptions& options, const NativePath& inputPath) {
    return options.sourceName ? *options.sourceName : CodePageFromUtf8(inputPath);
}

// A real path is returned byte for byte. For "-" the source name is in the program's code page and
// is converted back to UTF-8; without --name that name comes from "-" itself.
std::string MessageNameOf(const ConvertOptions& options, const NativePath& inputPath) {
    // Standard input has no name of its own but the one --name gives it.
    return inputPath == "-" ? Utf8FromCodePage(SourceNameOf(options, inputPath)) : inputPath;
}

ParsedArguments ParseConvertArguments(const std::vector<std::string>& arguments) {
    // Asked once, so that the number shown in the help and the default of --jobs are the same.
    const unsigned cores = DefaultJobs();

    // getopt_long reorders its array, so it gets copies; file names stay bytes.
    std::vector<std::string> copies(arguments);
    // The pointers go into the strings of copies, which must not be added to, removed or changed
    // in size while argv is in use.
    std::vector<char*> argv;
    for (std::string& argument : copies) argv.push_back(argument.data());
    // The closing null is what main's argv has too; it is not counted in argc.
    argv.push_back(nullptr);
    const int argc = static_cast<int>(copies.size());

    ConvertOptions options;
    // An alias into options, not a copy: what is set through s leaves with options at the end.
    FilterSettings& s = options.settings;
    // Texts other than file names come in the terminal's encoding, UTF-8.
    bool help = false, version = false, outputGiven = false;
    // The defaults are texts as well, so that they go through the same parsing and range checks as
    // values from the command line.
    std::string lockWait = "60", jobs = std::to_string(cores), types, comment, skip, order;
    std::string format, alert, split;
    bool formatGiven = false, alertGiven = false;
    std::string with;
    bool withGiven = false;
    bool typesGiven = false, commentGiven = false, skipGiven = false, nearGiven = false, sortGiven = false;
    // getopt_long keeps its place in global variables, so without this a second parse in the same
    // process would go on where the first stopped. For the same reason two threads must not parse
    // at once.
    optind = 0;  // start afresh (GNU)
    opterr = 0;  // problems are reported below, in the program's words
    // One flag for each row, to tell an option that was given from a text that merely holds its
    // default.
    std::vector<bool> given(SettingRows().size());
    // The colon that opens the option string makes a missing value come back as ':' instead of
    // '?', which the default case relies on to choose its message. The loop also moves the plain
    // arguments behind the options, so the files follow from optind on.
    for (int c; (c = getopt_long(argc, argv.data(), ":o:qj:h", Options(), nullptr)) != -1;) {
        if (c >= kSettingRow) {
            const auto index = static_cast<std::size_t>(c - kSettingRow);
            const SettingRow& row = SettingRows()[index];
            // An option given twice keeps its last value. The text is stored unjudged here; its
            // row's check runs after the loop.
            s.*row.text = CodePageFromUtf8(optarg);
            given[index] = true;
            // --nearest names N: given empty, it names none (an empty box keeps all).
            if (row.text == &FilterSettings::NearestText && s.NearestText.empty())
                return UsageError(row.refusal(s.NearestText));
            continue;
        }
        switch (c) {
            case 'o':
                options.outputPath = optarg;
                outputGiven = true;
                break;
            case kAppend:
                options.append = true;
                break;
            case kFormat:
                format = optarg;
                formatGiven = true;
                break;
            case kAlert:
                alert = optarg;
                alertGiven = true;
                break;
            case kSplit:
                split = optarg;
                // Set before the word is judged, so that a wrong word after --split is reported
                // below and not ignored.
                options.split = true;
                break;
            case kLockWait:
                lockWait = optarg;
                break;
            case kTypes:
                types = optarg;
                typesGiven = true;
                break;
            case kComment:
                comment = optarg;
                commentGiven = true;
                break;
            case kSkip:
                skip = optarg;
                skipGiven = true;
                break;
            case kUnique:
                s.EachCacheOnce = true;
                break;
            case kNear: {
                // LAT,LON: the window's two boxes in one word.
                const std::string centre = CodePageFromUtf8(optarg);
                // Only the first comma divides: "52.5,13.4" gives 52.5 and 13.4, while in
                // "52,5,13" the longitude text becomes "5,13" and is left to the checks after the
                // loop.
                const std::size_t comma = centre.find(',');
                if (comma == std::string::npos)
                    return UsageError(messages::OptionNeeds("--near", messages::kLatLon));
                s.NearLatitudeText = centre.substr(0, comma);
                s.NearLongitudeText = centre.substr(comma + 1);
                nearGiven = true;
                break;
            }
            case kAlong:
                options.routePath = optarg;
                break;
            case kSort:
                order = optarg;
                sortGiven = true;
                break;
            case kName:
                options.sourceName = CodePageFromUtf8(optarg);
                break;
            case kErrors:
                options.printErrors = true;
                break;
            case 'q':
                options.quiet = true;
                break;
            case 'j':
                jobs = optarg;
                break;
            case 'h':
                help = true;
                break;
            case kVersion:
                version = true;
                break;
            case kWith:
                with = optarg;
                withGiven = true;
                break;
            case kParkingInstead:
                s.ParkingInstead = true;
                break;
            default: {
                // The word in question: a long option as written (optind has
                // passed it), a short one by its letter.
                const std::string_view written = argv[static_cast<std::size_t>(optind - 1)];
                // The value is cut off at the '=', so "--foo=3" is named as "--foo" in the
                // message. For a short option getopt_long leaves the letter in optopt.
                const std::string word = written.starts_with("--")
                                             ? std::string(written.substr(0, written.find('=')))
                                             : std::string("-") + static_cast<char>(optopt);
                // Besides unknown names, '?' also stands for an ambiguous abbreviation and for a
                // value given to an option that takes none, such as "--quiet=1"; they all get the
                // same message.
                return UsageError(c == ':' ? messages::OptionNeedsValue(word)
                                           : messages::UnknownWord(messages::kUnknownOption, word));
            }
        }
    }
    // Help and version are answered before the files and the values are judged, so neither needs a
    // FILE. Problems met inside the loop have already returned by now, even if --help stood before
    // them.
    if (help) return {std::nullopt, HelpText(cores), 0};
    if (version) return {std::nullopt, "velkor-convert " VELKOR_VERSION "\n", 0};
    if (optind >= argc) return UsageError(std::string(messages::kNoFileGiven));
    // The end is argc and not argv.end(), which would take in the closing null. The strings are
    // copied, so the options do not depend on argv.
    options.inputPaths.assign(argv.begin() + optind, argv.begin() + argc);
    // Standard input can be read through only once, so a second "-" would find nothing left.
    if (std::count(options.inputPaths.begin(), options.inputPaths.end(), "-") > 1)
        return UsageError(std::string(messages::kStandardInputTwice));
    // Has to come before the --split check, which calls back() on the path and needs it not to be
    // empty.
    if (outputGiven && options.outputPath.empty())
        return UsageError(messages::OptionNeeds("--output", messages::kFileName));
    if (options.append && !outputGiven) return UsageError(messages::OptionNeeds("--append", "--output FILE"));
    // A --format wins over the suffix of the output file; with neither, the format stays Asc as
    // ConvertOptions sets it.
    if (formatGiven) {
        const std::optional<PoiFormat> named = PoiFormatNamed(format);
        if (!named)
            return UsageError(
                messages::UnknownWord(messages::kUnknownFormat, format, messages::kFormatWords));
        options.format = *named;
    } else if (outputGiven) {
        options.format = PoiFormatOfFileName(options.outputPath);
    }
    if (options.split) {
        if (split != "type") return UsageError(messages::UnknownWord(messages::kUnknownSplit, split, "type"));
        if (!outputGiven || options.outputPath.back() != '/')
            return UsageError(messages::OptionNeeds("--split", messages::kFolderWithSlash));
        if (options.append) return UsageError(std::string(messages::kAppendWithSplit));
    }
    // Can be judged only once the format is settled, because the suffix of --output may have
    // chosen it without any --format.
    if (options.append && options.format != PoiFormat::Asc)
        return UsageError(messages::AppendNeedsAsc(PoiFormatName(options.format)));
    if (alertGiven) {
        std::uint32_t metres = 0;
        // The number is judged before the format, so a wrong distance is reported first even where
        // the format takes no distance at all.
        if (!TryParseAlertMetres(CodePageFromUtf8(alert), metres))
            return UsageError(AlertFailureMessage(CodePageFromUtf8(alert)));
        if (options.format != PoiFormat::Gpx && options.format != PoiFormat::Gpi)
            return UsageError(messages::OptionNeeds("--alert", messages::kGpxOrGpi));
        options.formatOptions.alertMetres = metres;
    }
    // Standard output and a path that stands for an open descriptor are not files to be named, so
    // the format's rules for file names are not applied to them.
    if (options.outputPath != "-" && InheritedDescriptor(options.outputPath) < 0) {
        const std::string refusal = FileNameRefusal(options.format, CodePageFromUtf8(options.outputPath));
        if (!refusal.empty()) return UsageError(refusal);
    }
    if (options.append) {
        struct stat info {};
        // A path that stat cannot find passes, since the file may not exist yet; an existing
        // folder, pipe or device is refused, and so is an inherited descriptor.
        if (InheritedDescriptor(options.outputPath) >= 0 ||
            (::stat(options.outputPath.c_str(), &info) == 0 && !S_ISREG(info.st_mode))) {
            return UsageError(messages::AppendNeedsRegularFile(options.outputPath));
        }
    }
    // What the window's boxes would not let go of is no run either: each
    // text by its row's check, the place's halves where --near gives them
    // (both, as at the window's Append), the distance where a place or a
    // route uses it. The texts that depend on other options come last, in
    // the order they were always judged.
    const auto refusalOf = [&s](const SettingRow& row) { return SettingRefusal(row, s.*row.text); };
    // These are compared by address with the rows of the loop below, and within is subtracted from
    // the start of the table, so SettingRowNamed has to return pointers into SettingRows() itself
    // and not to copies.
    const SettingRow &latitude = *SettingRowNamed("near-lat"), &longitude = *SettingRowNamed("near-lon"),
                     &within = *SettingRowNamed("within"), &nearest = *SettingRowNamed("nearest");
    // Goes in the order of the table, so of several wrong texts the one whose row comes first is
    // reported. The four left out are judged further down, because whether or when they count
    // depends on --near and --along.
    for (const SettingRow& row : SettingRows()) {
        if (&row == &latitude || &row == &longitude || &row == &within || &row == &nearest) continue;
        if (const std::string refusal = refusalOf(row); !refusal.empty()) return UsageError(refusal);
    }
    // An --along with an empty name counts as a route here and is refused by its own check below.
    const bool placeOrRoute = nearGiven || options.routePath;
    if (nearGiven) {
        // The place as a whole comes before its halves. Both failures give kIncompletePlace,
        // whatever text IncompletePlaceRefusal returned.
        if (!s.NearPlace() || !IncompletePlaceRefusal(s).empty())
            return UsageError(std::string(kIncompletePlace));
        for (const SettingRow* half : {&latitude, &longitude}) {
            if (const std::string refusal = refusalOf(*half); !refusal.empty()) return UsageError(refusal);
        }
    }
    // The distance from the table's start is the row's index, the same one the parse loop used to
    // set given. The flag is tested rather than the text, so a --within that could have no effect
    // is refused even when its value is fine.
    if (given[static_cast<std::size_t>(&within - SettingRows().data())] && !placeOrRoute)
        return UsageError(messages::OptionNeeds("--within", messages::kNearOrAlong));
    if (const std::string refusal = refusalOf(within); placeOrRoute && !refusal.empty())
        return UsageError(refusal);
    if (options.routePath && options.routePath->empty())
        return UsageError(messages::OptionNeeds("--along", messages::kFileName));
    if (const std::string refusal = refusalOf(nearest); !refusal.empty()) return UsageError(refusal);
    // An empty text means that --nearest was not asked for: given empty, it was already refused in
    // the parse loop.
    if (!s.NearestText.empty() && !placeOrRoute)
        return UsageError(messages::OptionNeeds("--nearest", messages::kNearOrAlong));
    if (sortGiven) {
        // Compared without the blanks around it, so " route " is accepted; the message for an
        // unknown word quotes the text as given.
        const std::string_view word = Trimmed(order);
        if (word == "input") {
            s.Order = OutputOrder::Input;
        } else if (word == "distance") {
            s.Order = OutputOrder::Distance;
        } else if (word == "route") {
            s.Order = OutputOrder::Route;
        } else {
            return UsageError(messages::UnknownWord(messages::kUnknownOrder, order, messages::kOrderWords));
        }
        // A distance can be measured from a place or a route, but the order along a route needs
        // the line itself, so for that --near is not enough.
        if (s.Order == OutputOrder::Distance && !nearGiven && !options.routePath)
            return UsageError(messages::OptionNeeds("--sort distance", messages::kNearOrAlong));
        if (s.Order == OutputOrder::Route && !options.routePath)
            return UsageError(messages::OptionNeeds("--sort route", "--along"));
    }
    double seconds = 0;
    // Written as a negated range so that "nan", which from_chars accepts for a double, is refused:
    // every comparison with it is false. "inf" fails the upper bound.
    if (!WholeNumber(lockWait, seconds) || !(seconds >= 0 && seconds <= 86400))
        return UsageError(messages::OptionNeeds("--lock-wait", messages::kLockWaitSeconds));
    // Fractions count down to the millisecond and the rest is cut off: 0.25 gives 250 ms, 0.0015
    // gives 1 ms. The range check above keeps the product well within long long.
    options.lockWait = std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
    unsigned jobCount = 0;
    // As the number is unsigned, from_chars refuses "-1" itself instead of wrapping it round to a
    // huge count.
    if (!WholeNumber(jobs, jobCount) || jobCount < 1 || jobCount > 256)
        return UsageError(messages::OptionNeeds("--jobs", messages::kJobsCount));
    options.jobs = jobCount;

    std::string unknown;
    if (typesGiven) {
        // "all" is every type, the other words beside it no matter.
        const std::vector<std::string_view> listed = ListWords(types);
        // The other words are still checked for spelling, so "all,foo" is refused because of foo.
        // "all" is taken out first, to leave only those words for SetSwitches: "all,multi" becomes
        // "multi,", whose last comma does no harm.
        if (std::find(listed.begin(), listed.end(), "all") != listed.end()) {
            std::string rest;
            for (const std::string_view word : listed) {
                if (word != "all") rest += std::string(word) + ",";
            }
            if (!SetSwitches(s, "types", rest, unknown))
                return UsageError(messages::UnknownWord(messages::kUnknownCacheType, unknown));
            // Must follow SetSwitches, which clears all the switches of the option before it sets
            // the named ones.
            for (const SwitchRow& row : SwitchRows()) {
                if (row.listOption == "types") s.*row.on = true;
            }
        } else if (!SetSwitches(s, "types", types, unknown)) {
            return UsageError(messages::UnknownWord(messages::kUnknownCacheType, unknown));
        }
    }
    // An empty list is valid and clears every switch of --skip, so nothing is left out by status.
    if (skipGiven && !SetSwitches(s, "skip", skip, unknown))
        return UsageError(messages::UnknownWord(messages::kUnknownStatus, unknown));
    if (commentGiven) {
        // Counts only when it is the whole list; in "none,text" it is looked up like any other
        // word.
        if (Trimmed(comment) == "none") {
            s.AddWaypointId = s.AddCacheType = s.AddCacheSize = s.AddText = false;
        } else if (!SetSwitches(s, "comment", comment, unknown)) {
            return UsageError(messages::UnknownWord(messages::kUnknownCommentPart, unknown));
        }
    }
    if (withGiven) {
        // The kinds named replace whatever the settings held, and an empty list leaves none.
        s.WithChildren = 0;
        for (const std::string_view word : ListWords(with)) {
            unsigned bit = 0;
            for (std::size_t i = 0; i < kChildKindCount; ++i) {
                // Each kind has the bit of its position, so the kinds at 0 and 2 together give 1 |
                // 4 = 5. A shifted 1 is never zero, which lets 0 mean that no kind matched; this
                // holds while there are no more kinds than bits in an unsigned.
                if (word == ChildKindWord(static_cast<ChildKind>(i))) bit = 1u << i;
            }
            if (bit == 0) return UsageError(messages::UnknownWord(messages::kUnknownWaypointKind, word));
            s.WithChildren |= bit;
        }
    }
    // Moved to spare copying the settings and paths; s still refers into options and must not be
    // used after this.
    return {std::move(options), {}, 0};
}

}  // namespace velkor
