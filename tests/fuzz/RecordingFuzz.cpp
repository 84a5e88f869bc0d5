// The recording reader on any bytes: no crash, a short message for every refusal, and the
// same outcome whether the bytes come whole, in pieces of any size, or with their lines
// scanned ahead.
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "FuzzSupport.hpp"
#include "app/measure/Recording.hpp"

namespace {

// The reader fed in pieces whose sizes come from the input's first byte.
cpr::RecordingResult inPieces(std::string_view text, std::size_t piece) {
    cpr::RecordingReader first("f.csv");
    bool ok = true;
    for (std::size_t at = 0; ok && at < text.size(); at += piece)
        ok = first.feed(text.substr(at, piece));
    if (!ok || !first.finish()) return {std::nullopt, first.error()};
    cpr::Recording rec;
    rec.format = first.units().format;
    cpr::RecordingReader second(
        "f.csv", first.units(),
        [&rec](const cpr::RecordedReading& r, std::size_t) { rec.readings.push_back(r); });
    for (std::size_t at = 0; ok && at < text.size(); at += piece)
        ok = second.feed(text.substr(at, piece));
    if (!ok || !second.finish()) return {std::nullopt, second.error()};
    return {std::move(rec), {}};
}

// The first reading as cpr-meter does it: the lines one by one until the header is read, the
// rest in pieces of whole lines scanned ahead; the readings as the file has them.
cpr::RecordingResult scannedAhead(std::string_view text, std::size_t piece) {
    cpr::Recording rec;
    cpr::RecordingReader reader(
        "f.csv", [&rec](const cpr::RecordedReading& r, std::size_t) { rec.readings.push_back(r); });
    bool ok = true;
    std::optional<cpr::RecordingReader::Scanner> scanner;
    std::vector<cpr::ScannedLine> scanned;
    while (ok && !text.empty()) {
        if (!scanner && reader.layoutKnown() && reader.atLineStart()) scanner = reader.scanner();
        const std::size_t nl = text.find('\n');
        if (!scanner || nl == std::string_view::npos) {
            const std::size_t n = nl == std::string_view::npos ? text.size() : nl + 1;
            ok = reader.feed(text.substr(0, n));
            text.remove_prefix(n);
            continue;
        }
        // Whole lines of about `piece` bytes.
        std::size_t cut = text.rfind('\n', std::max(piece, nl));
        const std::string_view bytes = text.substr(0, cut + 1);
        scanned.clear();
        scanner->scan(bytes, scanned);
        ok = reader.feedScanned(bytes, scanned);
        text.remove_prefix(cut + 1);
    }
    if (!ok || !reader.finish()) return {std::nullopt, reader.error()};
    return {std::move(rec), {}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = 1 + data[0] % 64;
    const std::string_view text = fuzz_support::text(data + 1, size - 1);
    const cpr::RecordingResult whole = cpr::parseRecording(text, "f.csv");
    if (!whole.recording && (whole.error.empty() || whole.error.size() > 300)) std::abort();
    const cpr::RecordingResult pieces = inPieces(text, piece);
    if (whole.error != pieces.error) std::abort();
    const cpr::RecordingResult ahead = scannedAhead(text, piece);
    if (whole.error != ahead.error) std::abort();
    if (whole.recording && whole.recording->readings.size() != ahead.recording->readings.size()) {
        std::abort();
    }
    if (whole.recording) {
        const auto& a = whole.recording->readings;
        const auto& b = pieces.recording->readings;
        if (a.empty() || a.size() != b.size()) std::abort();
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i].t != b[i].t || a[i].x != b[i].x || a[i].z != b[i].z) std::abort();
            // Readings are finite, within the sensor's range and in time order.
            if (!(a[i].x * a[i].x + a[i].y * a[i].y + a[i].z * a[i].z <= 100.0 * 100.0)) {
                std::abort();
            }
            if (i > 0 && a[i].t < a[i - 1].t) std::abort();
        }
    }
    return 0;
}
