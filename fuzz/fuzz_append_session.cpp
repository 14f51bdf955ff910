// Several files of any kind Appended one after another into one output, as
// velkor-convert and the window do: each file gives what it gives alone
// (its bytes in pieces or read anywhere alike), a refused file gives
// nothing at all, and the caches it would have converted are not taken
// for repeats by the files after it.
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "input/append_session.h"
#include "input/random_access.h"
#include "input/refused_file.h"

namespace {

// Where the fuzzer's bytes are cut into files.
constexpr std::string_view kFileBreak =
    "\x01\x02"
    "FILE";
constexpr std::size_t kMostFiles = 4;

struct FileOutcome {
    std::vector<std::string> given;  // output lines and failures, in order
    bool refused = false;
    std::string refusal;
};

// Converts the files one after another with one set of converted IDs; in
// pieces of the given size, or each read anywhere (piece 0). Files whose
// skip flag is set are not read at all. gpxPiece: GPX read anywhere is cut
// into pieces of about this size, parsed on threads (0: in one piece).
std::vector<FileOutcome> Convert(const std::vector<std::string_view>& files, const std::vector<bool>& skip,
                                 const velkor::FilterSettings& settings, std::size_t piece,
                                 std::size_t gpxPiece = 0) {
    velkor::SeenWaypoints seen;
    std::vector<FileOutcome> outcomes(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (skip[i]) continue;
        FileOutcome& outcome = outcomes[i];
        velkor::SessionSinks sinks;
        sinks.line = [&](std::string_view line) { outcome.given.push_back("L" + std::string(line)); };
        sinks.failure = [&](std::string_view entry, std::size_t line, std::string_view message) {
            outcome.given.push_back("F" + std::string(entry) + ":" + std::to_string(line) + ":" +
                                    std::string(message));
        };
        // Names alternate between the dialects.
        const std::string name = (i % 2 == 0 ? "GC_" : "NC_") + std::to_string(i) + ".db";
        velkor::AppendSession session(name, name, settings, sinks, {},
                                      settings.EachCacheOnce ? &seen : nullptr);
        const std::string_view bytes = files[i];
        if (gpxPiece > 0) session.ReadGpxOnThreads(3, gpxPiece);
        try {
            if (piece == 0) {
                session.Read(velkor::MemoryBytes(bytes));
            } else {
                for (std::size_t at = 0; at < bytes.size(); at += piece) {
                    if (!session.Feed(bytes.substr(at, piece))) break;
                }
                session.Finish();
            }
        } catch (const velkor::RefusedFile& refused) {
            FUZZ_CHECK(!refused.message().empty());
            // Nothing of a refused file went out.
            FUZZ_CHECK(outcome.given.empty());
            outcome.refused = true;
            outcome.refusal = refused.message();
        }
    }
    return outcomes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size < 2) return 0;
    velkor::FilterSettings settings;
    settings.EachCacheOnce = (data[0] & 1) != 0;
    settings.SkipFound = (data[0] & 2) != 0;
    settings.KeepOther = (data[0] & 4) != 0;
    const std::size_t piece = 1 + data[1] % 64;
    std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    std::vector<std::string_view> files;
    while (files.size() + 1 < kMostFiles) {
        const std::size_t cut = rest.find(kFileBreak);
        if (cut == std::string_view::npos) break;
        files.push_back(rest.substr(0, cut));
        rest.remove_prefix(cut + kFileBreak.size());
    }
    files.push_back(rest);
    if (files.size() < 2) return 0;

    // Every file Appended, in pieces: a refused one is passed over, as the
    // window's next Append passes over the one refused before it.
    const std::vector<bool> none(files.size(), false);
    const std::vector<FileOutcome> together = Convert(files, none, settings, piece);
    // The same without the refused files, each read anywhere: the same lines
    // and failures file by file, so a refused file left no trace behind.
    std::vector<bool> refused(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) refused[i] = together[i].refused;
    const std::vector<FileOutcome> without = Convert(files, refused, settings, 0);
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (refused[i]) continue;
        FUZZ_CHECK(!without[i].refused);
        FUZZ_CHECK(without[i].given == together[i].given);
    }
    // A file refused in pieces is refused read anywhere too.
    const std::vector<FileOutcome> anywhere = Convert(files, none, settings, 0);
    for (std::size_t i = 0; i < files.size(); ++i) FUZZ_CHECK(anywhere[i].refused == refused[i]);
    // GPX cut into pieces parsed at once gives what it gives in one piece:
    // the same lines, failures and refusals (message, line and column).
    const std::vector<FileOutcome> cut = Convert(files, none, settings, 0, piece * 16);
    for (std::size_t i = 0; i < files.size(); ++i) {
        FUZZ_CHECK(cut[i].given == anywhere[i].given);
        FUZZ_CHECK(cut[i].refusal == anywhere[i].refusal);
    }
    return 0;
}
