// From a run's summary to what the result screen shows: the scene parameters (times rounded
// to tenths of a second), the four figures rounded to whole numbers (halves upward), and the
// verdicts on the rounded figures. Shared by the meter screens and cpr-meter.
//
// The rounding is exact: times are rounded as the real number of tenths, and the figures are
// worked out on whole tenths and counts, so that an exact half always rounds up (in binary
// floating point 11.7 / 60 * 100 comes out just below 19.5).
#pragma once

#include <array>
#include <optional>
#include <string_view>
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

// One field of a run's result, as every form of the result spells it: `key` in the scene
// parameters (and so in the stored data that carries them; never renamed), `name` in the
// reports and in a stored record of a run (the unit in the name where it has one), its `unit`
// and how to read it. The scene parameters, cpr-meter's reports and its JSON schema are all
// made from kResultFields, so a field added here reaches them all.
struct ResultField {
    std::string_view key;
    std::string_view name;
    std::string_view unit;
    std::string_view meaning;
    bool whole;  // a count: a whole number in every form
    double (*get)(const ResultSceneParams&);
    void (*set)(ResultSceneParams&, double);
};

// The summary's times before they are rounded to tenths (ms), for readers who want them whole.
struct ExactTimeField {
    std::string_view name;
    std::string_view meaning;
    double (*get)(const DetailResult&);
};

extern const std::array<ResultField, 9> kResultFields;
extern const std::array<ExactTimeField, 3> kExactTimeFields;

// The field of that key or name; nullptr when there is none.
const ResultField* resultFieldByKey(std::string_view key);
const ResultField* resultFieldByName(std::string_view name);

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
