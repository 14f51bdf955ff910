#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/conversion_run.h"
#include "conversion/gpx_reader.h"

namespace velkor {

// What a file holds, told by its first bytes, whatever its name.
enum class InputKind { Export, Gpx, Zip };

// A zip archive starts with a local file header (or, empty, with its end
// record); GPX with "<?xml" or "<gpx" after an optional byte order mark and
// blanks (UTF-16 with its byte order mark and "<"). Anything else is an
// export. Null while head may still become GPX: blanks only so far, or the
// start of a GPX opening cut short.
std::optional<InputKind> DetectInputKind(std::string_view head, bool complete);

// The records of an input, fed to a run as its bytes come: an export's
// lines, or the caches of GPX (read in the GC dialect). The kind is told by
// the first bytes; a zip archive is not read here (see zip_archive.h).
class CacheInput {
public:
    explicit CacheInput(ConversionRunner& run);

    // False once the run wants no more (a NUL ended an export). Throws
    // GpxError for GPX the reader refuses, std::invalid_argument for a zip.
    bool Feed(std::string_view bytes);
    void Finish();
    // Known once enough bytes came (and always after Finish).
    std::optional<InputKind> Kind() const { return kind_; }

private:
    bool Route(std::string_view bytes);

    ConversionRunner& run_;
    std::optional<InputKind> kind_;
    std::string head_;  // bytes held until the kind is known
    std::optional<GpxReader> gpx_;
};

// The caches of a zip archive's .gpx files (see ReadZipGpx), each read as a
// document of its own with lines counted from 1, in the GC dialect. entry
// is told the name of each file before its records. Throws ZipError, and
// GpxError with the entry's name.
void FeedZipGpx(std::string_view archive, ConversionRunner& run,
                const std::function<void(std::string_view entry)>& entry = {});

// The text of a zip archive's .gpx files one after another, as the window
// shows them: each starts on a line of its own, without a byte order mark.
// CacheInput reads it as FeedZipGpx reads the archive, but that its lines
// count on through the files.
std::string JoinedZipGpx(std::string_view archive);

}  // namespace velkor
