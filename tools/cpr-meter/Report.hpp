// The reports of a meter run: the JSON object other tools read, the text a person reads, and
// an SVG chart of the trace with the compressions marked.
#pragma once

#include <string>

#include "Meter.hpp"

namespace cpr::meter {

std::string jsonReport(const MeterRun& run, bool withChecks);
std::string textReport(const MeterRun& run);
std::string svgChart(const MeterRun& run);

}  // namespace cpr::meter
