// A recording file read as a stream, twice: the first reading checks it and learns its units,
// the second hands its readings over one by one. Standard input and other streams that cannot
// be read again (pipes, process substitution) are copied to an unnamed temporary file on the
// way through the first reading, so no input is held in memory whatever its length.
#pragma once

#include <string>

#include "app/measure/Recording.hpp"

namespace cpr::meter {

struct StreamedRecording {
    bool ok = false;
    std::string error;  // "FILE:LINE: what" or "FILE: what"
    RecordingUnits units;
};

// `path` "-" is standard input, named "<stdin>" in messages. `firstPass`, when given, sees
// the readings of the first reading as the file has them.
StreamedRecording streamRecording(const std::string& path, const RecordingReader::Sink& sink,
                                  const RecordingReader::Sink& firstPass = {});

}  // namespace cpr::meter
