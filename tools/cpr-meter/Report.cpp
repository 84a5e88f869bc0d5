/*
 * Renders a finished MeterRun as one line of JSON, as aligned text or as an SVG chart, without
 * changing the run. The ChartColumns methods are here too, because the chart's geometry decides
 * which pixel column a reading falls in. A session given a chart span fills the columns while
 * readings stream in; otherwise svgChart() builds them from the whole trace, and both ways lead to
 * the same drawing code. Absent figures appear as null in JSON and as a dash in the text and the
 * chart.
 */
#include "Report.hpp"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace cpr::meter {

namespace {

using Json = nlohmann::ordered_json;

// Chart geometry.
constexpr double kChartPixelsPerSecond = 40;  // px
// At 40 px per second the lower limit holds up to 20 s of trace and the upper one from 750 s on;
// beyond that, time is squeezed into the fixed width.
constexpr double kChartMinWidth = 800;        // px
constexpr double kChartMaxWidth = 30000;      // px
constexpr double kChartTraceHeight = 300;     // px
constexpr double kChartTop = 90;              // px, room for the figures
constexpr double kChartMargin = 20;           // px
constexpr double kChartAxisRoom = 20;         // px under the trace for the time marks

Json orNull(const std::optional<double>& v) {
    return v ? Json(*v) : Json(nullptr);
}

// The figures are whole numbers once rounded.
Json wholeOrNull(const std::optional<double>& v) {
    // The cast to an integer makes the JSON read 112 where a double would be written as 112.0.
    return v ? Json(static_cast<long long>(*v)) : Json(nullptr);
}

std::string figureText(const std::optional<double>& v, const char* unit) {
    if (!v) return "-";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.0f%s", *v, unit);
    return buffer;
}

// Appends one printf-style piece (at most 255 characters); the compiler checks every call's
// format against its arguments.
[[gnu::format(printf, 2, 3)]] void appendf(std::string& out, const char* format, ...) {
    // Longer pieces are cut to fit the buffer, so a new piece with text of open length needs
    // either its own append or a larger buffer.
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    out += buffer;
}

const char* verdict(bool pass) {
    return pass ? "pass" : "FAIL";
}

// Works through the input once, character by character, so the ampersands it inserts are not
// escaped again. Single quotes stay as they are, which suits element text and attributes in double
// quotes.
std::string escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace

// The ordered JSON type keeps keys in the order they are assigned here, so moving a block changes
// the output's layout. With withChecks set, "checks" is present even when no check was made, as an
// empty array.
std::string jsonReport(const MeterRun& run, bool withChecks) {
    const DetailResult& d = run.detail;
    const ResultSceneParams& r = run.result;
    Json out;
    out["detail"] = {{"totalPlayTime", d.totalPlayTime},
                     {"averagePulseRate", d.averagePulseRate},
                     {"fractionTime", d.fractionTime},
                     {"totalPulse", d.totalPulse},
                     {"correctDepthCount", d.correctDepthCount},
                     {"correctRecoilCount", d.correctRecoilCount},
                     {"tooDeepCount", d.tooDeepCount},
                     {"tooNarrowCount", d.tooNarrowCount},
                     {"averageDepth", d.averageDepth}};
    out["result"] = {{"averagePulseRate", r.averagePulseRate},
                     {"second", r.second},
                     {"totalCompressCount", r.totalCompressCount},
                     {"totalPauseTime", r.totalPauseTime},
                     {"passPeak", r.passPeak},
                     {"recoilPass", r.recoilPass},
                     {"tooDeepCount", r.tooDeepCount},
                     {"tooNCount", r.tooNCount},
                     {"averageDepth", r.averageDepth}};
    out["figures"] = {{"rate", wholeOrNull(run.figures.rate)},
                      {"pause", wholeOrNull(run.figures.pause)},
                      {"recoil", wholeOrNull(run.figures.recoil)},
                      {"depth", wholeOrNull(run.figures.depth)}};
    out["passes"] = {{"rate", run.passes.rate},
                     {"pause", run.passes.pause},
                     {"recoil", run.passes.recoil},
                     {"depth", run.passes.depth},
                     {"overall", run.passes.overall}};
    out["halfWaves"] = run.halfWaveCount;
    if (withChecks) {
        Json checks = Json::array();
        for (const LiveCheck& c : run.checks) {
            // The braces build an inner array, not an object, because the first value is a number.
            // Readers go by position, so the order of the four values is part of the format; a
            // missing period becomes null and keeps its place.
            checks.push_back(
                {c.readingIndex, rateCode(c.rate.verdict), orNull(c.rate.period), c.depth});
        }
        out["checks"] = std::move(checks);
    }
    // dump() without an indent puts the whole object on one line, so a run gives one line of
    // output.
    return out.dump() + "\n";
}

std::string textReport(const MeterRun& run) {
    const DetailResult& d = run.detail;
    const ResultSceneParams& r = run.result;
    // Collects the conversions applied to the file; it stays empty when the data were already in g
    // and the right way round.
    std::string unitNote;
    if (run.metresPerSecondSquared) unitNote += ", m/s^2 converted to g";
    if (run.turnedRound) unitNote += ", axes turned round";
    std::string out;
    appendf(out, "%s (%s%s): %zu readings, %zu accepted\n", run.source.c_str(), run.format.c_str(),
            unitNote.c_str(), run.readings, run.accepted);
    appendf(out, "  measured span  %.1f s, %d compressions, %.1f s per compression\n", r.second,
            r.totalCompressCount, r.averagePulseRate);
    // The padded %-6s keeps the notes and verdicts in columns. The string returned by figureText()
    // lives until the whole call has ended, so its c_str() remains valid while the line is
    // formatted.
    appendf(out, "  rate           %-6s per minute   (more than 100, less than 120)  %s\n",
            figureText(run.figures.rate, "").c_str(), verdict(run.passes.rate));
    appendf(out, "  pause          %-6s of the span  (%.1f s; less than 20 %%)       %s\n",
            figureText(run.figures.pause, " %").c_str(), r.totalPauseTime,
            verdict(run.passes.pause));
    appendf(out, "  recoil         %-6s correct      (%d; at least 80 %%)            %s\n",
            figureText(run.figures.recoil, " %").c_str(), r.recoilPass, verdict(run.passes.recoil));
    appendf(out, "  depth          %-6s correct      (%d; at least 80 %%)            %s\n",
            figureText(run.figures.depth, " %").c_str(), r.passPeak, verdict(run.passes.depth));
    appendf(out, "                 mean %.1f cm, %d too deep, %d too shallow\n", d.averageDepth,
            r.tooDeepCount, r.tooNCount);
    appendf(out, "  verdict        %s\n", run.passes.overall ? "PASS" : "FAIL");
    return out;
}

// The width follows from the span alone: 60 s gives 2400 px, while 5 s would give 200 px and is
// raised to 800.
ChartColumns::ChartColumns(double t0, double t1)
    : t0_(t0),
      t1_(t1),
      width_(
          std::clamp((t1 - t0) / 1000.0 * kChartPixelsPerSecond, kChartMinWidth, kChartMaxWidth)) {}

// Maps t0 to the left margin and t1 to the right one. In a 60 s trace 2400 px wide, the time 30 s
// after t0 lands at 20 + 0.5 * 2360 = 1200. t1 must differ from t0, or this divides by zero; the
// callers keep them at least 1 ms apart.
double ChartColumns::xAt(double t) const {
    return kChartMargin + (t - t0_) / (t1_ - t0_) * (width_ - 2 * kChartMargin);
}

// Times must not run backwards: only the newest column is compared, so a reading for an earlier
// one would open a second entry for it. Columns without readings get no entry, and the trace line
// simply spans the gap.
void ChartColumns::add(double time, double displacement) {
    const int column = static_cast<int>(xAt(time));
    if (columns_.empty() || column != column_) {
        column_ = column;
        columns_.push_back({displacement, time, displacement, time, 1});
        return;
    }
    Column& c = columns_.back();
    ++c.count;
    // Strict comparisons keep the time at which an extreme was first reached when later readings
    // equal it.
    if (displacement < c.lo) c.lo = displacement, c.loT = time;
    if (displacement > c.hi) c.hi = displacement, c.hiT = time;
}

std::string svgChart(const MeterRun& run) {
    std::optional<ChartColumns> made;
    if (!run.chartTrace) {
        const double t0 = run.trace.empty() ? 0 : run.trace.front().time;
        // An empty trace gets the span 0 to 1 ms, and a single point a span of 1 ms, so that xAt()
        // has a divisor.
        made.emplace(t0, run.trace.empty() ? 1 : std::max(run.trace.back().time, t0 + 1));
        for (const TracePoint& p : run.trace)
            made->add(p.time, p.displacement);
    }
    const ChartColumns& trace = run.chartTrace ? *run.chartTrace : *made;
    const double width = trace.width();
    // Starting from 1 avoids a division by zero on a flat or empty trace and keeps movements below
    // one unit from being blown up to full height. With an extent of 4, a displacement of 2 is
    // drawn at 240 - 0.5 * 150 = 165 px.
    double extent = 1;
    for (const ChartColumns::Column& c : trace.columns())
        extent = std::max({extent, std::abs(c.lo), std::abs(c.hi)});
    const double mid = kChartTop + kChartTraceHeight / 2;
    const double height = kChartTop + kChartTraceHeight + kChartAxisRoom + kChartMargin;
    const double t0 = trace.t0(), t1 = trace.t1();
    auto xAt = [&](double t) { return trace.xAt(t); };
    // A push draws upward, as on the meter's screens.
    auto yAt = [&](double d) { return mid - d / extent * (kChartTraceHeight / 2); };

    std::string out;
    appendf(out, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\">\n",
            width, height);
    appendf(out, "<rect width=\"100%%\" height=\"100%%\" fill=\"#ffffff\"/>\n");
    // Compressions: the push of every complete pulse, green when its depth is correct.
    for (std::size_t k = 1; k < run.halfWaves.size(); ++k) {
        // The flag sits on the half-wave that closes the pulse, and the push is the one before it,
        // hence the loop's start at 1. Sums and half-waves share their indices. Without
        // keepHalfWaves both are empty and no compressions are drawn.
        if (!run.halfWaves[k].isCompletePulse) continue;
        const HalfWave& push = run.halfWaves[k - 1];
        const double depth = run.halfWaveSums[k - 1];
        const bool correct = depth >= run.pulseMinDepth && depth <= run.pulseMaxDepth;
        // The rectangle covers the whole pulse, from the start of the push to the end of the
        // half-wave that closes it. It is drawn before the trace because SVG paints in document
        // order and the line has to stay on top.
        const double x0 = xAt(push.startTime), x1 = xAt(run.halfWaves[k].endTime);
        appendf(out,
                "<rect x=\"%.1f\" y=\"%.0f\" width=\"%.1f\" height=\"%.0f\" fill=\"%s\" "
                "fill-opacity=\"0.25\"/>\n",
                x0, kChartTop, std::max(x1 - x0, 0.5), kChartTraceHeight,
                correct ? "#1cd505" : "#e4061f");
    }
    appendf(out, "<line x1=\"0\" y1=\"%.1f\" x2=\"%.0f\" y2=\"%.1f\" stroke=\"#999999\"/>\n", mid,
            width, mid);
    // Time marks: every 10 s, or every minute on runs longer than five minutes.
    const double markEvery = (t1 - t0) > 300000 ? 60000 : 10000;  // ms
    // Marks count from the start of the trace, not from the recording's own zero: a 65 s trace
    // gets labels 0 s to 60 s.
    for (double t = 0; t0 + t <= t1; t += markEvery) {
        const double x = xAt(t0 + t);
        appendf(out, "<line x1=\"%.1f\" y1=\"%.0f\" x2=\"%.1f\" y2=\"%.0f\" stroke=\"#cccccc\"/>\n",
                x, kChartTop, x, kChartTop + kChartTraceHeight);
        appendf(out,
                "<text x=\"%.1f\" y=\"%.0f\" font-family=\"sans-serif\" font-size=\"11\" "
                "fill=\"#666666\">%.0f s</text>\n",
                x + 2, kChartTop + kChartTraceHeight + 14, t / 1000);
    }
    // At most two points per pixel column: the lowest and the highest of the column.
    out += "<polyline fill=\"none\" stroke=\"#203080\" stroke-width=\"1\" points=\"";
    for (const ChartColumns::Column& c : trace.columns()) {
        // Drawing the earlier extreme first keeps the line running from left to right within a
        // column. A column with one reading has the same point as lowest and highest, so it is
        // written once.
        if (c.loT <= c.hiT) {
            appendf(out, "%.1f,%.1f ", xAt(c.loT), yAt(c.lo));
            if (c.count > 1) appendf(out, "%.1f,%.1f ", xAt(c.hiT), yAt(c.hi));
        } else {
            appendf(out, "%.1f,%.1f ", xAt(c.hiT), yAt(c.hi));
            appendf(out, "%.1f,%.1f ", xAt(c.loT), yAt(c.lo));
        }
    }
    out += "\"/>\n";
    const ResultSceneParams& r = run.result;
    appendf(out,
            "<text x=\"%.0f\" y=\"28\" font-family=\"sans-serif\" font-size=\"18\">%s: %s</text>\n",
            kChartMargin, escape(run.source).c_str(), run.passes.overall ? "PASS" : "FAIL");
    appendf(
        out,
        "<text x=\"%.0f\" y=\"56\" font-family=\"sans-serif\" font-size=\"14\">"
        "%.1f s, %d compressions; rate %s/min (%s), pause %s (%s), recoil %s (%s), depth %s (%s), "
        "mean %.1f cm</text>\n",
        kChartMargin, r.second, r.totalCompressCount, figureText(run.figures.rate, "").c_str(),
        verdict(run.passes.rate), figureText(run.figures.pause, "%").c_str(),
        verdict(run.passes.pause), figureText(run.figures.recoil, "%").c_str(),
        verdict(run.passes.recoil), figureText(run.figures.depth, "%").c_str(),
        verdict(run.passes.depth), r.averageDepth);
    out += "</svg>\n";
    return out;
}

}  // namespace cpr::meter
