/*
 * Turns a finished MeterRun into a line of JSON, a text summary or an SVG chart. Each report reads
 * the run without changing it and returns a string, so they can be made in any order. The chart
 * first passes the trace's buckets through ChartColumns, which thins them and fixes the horizontal
 * scale. It then pairs half-waves into compressions, sizes its panels from the extremes found, and
 * writes its elements back to front. Without a kept trace or half-waves it still draws its axes,
 * bands and figures, but no curve or compressions.
 */
#include "Report.hpp"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ReportSchema.hpp"

namespace cpr::meter {

namespace {

using Json = nlohmann::ordered_json;

// Chart geometry.
constexpr double kChartPixelsPerSecond = 40;  // px
// Applies to runs of up to 20 s, since 20 s at 40 px each is 800 px.
constexpr double kChartMinWidth = 800;        // px
// Reached at 750 s; a longer run is squeezed into this width, so each pixel column then covers
// more time.
constexpr double kChartMaxWidth = 30000;      // px
constexpr double kChartTraceHeight = 300;     // px
// The two text lines (baselines at 26 and 48) and the legend (60 to 72) have fixed positions that
// must stay above this.
constexpr double kChartTop = 90;              // px, room for the figures and the legend
// ChartColumns builds this margin into its own coordinates, and svgChart takes it out again when
// it shifts the plot to kChartLeft.
constexpr double kChartMargin = 20;           // px
constexpr double kChartLeft = 70;             // px, room for the value axes
constexpr double kChartSmallHeight = 140;     // px, the depth and the rate panels
constexpr double kChartPanelGap = 24;         // px
constexpr double kChartAxisRoom = 40;         // px under the panels for the time axis
// Rates outside this range are drawn on the panel's edge, not left out.
constexpr double kChartRateLo = 60;           // per minute, the rate panel's range
constexpr double kChartRateHi = 160;          // per minute

// Null keeps a value that could not be measured apart from a real 0.
Json orNull(const std::optional<double>& v) {
    return v ? Json(*v) : Json(nullptr);
}

// The figures are whole numbers once rounded.
Json wholeOrNull(const std::optional<double>& v) {
    // The cast drops any fraction, so it gives the right number only because the figure has been
    // rounded before it gets here.
    return v ? Json(static_cast<long long>(*v)) : Json(nullptr);
}

// The unit goes in through %s, so a unit of "%" is printed as it is and not read as the start of a
// format. A missing figure becomes "-".
std::string figureText(const std::optional<double>& v, const char* unit) {
    if (!v) return "-";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.0f%s", *v, unit);
    return buffer;
}

// Appends one printf-style piece (at most 255 characters); the compiler checks every call's
// format against its arguments.
[[gnu::format(printf, 2, 3)]] void appendf(std::string& out, const char* format, ...) {
    // vsnprintf cuts what does not fit and still ends the buffer with a zero, so a piece that is
    // too long loses its end, including any closing tag or newline there. Long output has to be
    // split over several calls.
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

// Replaces the characters that would end or open markup in element text or in a double-quoted
// attribute. It works byte by byte, which leaves UTF-8 names whole, because no byte of a
// multi-byte character equals one of these four.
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

// The leading std::string makes each + a string concatenation; two bare literals could not be
// added.
std::string versionText() {
    return std::string("cpr-meter ") + CPR_METER_VERSION + " (report schema " +
           std::to_string(kReportSchemaVersion) + ")\n";
}

std::string reportSchema() {
    return kReportSchemaText;
}

namespace {

// Turns a depth in the analyser's units into centimetres by a scale and an offset. The band's
// limits and each compression go through this same conversion, so they can be compared on the
// chart. depthPerCm must not be 0.
double depthCm(const MeterRun& run, double measure) {
    return measure / run.depthPerCm - kDepthCmOffset;
}

// Remarks shared by the JSON and the text report, so both give the same reason for a run that is
// too short. The list is empty when the run is long enough.
std::vector<std::string> notes(const MeterRun& run) {
    std::vector<std::string> out;
    if (!run.longEnough) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "a measured span of %.1f s: the app scores only runs of %.0f s or more",
                      run.result.second, kMinScoredSeconds);
        out.emplace_back(text);
    }
    return out;
}

}  // namespace

// Builds the object in the order the keys are to appear, since ordered_json keeps insertion order.
// Renaming or removing a key, or changing its meaning, calls for a new kReportSchemaVersion.
std::string jsonReport(const MeterRun& run, bool withChecks) {
    const InputFacts& in = run.input;
    Json out;
    out["schemaVersion"] = kReportSchemaVersion;
    out["tool"] = {{"name", "cpr-meter"}, {"version", CPR_METER_VERSION}};
    // Simulated readings come from no file, so they have no file unit and the field is null.
    const bool simulated = in.format == "simulator";
    out["input"] = {
        {"source", run.source},
        {"format", in.format},
        {"fileUnit", simulated ? Json(nullptr) : Json(in.metresPerSecondSquared ? "m/s^2" : "g")},
        {"convertedToG", in.metresPerSecondSquared},
        {"axesTurnedRound", in.turnedRound},
        {"readings", in.readings},
        {"firstTimeSeconds", in.firstTime},
        {"lastTimeSeconds", in.lastTime},
        {"readingsPerSecond", in.readingsPerSecond},
        {"chainReadingsPerSecond", in.chainRate},
        {"resampledReadings", in.resampled},
        {"acceptedReadings", in.accepted}};
    out["platform"] = run.platform;
    // A braced list becomes a JSON object only if each element is a pair that starts with a
    // string; two plain numbers give the array [lowest, highest].
    out["depthBandCm"] = {depthCm(run, run.pulseMinDepth), depthCm(run, run.pulseMaxDepth)};
    Json units = Json::object();
    Json result = Json::object();
    // The table drives both the value and its unit, so a field added there appears in both under
    // the same name. Fields marked whole are written as integers, without a ".0".
    for (const ResultField& f : kResultFields) {
        units["result." + std::string(f.name)] = f.unit;
        const double v = f.get(run.result);
        result[std::string(f.name)] = f.whole ? Json(static_cast<long long>(v)) : Json(v);
    }
    Json exact = Json::object();
    for (const ExactTimeField& f : kExactTimeFields) {
        units["exact." + std::string(f.name)] = "ms";
        exact[std::string(f.name)] = f.get(run.detail);
    }
    units["figures.rate"] = "compressions per minute";
    units["figures.pause"] = "% of the span";
    units["figures.recoil"] = "% of compressions";
    units["figures.depth"] = "% of compressions";
    units["depthBandCm"] = "cm";
    units["checks.ratePeriodMs"] = "ms";
    // Moved only now, after the last unit has been added; the object must not be used below this
    // line.
    out["units"] = std::move(units);
    out["result"] = std::move(result);
    out["exact"] = std::move(exact);
    out["figures"] = {{"rate", wholeOrNull(run.figures.rate)},
                      {"pause", wholeOrNull(run.figures.pause)},
                      {"recoil", wholeOrNull(run.figures.recoil)},
                      {"depth", wholeOrNull(run.figures.depth)}};
    out["passes"] = {{"rate", run.passes.rate},     {"pause", run.passes.pause},
                     {"recoil", run.passes.recoil}, {"depth", run.passes.depth},
                     {"span", run.longEnough},      {"overall", run.overall}};
    out["notes"] = notes(run);
    out["halfWaves"] = run.halfWaveCount;
    if (withChecks) {
        Json checks = Json::array();
        for (const LiveCheck& c : run.checks) {
            // Each check is an array of four, not an object, so a reader depends on this order:
            // reading index, rate code, period or null, depth. The index is a number, which keeps
            // the list from being taken for an object.
            checks.push_back(
                {c.readingIndex, rateCode(c.rate.verdict), orNull(c.rate.period), c.depth});
        }
        out["checks"] = std::move(checks);
    }
    // dump() without an indent writes everything on one line, so the newline ends the whole
    // record. It writes a NaN or infinite number as null, and throws if a string such as the
    // source name is not valid UTF-8.
    return out.dump() + "\n";
}

// Lays the run out as lines of aligned columns, with %-6s padding each figure to six characters.
// The limits in the brackets are fixed text, while pass or FAIL comes from run.passes; a changed
// limit has to be changed here too.
std::string textReport(const MeterRun& run) {
    const DetailResult& d = run.detail;
    const ResultSceneParams& r = run.result;
    const InputFacts& in = run.input;
    std::string unitNote;
    if (in.metresPerSecondSquared) unitNote += ", m/s^2 converted to g";
    if (in.turnedRound) unitNote += ", axes turned round";
    // Within a per cent of the chain's rate a file is on its grid and passes as it is.
    if (in.readingsPerSecond > 0 &&
        std::abs(in.readingsPerSecond - in.chainRate) > in.chainRate / 100) {
        // A file at 50 readings a second on a chain of 100 gets ", 50 a second resampled to 100";
        // one at 100.4 is within the 1 allowed and gets no note. With fewer than two readings the
        // rate is 0 and the note is left out.
        char note[96];
        std::snprintf(note, sizeof note, ", %.4g a second resampled to %.4g", in.readingsPerSecond,
                      in.chainRate);
        unitNote += note;
    }
    std::string out;
    appendf(out, "%s (%s%s): %zu readings, %zu accepted\n", run.source.c_str(), in.format.c_str(),
            unitNote.c_str(), in.readings, in.accepted);
    appendf(out, "  measured span  %.1f s, %d compressions, %.1f s per compression\n", r.second,
            r.totalCompressCount, r.averagePulseRate);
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
    // The overall verdict also needs a long enough run, so four passes can still end in FAIL; the
    // note printed below then gives the reason.
    appendf(out, "  verdict        %s\n", run.overall ? "PASS" : "FAIL");
    for (const std::string& note : notes(run))
        appendf(out, "                 %s\n", note.c_str());
    return out;
}

// The width follows the duration within the two limits: 60 s gives 60 × 40 = 2400 px. The times
// are in ms, hence the division by 1000.
ChartColumns::ChartColumns(double t0, double t1)
    : t0_(t0),
      t1_(t1),
      width_(
          std::clamp((t1 - t0) / 1000.0 * kChartPixelsPerSecond, kChartMinWidth, kChartMaxWidth)) {}

// Maps t0 to the left margin and t1 to the width less the margin, linearly. On a 2400 px chart of
// 60 s, the time 30 s after t0 falls at 20 + 0.5 × 2360 = 1200. t1 must be greater than t0, or
// this divides by zero.
double ChartColumns::xAt(double t) const {
    return kChartMargin + (t - t0_) / (t1_ - t0_) * (width_ - 2 * kChartMargin);
}

// Values must come in time order, because a value is compared with the latest column alone; going
// back to an earlier column would open a second one for the same pixel.
void ChartColumns::add(double time, double displacement) {
    const int column = static_cast<int>(xAt(time));
    if (columns_.empty() || column != column_) {
        column_ = column;
        columns_.push_back({displacement, time, displacement, time, 1});
        return;
    }
    Column& c = columns_.back();
    ++c.count;
    // The strict comparisons keep the first time at which an extreme was reached when the same
    // value comes again.
    if (displacement < c.lo) c.lo = displacement, c.loT = time;
    if (displacement > c.hi) c.hi = displacement, c.hiT = time;
}

namespace {

// A scale for one axis: `steps` ticks at a round spacing (1, 2 or 5 times a power of ten).
double tickSpacing(double span, int steps) {
    // A span of 100 in 4 steps gives 25, whose power of ten is 10; 10 and 20 are too small, so the
    // spacing is 50. The result is never below span / steps. The span must be positive, as its
    // logarithm is taken.
    const double raw = span / steps;
    const double power = std::pow(10, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0}) {
        if (m * power >= raw) return m * power;
    }
    // Reached when the raw spacing lies between 5 and 10 times the power: 7 becomes 10.
    return 10 * power;
}

// One panel of the chart: a value axis on the left over [lo, hi], drawn from `top` for
// `height` px, and the time grid shared by every panel.
struct Panel {
    double top, height, lo, hi;
    // SVG's y grows downwards, so lo lies at the bottom edge and hi at the top. The range must not
    // be empty.
    double yAt(double v) const { return top + height - (v - lo) / (hi - lo) * height; }
};

constexpr const char* kFont = "font-family=\"sans-serif\"";
constexpr const char* kTraceColour = "#203080";
constexpr const char* kCorrectColour = "#1cd505";
constexpr const char* kWrongColour = "#e4061f";
constexpr const char* kBandColour = "#1cd505";

// Draws the axis line, a labelled grid line at each tick and the title turned upright. The title
// is written without escaping, so it must be plain text free of markup characters.
void valueAxis(std::string& out, const Panel& p, double left, double right, const char* title,
               int decimals) {
    appendf(out, "<g class=\"axis\">\n");
    appendf(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#000000\"/>\n",
            left, p.top, left, p.top + p.height);
    const double step = tickSpacing(p.hi - p.lo, 4);
    // Starts at the first multiple of the step inside the range: from 60 with a step of 50, the
    // ticks are 100 and 150. Repeated adding gathers rounding error, and the small allowance keeps
    // a tick that should fall exactly on hi.
    for (double v = std::ceil(p.lo / step) * step; v <= p.hi + step * 1e-9; v += step) {
        const double y = p.yAt(v);
        appendf(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#dddddd\"/>\n",
                left, y, right, y);
        // A value that is zero but for rounding is set to 0.0, since it could otherwise be
        // labelled "-0".
        appendf(out,
                "<text x=\"%.1f\" y=\"%.1f\" %s font-size=\"11\" text-anchor=\"end\">%.*f</text>\n",
                left - 4, y + 4, kFont, decimals, std::abs(v) < step * 1e-9 ? 0.0 : v);
    }
    appendf(out,
            "<text x=\"14\" y=\"%.1f\" %s font-size=\"12\" text-anchor=\"middle\" "
            "transform=\"rotate(-90 14 %.1f)\">%s</text>\n",
            p.top + p.height / 2, kFont, p.top + p.height / 2, title);
    appendf(out, "</g>\n");
}

}  // namespace

