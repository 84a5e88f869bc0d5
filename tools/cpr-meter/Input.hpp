// A recording file read once, as a stream: the reader checks each row and learns the file's
// units on the way, and hands every reading over as the file has it. Standard input, pipes
// and process substitution read like files; no input is held in memory whatever its length.
#pragma once

#include <functional>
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

}  // namespace cpr::meter
