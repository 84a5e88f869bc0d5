/*
 * Turns a run's DetailResult into scene parameters, then four whole-number figures, then pass or
 * fail verdicts, each stage reading only the output of the one before. Times enter in milliseconds
 * and become tenths of a second once, in makeResultSceneParams; resultFigures then works in
 * integers on those tenths. Two constant tables let other code read, write and label the values by
 * string instead of by member. No function here keeps state between calls.
 */
#include "app/measure/CPRResult.hpp"

#include <cmath>

namespace cpr {

namespace {

constexpr double kMsPerTenth = 100.0;  // ms
constexpr long long kTenthsPerMinute = 600;
constexpr long long kPercent = 100;
constexpr double kLargestMs = 1e15;  // ms: far beyond any run, well inside a long long

// num / den to the nearest whole number, halves upward (den > 0).
long long divideHalfUp(long long num, long long den) {
    // Adding half of den before dividing rounds to nearest; doubling both sides keeps that half
    // whole when den is odd.
    const long long twice = 2 * num + den;
    const long long q = twice / (2 * den);
    // Integer division cuts toward zero, so a negative remainder needs one less to become a floor:
    // -4 / 3 gives twice = -5, q = 0, result -1.
    return (twice % (2 * den) < 0) ? q - 1 : q;
}

// Seconds that hold whole tenths back to those tenths.
long long tenthsIn(double seconds) {
    // 11.7 has no exact binary form, so the product is rounded, not cut, to get 117.
    return std::llround(seconds * 10.0);
}

// As the scene parameters have always read their counts back: the whole part.
int whole(double v) {
    // Cuts toward zero, so 2.9 becomes 2; the value must fit an int.
    return static_cast<int>(v);
}

}  // namespace

// The array size is fixed by hand: with fewer rows than nine, the rest would hold null get and set
// pointers. Counts pass through double, which holds every int exactly.
const std::array<ResultField, 9> kResultFields{{
    {"second", "spanSeconds", "s",
     "measured span: from the first to the latest reading beyond the validity band, in tenths",
     false, [](const ResultSceneParams& p) { return p.second; },
     [](ResultSceneParams& p, double v) { p.second = v; }},
    {"averagePulseRate", "secondsPerCompression", "s",
     "mean period: the span divided by the compressions, in tenths (0 without compressions)", false,
     [](const ResultSceneParams& p) { return p.averagePulseRate; },
     [](ResultSceneParams& p, double v) { p.averagePulseRate = v; }},
    {"totalCompressCount", "compressions", "compressions",
     "complete compressions: a push followed directly by its return", true,
     [](const ResultSceneParams& p) { return static_cast<double>(p.totalCompressCount); },
     [](ResultSceneParams& p, double v) { p.totalCompressCount = whole(v); }},
    {"totalPauseTime", "pauseSeconds", "s",
     "pause: the gaps of more than 3 s between two compressions, summed, in tenths", false,
     [](const ResultSceneParams& p) { return p.totalPauseTime; },
     [](ResultSceneParams& p, double v) { p.totalPauseTime = v; }},
    {"passPeak", "correctDepth", "compressions",
     "compressions whose depth measure lies in the band, both edges included", true,
     [](const ResultSceneParams& p) { return static_cast<double>(p.passPeak); },
     [](ResultSceneParams& p, double v) { p.passPeak = whole(v); }},
    {"recoilPass", "correctRecoil", "compressions",
     "compressions whose return comes back to within the recoil margin of the push", true,
     [](const ResultSceneParams& p) { return static_cast<double>(p.recoilPass); },
     [](ResultSceneParams& p, double v) { p.recoilPass = whole(v); }},
    {"tooDeepCount", "tooDeep", "compressions", "compressions deeper than the band", true,
     [](const ResultSceneParams& p) { return static_cast<double>(p.tooDeepCount); },
     [](ResultSceneParams& p, double v) { p.tooDeepCount = whole(v); }},
    {"tooNCount", "tooShallow", "compressions", "compressions shallower than the band", true,
     [](const ResultSceneParams& p) { return static_cast<double>(p.tooNCount); },
     [](ResultSceneParams& p, double v) { p.tooNCount = whole(v); }},
    {"averageDepth", "meanDepthCm", "cm",
     "mean depth: the mean depth measure over the platform's divisor, plus 2 cm "
     "(0 without compressions)",
     false, [](const ResultSceneParams& p) { return p.averageDepth; },
     [](ResultSceneParams& p, double v) { p.averageDepth = v; }},
}};

// These read DetailResult directly, since the scene parameters hold only the rounded times.
const std::array<ExactTimeField, 3> kExactTimeFields{{
    {"spanMs", "measured span before rounding",
     [](const DetailResult& d) { return d.totalPlayTime; }},
    {"msPerCompression", "mean period before rounding (0 without compressions)",
     [](const DetailResult& d) { return d.averagePulseRate; }},
    {"pauseMs", "pause before rounding", [](const DetailResult& d) { return d.fractionTime; }},
}};

// The pointer refers to the constant table, so callers don't own it.
const ResultField* resultFieldByKey(std::string_view key) {
    for (const ResultField& f : kResultFields) {
        if (f.key == key) return &f;
    }
    return nullptr;
}

const ResultField* resultFieldByName(std::string_view name) {
    for (const ResultField& f : kResultFields) {
        if (f.name == name) return &f;
    }
    return nullptr;
}

double roundHalfUp(double value) {
    return std::floor(value + 0.5);
}

long long tenthsOfSecond(double ms) {
    // Written as a negated comparison so that NaN also returns 0; the cast below is undefined for
    // values outside long long.
    if (!(std::abs(ms) < kLargestMs)) return 0;
    // ms / 100 is rounded in the division; the guesses are checked against the exact halves
    // (multiples of 50 ms, which a double holds exactly).
    auto tenths = static_cast<long long>(std::floor(ms / kMsPerTenth + 0.5));
    // Steps down while the guess's lower edge lies above ms.
    while (static_cast<double>(tenths) * kMsPerTenth - kMsPerTenth / 2 > ms)
        --tenths;
    // The <= sends an exact half up: 250 ms gives 3 tenths, and -250 ms gives -2.
    while (static_cast<double>(tenths) * kMsPerTenth + kMsPerTenth / 2 <= ms)
        ++tenths;
    return tenths;
}

double roundToTenths(double ms) {
    return static_cast<double>(tenthsOfSecond(ms)) / 10.0;
}

ResultSceneParams makeResultSceneParams(const DetailResult& d, std::vector<double> highPassData) {
    ResultSceneParams p;
    p.highPassData = std::move(highPassData);
    // Too coarse to derive a rate from: 545 ms becomes 0.5 s, which would read as 120 per minute
    // instead of 110. resultFigures uses count and span instead.
    p.averagePulseRate = roundToTenths(d.averagePulseRate);
    p.second = roundToTenths(d.totalPlayTime);
    p.totalCompressCount = d.totalPulse;
    p.totalPauseTime = roundToTenths(d.fractionTime);
    p.passPeak = d.correctDepthCount;
    p.recoilPass = d.correctRecoilCount;
    p.tooDeepCount = d.tooDeepCount;
    p.tooNCount = d.tooNarrowCount;
    p.averageDepth = d.averageDepth;
    return p;
}

ResultFigures resultFigures(const ResultSceneParams& p) {
    ResultFigures f;
    const long long span = tenthsIn(p.second);
    if (span > 0) {
        // 30 compressions in 15.0 s: 30 * 600 / 150 = 120, which judge rejects because that limit
        // is exclusive.
        f.rate = static_cast<double>(
            divideHalfUp(static_cast<long long>(p.totalCompressCount) * kTenthsPerMinute, span));
        f.pause = static_cast<double>(divideHalfUp(tenthsIn(p.totalPauseTime) * kPercent, span));
    }
    if (p.totalCompressCount > 0) {
        const long long count = p.totalCompressCount;
        // 239 good recoils of 300 are 79.67 %, rounded to 80, which passes in judge.
        f.recoil = static_cast<double>(divideHalfUp(p.recoilPass * kPercent, count));
        f.depth = static_cast<double>(divideHalfUp(p.passPeak * kPercent, count));
    }
    return f;
}

// A figure without a value fails its check, so a run with no span or no compressions can't pass
// overall.
ResultVerdict judge(const ResultFigures& f) {
    ResultVerdict v;
    v.rate = f.rate && *f.rate > kRateMinPerMinute && *f.rate < kRateMaxPerMinute;
    v.pause = f.pause && *f.pause < kPauseMaxPercent;
    v.recoil = f.recoil && *f.recoil >= kRecoilMinPercent;
    v.depth = f.depth && *f.depth >= kDepthMinPercent;
    v.overall = v.rate && v.pause && v.recoil && v.depth;
    return v;
}

}  // namespace cpr
