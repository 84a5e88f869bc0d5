/*
 * Reads a saved training history, plain JSON or enciphered, into records and writes records out
 * again as CSV or JSON. Text that does not begin like JSON is decoded from base64 and deciphered
 * with the caller's key before it is parsed. Each entry is then checked field by field: a bad
 * entry is only counted, while a file that cannot be opened or parsed yields an error text with
 * its path. The key comes from the caller, who can fetch it from a settings file first.
 */
#include "HistoryFile.hpp"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

namespace cpr::meter {

namespace {

using nlohmann::json;
using namespace record_keys;

constexpr std::size_t kIvLength = 16;   // bytes: AES's block
constexpr std::size_t kKeyLength = 32;  // bytes: AES-256, the digest's length

std::optional<std::string> readWhole(const std::string& path) {
    // Binary mode keeps the bytes as they are, with no translation of line ends.
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool looksPlain(const std::string& text) {
    // Neither bracket belongs to the base64 alphabet, so the first character is enough to tell the
    // two forms apart. A list passes here but is refused later, because the document must be an
    // object.
    return !text.empty() && (text.front() == '{' || text.front() == '[');
}

// Standard alphabet with its padding, nothing else: as the store writes it.
std::optional<std::string> base64Decode(const std::string& text) {
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // An equals sign is accepted only in the last two places.
        const bool padding = c == '=' && i + 2 >= text.size();
        if (!std::isalnum(c) && c != '+' && c != '/' && !padding) return std::nullopt;
    }
    std::string out(text.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts three bytes for every four characters, padding included, so the
    // padded bytes are cut off here. "QQ==" gives 3, less 2, which leaves the one byte "A".
    const std::size_t padding = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
    out.resize(static_cast<std::size_t>(n) - padding);
    return out;
}

// The sealed bytes are the 16 byte initialisation vector followed by the AES-256-CBC text. The
// cipher key is the SHA-256 digest of the given key, so a key of any length yields the 32 bytes
// needed.
std::optional<std::string> decipher(const std::string& sealed, const std::string& key) {
    // Without at least one byte after the vector there is nothing to decipher.
    if (sealed.size() <= kIvLength) return std::nullopt;
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(key.data()), key.size(), digest);
    static_assert(SHA256_DIGEST_LENGTH == kKeyLength);
    // The smart pointer frees the context on every way out, the early returns included.
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
    const auto* iv = reinterpret_cast<const unsigned char*>(sealed.data());
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, digest, iv) != 1) {
        return std::nullopt;
    }
    const std::size_t length = sealed.size() - kIvLength;
    // OpenSSL may write up to one block more than it is given, hence the spare 16 bytes. The
    // resize at the end trims the buffer to what was written.
    std::string plain(length + kIvLength, '\0');
    int written = 0, last = 0;
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    if (EVP_DecryptUpdate(ctx.get(), out, &written,
                          reinterpret_cast<const unsigned char*>(sealed.data()) + kIvLength,
                          static_cast<int>(length)) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), out + written, &last) != 1) {
        return std::nullopt;
    }
    plain.resize(static_cast<std::size_t>(written + last));
    return plain;
}

bool isWhole(const json& v) {
    // The finite test comes first because infinity equals its own floor. 3.0 counts as whole, 3.5
    // does not.
    return v.is_number() && std::isfinite(v.get<double>()) &&
           std::floor(v.get<double>()) == v.get<double>();
}

std::optional<HistoryRecord> recordFrom(const json& v) {
    // Indexing a const JSON object with a missing key is undefined, so contains is asked before
    // each such access in this function.
    if (!v.is_object() || !v.contains(kTime) || !v[kTime].is_string()) return std::nullopt;
    HistoryRecord r;
    r.time = v[kTime].get<std::string>();
    const std::string activity = v.value(kActivity, std::string());
    if (activity == kMeter) {
        r.activity = Activity::Meter;
        for (const ResultField& f : kResultFields) {
            const std::string name(f.name);
            // One missing or wrongly typed field refuses the whole entry, so a record never
            // reaches the caller half filled.
            if (!v.contains(name) || !v[name].is_number()) return std::nullopt;
            if (f.whole && !isWhole(v[name])) return std::nullopt;
            f.set(r.run, v[name].get<double>());
        }
        if (!v.contains(kVerdict) || !v[kVerdict].is_object()) return std::nullopt;
        for (const VerdictField& field : kVerdictFields) {
            const std::string name(field.name);
            const json& verdict = v[kVerdict];
            if (!verdict.contains(name) || !verdict[name].is_boolean()) return std::nullopt;
            r.verdict.*field.member = verdict[name].get<bool>();
        }
        return r;
    }
    if (activity != kQuiz) return std::nullopt;
    r.activity = Activity::Quiz;
    for (auto [name, member] :
         {std::pair{kScore, &QuizFigures::score}, std::pair{kQuestions, &QuizFigures::questions},
          std::pair{kPassMark, &QuizFigures::passMark}}) {
        if (!v.contains(name) || !isWhole(v[name])) return std::nullopt;
        r.quiz.*member = v[name].get<int>();
    }
    if (!v.contains(kPassed) || !v[kPassed].is_boolean()) return std::nullopt;
    r.quiz.passed = v[kPassed].get<bool>();
    // The store's JSON writes an empty list as an empty table: {}.
    const json none = json::array();
    // An empty object stands for an empty list. A missing list becomes null instead and is refused
    // by the next test.
    const json& wrong = v.contains(kWrongQuestions) && v[kWrongQuestions] == json::object()
                            ? none
                            : v.value(kWrongQuestions, json());
    if (!wrong.is_array()) return std::nullopt;
    for (const json& n : wrong) {
        if (!isWhole(n)) return std::nullopt;
        r.quiz.wrongQuestions.push_back(n.get<int>());
    }
    return r;
}

