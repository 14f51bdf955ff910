// The GPX reader (and, for input that starts as a zip archive does, the
// archive reader in front of it) on any bytes: it refuses or reads, never
// crashes, and the pieces the bytes come in change nothing.
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "input/append_session.h"
#include "input/gpx_reader.h"
#include "input/input_kind.h"
#include "input/random_access.h"
#include "input/refused_file.h"
#include "input/zip_archive.h"

namespace {

struct Outcome {
    std::vector<std::string> records;  // each record's fields and line, joined
    std::string refusal;               // the reason; empty when read
};

Outcome Read(std::string_view bytes, std::size_t piece,
             const velkor::FieldLengths& kept = velkor::kWholeFields) {
    Outcome outcome;
    std::size_t lastLine = 0;
    velkor::GpxReader reader(
        [&](const velkor::CacheRecord& record, std::size_t line) {
            FUZZ_CHECK(line >= 1 && line >= lastLine);
            lastLine = line;
            std::string seen = std::to_string(line);
            for (std::size_t i = 0; i < velkor::kCacheFieldCount; ++i) {
                const auto field = static_cast<velkor::CacheField>(i);
                if (!record.Has(field)) {
                    seen += "|-";
                    continue;
                }
                const std::string_view text = record.Get(field);
                // A record's text is one line of the code page.
                FUZZ_CHECK(text.find_first_of("\r\n") == std::string_view::npos);
                seen += "|+";
                seen += text;
            }
            outcome.records.push_back(std::move(seen));
        },
        kept);
    try {
        for (std::size_t at = 0; at < bytes.size(); at += piece) reader.Feed(bytes.substr(at, piece));
        reader.Finish();
    } catch (const velkor::XmlRefusal& refusal) {
        outcome.refusal = refusal.reason;
        FUZZ_CHECK(!outcome.refusal.empty() && refusal.line >= 1);
    }
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size < 1) return 0;
    const std::size_t piece = 1 + data[0] % 64;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    // Archives as the session tells them (bytes that only start with "PK"
    // are an export to it, though minizip may find an archive in them).
    if (velkor::DetectInputKind(bytes, true) == velkor::InputKind::Zip) {
        // An archive read whole gives the caches of its files each read
        // alone (with the names of the files), or is refused where one is.
        std::vector<std::pair<std::string, std::string>> files;
        try {
            velkor::ReadZipGpx(velkor::MemoryBytes(bytes),
                               {[&](std::string_view name) { files.emplace_back(name, ""); },
                                [&](std::string_view more) { files.back().second += more; }, [] {}});
        } catch (const velkor::ZipRefusal&) {
            return 0;
        } catch (const velkor::XmlRefusal&) {
            FUZZ_CHECK(false);  // no reader stood between
        }
        velkor::FilterSettings settings;
        settings.LonMinText = "x";  // every record that reaches the box fails: each is named
        // Each file read alone keeps of its fields what the session keeps.
        const velkor::FieldLengths kept = velkor::FieldBytesUsed(settings);
        std::vector<std::string> alone;
        bool refused = false;
        for (const auto& [name, file] : files) {
            const Outcome one = Read(file, file.size() + 1, kept);
            FUZZ_CHECK(one.refusal.empty() == Read(file, piece, kept).refusal.empty());
            if (!one.refusal.empty()) {
                refused = true;
                break;
            }
            for (const std::string& record : one.records) alone.push_back(name + ":" + record);
        }
        std::vector<std::string> together;
        velkor::SessionSinks sinks;
        sinks.failure = [&](std::string_view entry, std::size_t line, std::string_view) {
            together.push_back(std::string(entry) + ":" + std::to_string(line));
        };
        std::vector<std::string> failedAlone;
        for (const std::string& record : alone) failedAlone.push_back(record.substr(0, record.find('|')));
        velkor::AppendSession session("pq.zip", "pq.zip", settings, sinks);
        try {
            session.Read(velkor::MemoryBytes(bytes));
            FUZZ_CHECK(!refused);
            // A record with both coordinates as numbers fails on the bound; the
            // others fail on their coordinates: every record is named once.
            FUZZ_CHECK(together == failedAlone);
        } catch (const velkor::RefusedFile&) {
            FUZZ_CHECK(refused);
        }
        return 0;
    }
    const Outcome whole = Read(bytes, bytes.size() + 1);
    const Outcome pieces = Read(bytes, piece);
    // Refused or read alike. (Where expat cannot yet tell the encoding, as
    // for text that starts with a NUL, the place it names may move with the
    // pieces; the refusal stays.) A text that is read gives the same caches.
    FUZZ_CHECK(pieces.refusal.empty() == whole.refusal.empty());
    if (whole.refusal.empty()) {
        FUZZ_CHECK(pieces.records == whole.records);
    }
    return 0;
}
