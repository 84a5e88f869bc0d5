// `cpr-meter history`: a history file of the trainer's save store read on a desktop, so that a
// researcher can read a phone's records. The store writes its JSON either plain or as Base64
// of a random 16-byte IV followed by the AES-256-CBC ciphertext (PKCS#7 padding) under the
// SHA-256 digest of the key text. The key is the deployment's: given with --key or read from
// a settings file's SAVE_DATA_DEFAULT_KEY; none is built in.
//
// A record that cannot be read is counted and left out; the others are all given.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/measure/ResultRecord.hpp"

namespace cpr::meter {

struct HistoryFile {
    bool ok = false;
    std::string error;                   // "FILE: what"
    std::vector<HistoryRecord> records;  // oldest first
    std::size_t unreadable = 0;
};

HistoryFile readHistoryFile(const std::string& path, const std::optional<std::string>& key);

// The key of a deployment settings file (its SAVE_DATA_DEFAULT_KEY); nothing, with `error`
// set, when the file cannot be read or names no key.
std::optional<std::string> keyFromSettings(const std::string& path, std::string& error);

// The records as CSV (the trainer's export) or as JSON: {"format": 1, "records": [...]}, each
// record as stored, a meter run with its four figures beside its fields.
std::string historyCsvReport(const HistoryFile& file);
std::string historyJsonReport(const HistoryFile& file);

}  // namespace cpr::meter
