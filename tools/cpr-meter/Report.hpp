// The reports of a meter run: the JSON object other tools read (described by the schema in
// report.schema.json, which `cpr-meter schema` prints), the text a person reads, and an SVG
// chart of the run: the trace with the compressions marked, each compression's depth against
// the band that counts as correct, and the rate against its band, on labelled axes.
#pragma once

#include <string>

#include "Meter.hpp"

namespace cpr::meter {

// The JSON report's layout; a new version whenever a field is renamed, removed or changes
// its meaning.
constexpr int kReportSchemaVersion = 2;

std::string versionText();
std::string reportSchema();
std::string jsonReport(const MeterRun& run, bool withChecks);
std::string textReport(const MeterRun& run);
std::string svgChart(const MeterRun& run);

}  // namespace cpr::meter
