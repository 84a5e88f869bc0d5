// A recording file read once: the reader checks each row and learns the file's units on the
// way, and hands every reading over as the file has it, as a stream (standard input, pipes
// and process substitution read like files). No input is held in memory beyond a few pieces,
// whatever its length. analyseFile reads a file's lines ahead on worker threads and measures
// its readings on a thread of its own; its run and its messages are what reading it on one
// thread gives.
#pragma once

#include <cstddef>
#include <string>

#include "Meter.hpp"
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

// The readings held before the units are taken as settled: 20 s at 100 a second.
constexpr std::size_t kSettleReadings = 2000;

struct FileAnalysis {
    bool ok = false;
    std::string error;  // as StreamedRecording's
    MeterRun run;       // `source` left empty
    int passes = 0;     // over the input: 2 when its end contradicted its beginning
};

// The run of a recording file (`path` "-": standard input), measured as it is read. Once the
// first kSettleReadings clearly tell the units, only that way of reading is measured; should
// the whole file decide otherwise, a regular file is measured again from its start with the
// units it decided. A stream, which cannot be read again, is measured every way throughout.
// The run is the one measuring every way would give.
FileAnalysis analyseFile(const std::string& path, const MeterOptions& options);

}  // namespace cpr::meter
