// The recording reader on any bytes: no crash, a short message for every refusal, and the
// same outcome whether the bytes come whole or in pieces of any size.
#include <cstdlib>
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = 1 + data[0] % 64;
    const std::string_view text = fuzz_support::text(data + 1, size - 1);
    const cpr::RecordingResult whole = cpr::parseRecording(text, "f.csv");
    if (!whole.recording && (whole.error.empty() || whole.error.size() > 300)) std::abort();
    const cpr::RecordingResult pieces = inPieces(text, piece);
    if (whole.error != pieces.error) std::abort();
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
