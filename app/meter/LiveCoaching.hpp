// Live coaching on the measuring page: the rate the rate check reports and the mean depth of the
// compressions the depth check looks at, each against its target band (100-120 a minute,
// 5-6 cm), green inside and amber outside with the way to correct it ("faster", "slower",
// "deeper", "less deep" in the app's language). Before enough compressions a dash shows.
//
// The page changes its figures about twice a second, so every text the coaching can show is
// made when it is built: an update only shows and hides texts and colours the digits, and
// allocates nothing.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/core/App.hpp"
#include "app/measure/Analyser.hpp"
#include "platform/display/DisplayObjects.hpp"
#include "platform/media/Text.hpp"

namespace cpr {

constexpr long long COACH_MIN_DEPTH = 50, COACH_MAX_DEPTH = 60;  // tenths of a cm
const plat::Color COACH_INSIDE_COLOR{28 / 255.0f, 213 / 255.0f, 5 / 255.0f, 1.0f};
const plat::Color COACH_OUTSIDE_COLOR{1.0f, 176 / 255.0f, 0.0f, 1.0f};
const plat::Color COACH_UNKNOWN_COLOR{1.0f, 1.0f, 1.0f, 1.0f};

// Compressions a minute from the rate check's mean period; none while it has none.
std::optional<int> coachedRate(const RateCheck& rate);
// The mean depth of the latest kPulsesForDepth compressions, in tenths of a centimetre (the
// summary's conversion); none with fewer compressions.
std::optional<long long> coachedDepthTenths(const Analyser& analyser);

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
    // Builds both readouts in `parent`, side by side in the row from `left` to `right` that
    // ends at `bottom` (each a label over its figure line).
    LiveCoaching(App& app, plat::Group& parent, double left, double right, double bottom);

    void showRate(const RateCheck& rate);
    void showDepth(std::optional<long long> tenths);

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

  private:
    struct Readout {
        plat::GroupPtr group;
        std::shared_ptr<plat::RoundedRectangle> backing;
        std::shared_ptr<plat::Text> label, unit;
        std::unique_ptr<DigitReadout> figure;
        // The hint for below and above the band.
        std::shared_ptr<plat::Text> low, high;
        const char *lowKey, *highKey;
    };
    void build(Readout& r, const char* labelKey, const char* unitKey, const char* lowKey,
               const char* highKey, int whole, int decimals);
    void place(Readout& r, double left, double bottom);
    static void show(Readout& r, std::optional<long long> scaled, int verdict);
    static Shown shownOf(const Readout& r);

    App& app_;
    plat::Platform& platform_;
    Readout rate_, depth_;
};

}  // namespace cpr
