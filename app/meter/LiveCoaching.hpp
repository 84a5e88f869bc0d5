// Live coaching on the measuring page: the rate of the latest compressions and their mean depth,
// green when the result would count them as correct and amber, with the way to correct it
// ("faster", "slower", "deeper", "less deep" in the app's language), when it would not. The
// verdicts are the result's own, from its constants: the rate strictly between
// kRateMinPerMinute and kRateMaxPerMinute as the result rounds it; the depth when at least
// kDepthMinPercent of the latest compressions lie within the analyser's band, both edges
// counting (4.9 to 6.7 cm on Android), so that compressions on both sides of an edge are not
// green while the result fails them. The labels name the guidelines' targets; beside the
// depth a gauge shows the latest depth against the band the result counts.
//
// The trainee reads it kneeling at the manikin, an arm's length from the phone: the figures are
// set at COACH_FIGURE_SIZE and every word at COACH_WORD_SIZE or more (about 40 and 20 pixels on
// a phone 390 pixels high); a label too long for its readout wraps rather than shrinks.
//
// Before enough compressions a dash shows. Once no compression has completed for
// COACH_PAUSE_AFTER, the rate gives way to the pause and its seconds; after it the rate shows a
// dash until the rate check's compressions are all new ones, as its mean would otherwise blame
// the pause on the pace.
//
// The page changes its figures about twice a second and the pause's ten times, so every text
// the coaching can show is made when it is built: an update only shows and hides texts and
// colours the digits, and allocates nothing.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/App.hpp"
#include "app/measure/Analyser.hpp"
#include "platform/display/DisplayObjects.hpp"
#include "platform/media/Text.hpp"

namespace cpr {

constexpr double COACH_PAUSE_AFTER = 2000;  // ms without a completed compression
constexpr double COACH_FIGURE_SIZE = 42;    // content units, the figures
constexpr double COACH_WORD_SIZE = 21;      // content units, labels, units and hints
constexpr double COACH_GAUGE_FULL_CM = 8;   // the depth gauge's bottom
const plat::Color COACH_INSIDE_COLOR{28 / 255.0f, 213 / 255.0f, 5 / 255.0f, 1.0f};
const plat::Color COACH_OUTSIDE_COLOR{1.0f, 176 / 255.0f, 0.0f, 1.0f};
const plat::Color COACH_UNKNOWN_COLOR{1.0f, 1.0f, 1.0f, 1.0f};

// Where a figure lies against what the result counts as correct.
enum class CoachVerdict { Counts, TooLow, TooHigh };

// Compressions a minute from the rate check's mean period, to the nearest whole number (halves
// upward, as the result rounds); none while it has none.
std::optional<int> coachedRate(const RateCheck& rate);
// The result's rate verdict on a rate a minute.
CoachVerdict rateVerdict(int perMinute);
// True when two successive ones of the compressions the rate check looks at (the latest
// kPulsesForRate + 1) completed more than COACH_PAUSE_AFTER apart: its mean period then
// measures the pause.
bool rateSpansPause(const Analyser& analyser);

struct CoachedDepth {
    long long tenths;  // of a centimetre, by the summary's conversion
    CoachVerdict verdict;
};
// The mean depth of the latest kPulsesForDepth compressions, judged as the result judges a
// run: correct when at least kDepthMinPercent of them lie within the analyser's band (edges
// included), else too shallow or too deep by which of the two the others mostly are (as many:
// by the mean against the band's middle); none with fewer compressions.
std::optional<CoachedDepth> coachedDepth(const Analyser& analyser);

// The analyser's depth band in centimetres, by the summary's conversion.
struct DepthBand {
    double low, high;
};
DepthBand depthBandCm(const Analyser& analyser);

// A number of up to `whole` digits and `decimals` decimals, right-aligned, or a dash: one text
// per digit and place, made once.
class DigitReadout {
  public:
    DigitReadout(plat::Platform& platform, plat::Group& parent, const plat::TextOptions& look,
                 int whole, int decimals);
    // The value times 10^decimals, clamped to what the places hold; none shows the dash.
    void show(std::optional<long long> scaled);
    void setColor(plat::Color color);
    plat::Color color() const { return dash_->fillColor(); }
    // Places the readout with its right edge at `right` and its middle at `y`.
    void place(double right, double y);
    double width() const { return cell_ * static_cast<double>(places_) + pointWidth_; }
    // The width of what `scaled` shows, without the hidden leading places.
    double widthOf(long long scaled) const;
    double height() const { return height_; }
    // What shows, as text ("112", "5.4", "—").
    std::string shown() const;