std::string svgChart(const MeterRun& run) {
    // The trace's columns, from every value kept (or each span's lowest and highest).
    double t0 = 0, t1 = 1;
    if (run.trace && !run.trace->empty()) {
        t0 = run.trace->firstTime();
        // A trace with a single value has equal first and last times; the extra millisecond keeps
        // the time scale from dividing by zero. The starting values 0 and 1 do the same when there
        // is no trace.
        t1 = std::max(run.trace->lastTime(), t0 + 1);
    }
    ChartColumns trace(t0, t1);
    if (run.trace) {
        for (const ChartTrace::Bucket& b : run.trace->buckets()) {
            // The two extremes are replayed in the order they happened, as ChartColumns needs. A
            // bucket of one value has the same point as lowest and highest, so it is added once.
            const bool loFirst = b.loT <= b.hiT;
            trace.add(loFirst ? b.loT : b.hiT, loFirst ? b.lo : b.hi);
            if (b.count > 1) trace.add(loFirst ? b.hiT : b.loT, loFirst ? b.hi : b.lo);
        }
    }
    // The trace's own coordinates start at the margin, 20, and are shifted right by 50 so that the
    // plot starts at 70. With a trace width of 800 the plot runs from 70 to 830 and the image is
    // 850 wide.
    const double plotRight = trace.width() + kChartLeft - 2 * kChartMargin;
    const double width = plotRight + kChartMargin;
    auto xAt = [&](double t) { return kChartLeft - kChartMargin + trace.xAt(t); };
    // Starting from 1 keeps the panel's range from being empty when the trace is flat or missing.
    double extent = 1;
    for (const ChartColumns::Column& c : trace.columns())
        extent = std::max({extent, std::abs(c.lo), std::abs(c.hi)});
    // Rounds up to two round steps on each side of zero: an extent of 7.3 gives a spacing of 5 and
    // a panel from -10 to 10.
    extent = tickSpacing(extent, 2) * 2;

    // The compressions: push start, depth (cm) and whether it counts as correct.
    struct Compression {
        double start, end, cm;
        bool correct;
    };
    std::vector<Compression> compressions;
    // A compression is made of two neighbours: half-wave k - 1 is the push, whose sum is the
    // depth, and k is the return that completes it. Starting at 1 keeps k - 1 valid and also
    // covers an empty list.
    for (std::size_t k = 1; k < run.halfWaves.size(); ++k) {
        if (!run.halfWaves[k].isCompletePulse) continue;
        const double depth = run.halfWaveSums[k - 1];
        // Correctness is judged on the unconverted depth against the unconverted limits, both ends
        // included, so the conversion to cm cannot tip a value on the limit.
        compressions.push_back({run.halfWaves[k - 1].startTime, run.halfWaves[k].endTime,
                                depthCm(run, depth),
                                depth >= run.pulseMinDepth && depth <= run.pulseMaxDepth});
    }
    const double bandLo = depthCm(run, run.pulseMinDepth), bandHi = depthCm(run, run.pulseMaxDepth);
    // Leaves at least 1 cm below the band so that it is drawn whole. With the band ending at 6 cm,
    // a deepest compression of 7.4 cm makes the panel run to 8.
    double deepest = bandHi + 1;
    for (const Compression& c : compressions)
        deepest = std::max(deepest, c.cm);

    // Each panel is placed from the one above: the trace takes y 90 to 390, depth 414 to 554 and
    // rate 578 to 718. The time axis then lies at 718 and the image is 778 high.
    const Panel tracePanel{kChartTop, kChartTraceHeight, -extent, extent};
    const Panel depthPanel{tracePanel.top + tracePanel.height + kChartPanelGap, kChartSmallHeight,
                           0, std::ceil(deepest)};
    const Panel ratePanel{depthPanel.top + depthPanel.height + kChartPanelGap, kChartSmallHeight,
                          kChartRateLo, kChartRateHi};
    const double axisY = ratePanel.top + ratePanel.height;
    const double height = axisY + kChartAxisRoom + kChartMargin;

    std::string out;
    appendf(out,
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
            "viewBox=\"0 0 %.0f %.0f\">\n",
            width, height, width, height);
    const ResultSceneParams& r = run.result;
    appendf(out, "<title>%s: %s</title>\n", escape(run.source).c_str(),
            run.overall ? "PASS" : "FAIL");
    appendf(out, "<rect width=\"100%%\" height=\"100%%\" fill=\"#ffffff\"/>\n");
    // The bands that count as correct: depth and rate.
    appendf(out,
            "<rect class=\"band\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" "
            "fill=\"%s\" fill-opacity=\"0.15\"/>\n",
            kChartLeft, depthPanel.yAt(bandHi), plotRight - kChartLeft,
            depthPanel.yAt(bandLo) - depthPanel.yAt(bandHi), kBandColour);
    // The upper limit gives the smaller y, so it is the rectangle's top and the difference is a
    // positive height. A band of 100 to 120 on the range 60 to 160 runs from y 634 to 662.
    appendf(out,
            "<rect class=\"band\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" "
            "fill=\"%s\" fill-opacity=\"0.15\"/>\n",
            kChartLeft, ratePanel.yAt(kRateMaxPerMinute), plotRight - kChartLeft,
            ratePanel.yAt(kRateMinPerMinute) - ratePanel.yAt(kRateMaxPerMinute), kBandColour);
    // Compressions on the trace: the push and the return, green when the depth is correct.
    for (const Compression& c : compressions) {
        // SVG paints in document order, so these rectangles come before the grid and the trace to
        // lie behind them. The minimum width of half a pixel keeps a very short compression
        // visible.
        const double x0 = xAt(c.start), x1 = xAt(c.end);
        appendf(out,
                "<rect class=\"compression\" x=\"%.1f\" y=\"%.0f\" width=\"%.1f\" height=\"%.0f\" "
                "fill=\"%s\" fill-opacity=\"0.25\"/>\n",
                x0, tracePanel.top, std::max(x1 - x0, 0.5), tracePanel.height,
                c.correct ? kCorrectColour : kWrongColour);
    }
    valueAxis(out, tracePanel, kChartLeft, plotRight, "displacement (chain units, ~9.8 mm)", 0);
    valueAxis(out, depthPanel, kChartLeft, plotRight, "depth (cm)", 0);
    valueAxis(out, ratePanel, kChartLeft, plotRight, "rate (per minute)", 0);
    // The time axis: every 10 s, or every minute on runs longer than five minutes.
    const double markEvery = (t1 - t0) > 300000 ? 60000 : 10000;  // ms
    appendf(out, "<g class=\"axis\">\n");
    appendf(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#000000\"/>\n",
            kChartLeft, axisY, plotRight, axisY);
    // t counts from the start of the trace, so the labels begin at 0 whatever clock the recording
    // used; t0 is added back only to find the position.
    for (double t = 0; t0 + t <= t1; t += markEvery) {
        const double x = xAt(t0 + t);
        appendf(out, "<line x1=\"%.1f\" y1=\"%.0f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#cccccc\"/>\n",
                x, kChartTop, x, axisY + 4);
        appendf(
            out,
            "<text x=\"%.1f\" y=\"%.1f\" %s font-size=\"11\" text-anchor=\"middle\">%.0f</text>\n",
            x, axisY + 16, kFont, t / 1000);
    }
    appendf(out,
            "<text x=\"%.1f\" y=\"%.1f\" %s font-size=\"12\">time (s) from the first "
            "reading measured</text>\n",
            kChartLeft, axisY + 32, kFont);
    appendf(out, "</g>\n");
    // The trace, at most two points per pixel column: the lowest and the highest of the column.
    appendf(out,
            "<polyline class=\"trace\" fill=\"none\" stroke=\"%s\" stroke-width=\"1\" points=\"",
            kTraceColour);
    // Points are written in time order so that the line never runs backwards within a column. Each
    // point is its own appendf call, which keeps the pieces short however long the trace is.
    for (const ChartColumns::Column& c : trace.columns()) {
        if (c.loT <= c.hiT) {
            appendf(out, "%.1f,%.1f ", xAt(c.loT), tracePanel.yAt(c.lo));
            if (c.count > 1) appendf(out, "%.1f,%.1f ", xAt(c.hiT), tracePanel.yAt(c.hi));
        } else {
            // The highest came before the lowest here, so the column holds at least two values and
            // both points are written without looking at the count.
            appendf(out, "%.1f,%.1f ", xAt(c.hiT), tracePanel.yAt(c.hi));
            appendf(out, "%.1f,%.1f ", xAt(c.loT), tracePanel.yAt(c.lo));
        }
    }
    out += "\"/>\n";
    // Each compression's depth, and the rate from each push to the next (not across a pause).
    for (const Compression& c : compressions) {
        appendf(out, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"2\" fill=\"%s\"/>\n", xAt(c.start),
                depthPanel.yAt(std::min(c.cm, depthPanel.hi)),
                c.correct ? kCorrectColour : kWrongColour);
    }
    for (std::size_t i = 1; i < compressions.size(); ++i) {
        // Measured from push to push, so 550 ms gives 60000 / 550, about 109 per minute. The
        // negated test below drops zero and negative gaps and also NaN, before the division.
        const double gap = compressions[i].start - compressions[i - 1].start;  // ms
        if (!(gap > 0) || gap > kPauseMinGapMs) continue;
        const double perMinute = 60000 / gap;
        // Both limits are excluded, matching the text report's "more than 100, less than 120". The
        // colour comes from the real rate, while the position is clamped: 200 per minute is drawn
        // at 160 but coloured as outside.
        const bool inBand = perMinute > kRateMinPerMinute && perMinute < kRateMaxPerMinute;
        appendf(out, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"2\" fill=\"%s\"/>\n",
                xAt(compressions[i].start),
                ratePanel.yAt(std::clamp(perMinute, ratePanel.lo, ratePanel.hi)),
                inBand ? kCorrectColour : kWrongColour);
    }
    // The figures, and a legend.
    appendf(out, "<text x=\"%.0f\" y=\"26\" %s font-size=\"18\">%s: %s</text>\n", kChartLeft, kFont,
            escape(run.source).c_str(), run.overall ? "PASS" : "FAIL");
    appendf(out,
            "<text x=\"%.0f\" y=\"48\" %s font-size=\"13\">"
            "%.1f s, %d compressions; rate %s/min (%s), pause %s (%s), recoil %s (%s), depth %s "
            "(%s), mean %.1f cm; %s</text>\n",
            kChartLeft, kFont, r.second, r.totalCompressCount,
            figureText(run.figures.rate, "").c_str(), verdict(run.passes.rate),
            figureText(run.figures.pause, "%").c_str(), verdict(run.passes.pause),
            figureText(run.figures.recoil, "%").c_str(), verdict(run.passes.recoil),
            figureText(run.figures.depth, "%").c_str(), verdict(run.passes.depth), r.averageDepth,
            run.platform.c_str());
    // One legend entry: its swatch repeats the colour, and the opacity makes it resemble the marks
    // in the chart.
    struct Key {
        const char* colour;
        double opacity;
        std::string text;
    };
    char band[96];
    // The depth limits come from the run and can differ by platform; the rate limits are fixed
    // words that have to follow the constants used for the band.
    std::snprintf(band, sizeof band, "counts as correct (depth %.2f to %.2f cm, rate 100 to 120)",
                  bandLo, bandHi);
    const Key keys[] = {{kTraceColour, 1, "displacement"},
                        {kCorrectColour, 0.6, "compression of correct depth"},
                        {kWrongColour, 0.6, "compression too deep or too shallow, rate outside"},
                        {kBandColour, 0.15, band}};
    double x = kChartLeft;
    appendf(out, "<g class=\"legend\">\n");
    for (const Key& k : keys) {
        appendf(out,
                "<rect x=\"%.0f\" y=\"60\" width=\"12\" height=\"12\" fill=\"%s\" "
                "fill-opacity=\"%.2f\"/>\n",
                x, k.colour, k.opacity);
        appendf(out, "<text x=\"%.0f\" y=\"70\" %s font-size=\"12\">%s</text>\n", x + 16, kFont,
                escape(k.text).c_str());
        // The text's width is not known here, so it is estimated at 6.5 px a character, plus 30
        // for the swatch and gaps. "displacement" has 12 characters, which moves the next entry
        // 108 px to the right.
        x += 30 + 6.5 * static_cast<double>(k.text.size());
    }
    appendf(out, "</g>\n");
    out += "</svg>\n";
    return out;
}

}  // namespace cpr::meter