HistoryFile failed(const std::string& path, const std::string& what) {
    HistoryFile f;
    f.error = path + ": " + what;
    return f;
}

// Writes the fields that recordFrom reads, plus the derived figures for a meter run, which
// recordFrom ignores.
json recordJson(const HistoryRecord& r) {
    json v = {{kTime, r.time}};
    if (r.activity == Activity::Quiz) {
        v[kActivity] = kQuiz;
        v[kScore] = r.quiz.score;
        v[kQuestions] = r.quiz.questions;
        v[kPassMark] = r.quiz.passMark;
        v[kPassed] = r.quiz.passed;
        v[kWrongQuestions] = r.quiz.wrongQuestions;
        return v;
    }
    v[kActivity] = kMeter;
    for (const ResultField& f : kResultFields) {
        const double value = f.get(r.run);
        // Whole fields go out as integers, so 110 is printed as 110 and not as 110.0.
        v[std::string(f.name)] = f.whole ? json(static_cast<long long>(value)) : json(value);
    }
    json verdict = json::object();
    for (const VerdictField& field : kVerdictFields) {
        verdict[std::string(field.name)] = r.verdict.*field.member;
    }
    v[kVerdict] = verdict;
    json figures = json::object();
    const ResultFigures shown = resultFigures(r.run);
    for (const FigureField& f : kFigureFields) {
        // A figure without a value is left out rather than written as null.
        if (auto figure = shown.*f.member) figures[std::string(f.name)] = *figure;
    }
    v["figures"] = figures;
    return v;
}

}  // namespace

HistoryFile readHistoryFile(const std::string& path, const std::optional<std::string>& key) {
    std::optional<std::string> content = readWhole(path);
    if (!content) return failed(path, "cannot be read");
    std::string text = std::move(*content);
    if (!looksPlain(text)) {
        if (!key || key->empty()) {
            return failed(path, "is enciphered: give the store's key with --key or --settings");
        }
        std::optional<std::string> sealed = base64Decode(text);
        if (!sealed) return failed(path, "is neither JSON nor an enciphered history");
        std::optional<std::string> plain = decipher(*sealed, *key);
        // The beginning is tested again because a wrong key can by chance leave valid padding, and
        // the result would then be noise.
        if (!plain || !looksPlain(*plain)) return failed(path, "does not open with this key");
        text = std::move(*plain);
    }
    // With exceptions turned off, a syntax error gives a discarded value, which the next test
    // catches.
    json document = json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object() || !document.contains("records") ||
        !document["records"].is_array()) {
        return failed(path, "holds no history");
    }
    HistoryFile file;
    file.ok = true;
    for (const json& entry : document["records"]) {
        if (auto record = recordFrom(entry)) {
            file.records.push_back(std::move(*record));
        } else {
            // The file still counts as read; the caller learns from this number how many entries
            // were dropped.
            ++file.unreadable;
        }
    }
    return file;
}

// The error text is written only on failure. A key that is present but empty is returned as it is,
// and readHistoryFile treats it like no key.
std::optional<std::string> keyFromSettings(const std::string& path, std::string& error) {
    std::optional<std::string> content = readWhole(path);
    if (!content) {
        error = path + ": cannot be read";
        return std::nullopt;
    }
    json settings = json::parse(*content, nullptr, false);
    if (settings.is_discarded() || !settings.is_object() ||
        !settings.contains("SAVE_DATA_DEFAULT_KEY") ||
        !settings["SAVE_DATA_DEFAULT_KEY"].is_string()) {
        error = path + ": names no SAVE_DATA_DEFAULT_KEY";
        return std::nullopt;
    }
    return settings["SAVE_DATA_DEFAULT_KEY"].get<std::string>();
}

std::string historyCsvReport(const HistoryFile& file) {
    return historyCsv(file.records);
}

std::string historyJsonReport(const HistoryFile& file) {
    // Created as an array so that a history without records is written as [] and not as null.
    json records = json::array();
    for (const HistoryRecord& r : file.records)
        records.push_back(recordJson(r));
    return json{{"format", 1}, {"records", records}}.dump(2) + "\n";
}

}  // namespace cpr::meter
