// From a run's summary to what the result screen shows: the scene parameters (times rounded
// to tenths of a second), the four figures rounded to whole numbers (halves upward), and the
// verdicts on the rounded figures. Shared by the meter screens and cpr-meter.
//
// The rounding is exact: times are rounded as the real number of tenths, and the figures are
// worked out on whole tenths and counts, so that an exact half always rounds up (in binary
// floating point 11.7 / 60 * 100 comes out just below 19.5).
#pragma once

#include <optional>
#include <vector>

#include "app/measure/Analyser.hpp"

namespace cpr {

constexpr double kRateMinPerMinute = 100;  // per minute, exclusive
constexpr double kRateMaxPerMinute = 120;  // per minute, exclusive
constexpr double kPauseMaxPercent = 20;    // %, exclusive
constexpr double kRecoilMinPercent = 80;   // %, inclusive
constexpr double kDepthMinPercent = 80;    // %, inclusive

struct ResultSceneParams {
    std::vector<double> highPassData;  // content units, one per graph tick
    double averagePulseRate = 0;       // s per pulse
    double second = 0;                 // s
    int totalCompressCount = 0;
    double totalPauseTime = 0;  // s
    int passPeak = 0;
    int recoilPass = 0;
    int tooDeepCount = 0;
    int tooNCount = 0;
    double averageDepth = 0;  // cm
};

// Figures; nothing where the divisor is 0 (no span, or no compression).
struct ResultFigures {
    std::optional<double> rate;    // compressions per minute
    std::optional<double> pause;   // % of the span
    std::optional<double> recoil;  // % of compressions
    std::optional<double> depth;   // % of compressions
};

struct ResultVerdict {
    bool rate = false, pause = false, recoil = false, depth = false;
    bool overall = false;
};

// Milliseconds to seconds with one decimal, halves upward.
double roundToTenths(double ms);
// Milliseconds to whole tenths of a second, halves upward.
long long tenthsOfSecond(double ms);
// The nearest whole number, halves upward.
double roundHalfUp(double value);

ResultSceneParams makeResultSceneParams(const DetailResult& detail,
                                        std::vector<double> highPassData = {});
ResultFigures resultFigures(const ResultSceneParams& params);
ResultVerdict judge(const ResultFigures& figures);

}  // namespace cpr
