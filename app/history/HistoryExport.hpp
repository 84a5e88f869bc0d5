// The history as a researcher or an instructor reads it: CSV (one row a record, oldest first,
// a header that names each column with its unit) and JSON (the records as stored, each meter
// run with its four figures beside its fields). The figures are written as the screens show
// them, so a row reads as the screen did.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/history/History.hpp"

namespace cpr {

constexpr const char* kHistoryExportFile = "cpr-history.csv";

std::string historyCsv(const std::vector<HistoryRecord>& records);
std::string historyJson(const std::vector<HistoryRecord>& records);

// How the screens and the export write a figure: a count whole, a time or a depth to a tenth,
// a share or a rate whole; "" for a figure without a divisor.
std::string figureText(double value, bool whole);
std::string figureText(const std::optional<double>& value);

}  // namespace cpr
