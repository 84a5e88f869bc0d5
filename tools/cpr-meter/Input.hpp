// A recording file read once: the reader checks each row and learns the file's units on the
// way, and hands every reading over as the file has it, as a stream (standard input, pipes
// and process substitution read like files) or, for a large regular file, in pieces side by
// side. No input is held in memory beyond a few pieces, whatever its length.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>

#include "app/measure/Recording.hpp"

namespace cpr::meter {

struct StreamedRecording {
    bool ok = false;
    std::string error;  // "FILE:LINE: what" or "FILE: what"
    RecordingUnits units;
};

// `path` "-" is standard input, named "<stdin>" in messages. `sink` sees every reading in the
// file's own units and direction; `units` in the answer says how to read them.
StreamedRecording streamRecording(const std::string& path, const RecordingReader::Sink& sink);

// The same, with the reading on a thread of its own: `batches` sees the readings in order, a
// few thousand at a time, on the calling thread, while the next ones are read. At most a few
// batches are held, so memory stays flat.
using ReadingBatchSink = std::function<void(std::span<const RecordedReading>)>;
StreamedRecording streamRecordingAlongside(const std::string& path,
                                           const ReadingBatchSink& batches);

// A regular file of at least two pieces, read in pieces of `pieceBytes` on `threads` threads
// side by side (0: as many as the machine has to spare, at most 3), at most a few pieces
// ahead of `batches`, which sees the readings in file order. Nothing when the file is not
// read so (not a regular file, short, times as a clock, or refused anywhere): `batches` may
// then have seen some readings, and the file is to be read in one piece by the above, which
// names the lines of its faults.
std::optional<StreamedRecording> streamRecordingInPieces(const std::string& path,
                                                         const ReadingBatchSink& batches,
                                                         std::size_t pieceBytes = 1 << 20,
                                                         unsigned threads = 0);

}  // namespace cpr::meter
