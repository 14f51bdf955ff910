#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "input/gpx_reader.h"
#include "input/random_access.h"

namespace velkor {

// A GPX file read on several threads: cut between two <wpt> elements of
// the root into pieces of about pieceBytes, each parsed at once behind the
// document's own bytes up to the end of the root's start tag (its
// declaration, encoding and namespaces). The pieces count only as far as
// the parse in order proves each cut: the piece before it ends exactly
// after a </wpt> of the root, only blanks follow up to the next piece,
// which begins with a <wpt> of the root. Where a proof fails, the last
// proven reader goes on alone over the rest of the file. The sinks are
// called on the calling thread, in the order of the file, with the lines
// of the whole file; a refusal is the one a reading in one piece gives.
struct GpxPieceReaders {
    // A reader of one document into the given sinks (child: empty where
    // a cache's own waypoints are not wanted). Called on the parsing
    // threads, several at once.
    std::function<std::unique_ptr<GpxReader>(GpxReader::RecordSink record, GpxReader::ChildSink child)> make;
    GpxReader::RecordSink record;
    GpxReader::ChildSink child;
};

// False where the file is not worth cutting (smaller than two pieces, no
// cut found, the root not found early): nothing was read, the caller reads
// it in one piece. pieceBytes must be at least 64 KiB; at most threads
// pieces are parsed at once, and twice as many read ahead. The file is read
// on the calling thread only.
bool ReadGpxInPieces(const RandomAccessBytes& file, const GpxPieceReaders& readers, unsigned threads,
                     std::size_t pieceBytes);

}  // namespace velkor