  private:
    int whole_, decimals_, places_;
    double cell_ = 0, pointWidth_ = 0, height_ = 0;
    std::vector<std::array<std::shared_ptr<plat::Text>, 10>> digits_;  // most significant first
    std::shared_ptr<plat::Text> point_, dash_;
};

class LiveCoaching {
  public:
    // Where the two readouts go: side by side in a row, or the rate over the depth in a column
    // at the room's right (wide screens, where the height is short).
    enum class Arrangement { Row, Column };
    // Builds both readouts in `parent`, each a label over its figure line, in the room from
    // `left` to `right` that starts at `top`; `bandCm` is the depth band the result counts, for
    // the gauge.
    LiveCoaching(App& app, plat::Group& parent, double left, double right, double top,
                 DepthBand bandCm, Arrangement arrangement = Arrangement::Row);

    // Rates a minute, none for the dash.
    void showRate(std::optional<int> perMinute);
    void showDepth(std::optional<CoachedDepth> depth);
    // Tenths of a second since the latest compression completed, shown in the rate's place;
    // none gives the place back to the rate.
    void showPause(std::optional<long long> tenths);
    // The pause's tenths as last shown; none while the rate shows.
    std::optional<long long> pausedTenths() const { return pause_.shown; }

    // The room it takes on the page.
    plat::Rect bounds() const;
    // What shows, for the tests: the figure, its colour, and the key of the hint (empty: none).
    struct Shown {
        std::string figure;
        plat::Color color;
        std::string hint;
    };
    Shown rate() const;
    Shown depth() const;
    // The pause's seconds as they show ("12.3", its hint "cpr_coach_pause"); an empty figure
    // while the rate shows.
    Shown pause() const;
    // The depth gauge in content coordinates: its scale from 0 cm (top) to COACH_GAUGE_FULL_CM,
    // the band on it and the marker's middle (none while no depth shows).
    struct Gauge {
        plat::Rect scale, band;
        std::optional<double> marker;
        plat::Color markerColor;
    };
    Gauge gauge() const;
    // Every text it can show, shown or not, for the size checks.
    std::vector<const plat::Text*> texts() const;

  private:
    struct Readout {
        plat::GroupPtr group;
        plat::GroupPtr line;  // the figure, its unit and the hints
        std::shared_ptr<plat::RoundedRectangle> backing;
        std::shared_ptr<plat::Text> label, unit;
        std::unique_ptr<DigitReadout> figure;
        // The hint for below and above the band.
        std::shared_ptr<plat::Text> low, high;
        const char *lowKey, *highKey;
        double figureY = 0;  // middle of the figure line
    };
    // The rate's place while a pause shows: the word where the label was, "12.3 s" below.
    struct PauseLine {
        plat::GroupPtr group;
        std::shared_ptr<plat::Text> word, unit;
        std::unique_ptr<DigitReadout> figure;
        std::optional<long long> shown;
        double left = 0, y = 0;  // of the figure line
        double figureWidth = 0;  // of what the figure shows now
    };
    struct DepthGauge {
        std::shared_ptr<plat::RoundedRectangle> scale, band, marker;
        double top = 0, height = 0;
    };
    void build(Readout& r, const char* labelKey, const char* unitKey, const char* lowKey,
               const char* highKey, int whole, int decimals);
    void buildPause();
    void buildGauge();
    // The figure line's width: the figure, then its unit over the longer of its hints.
    static double lineWidth(const Readout& r);
    // Wraps the label to `room` when it is longer.
    void wrapLabel(Readout& r, double room);
    // Places the readout's parts in `width` from `left`, its figure line under `labelHeight`.
    void place(Readout& r, double left, double top, double width, double labelHeight);
    // The figure as wide as it shows, then its unit.
    void placePause();
    double pauseLineWidth() const;
    double gaugeY(double cm) const;
    static void show(Readout& r, std::optional<long long> scaled, CoachVerdict verdict);
    static Shown shownOf(const Readout& r);

    App& app_;
    plat::Platform& platform_;
    Readout rate_, depth_;
    PauseLine pause_;
    DepthGauge gauge_;
};

}  // namespace cpr
