#include "app/meter/LiveCoaching.hpp"

#include <algorithm>
#include <cmath>

#include "app/l10n/Localization.hpp"
#include "app/measure/CPRResult.hpp"

namespace cpr {

namespace {

constexpr double kFigureSize = 14;  // the figures, bold
constexpr double kWordSize = 12;    // unit and hint
constexpr double kLabelSize = 10;   // label with the target band, above the figure
constexpr double kGap = 4;          // content units between the parts of a line
constexpr double kPadding = 4;      // inside the backing
const plat::Color kBacking{0.02f, 0.05f, 0.2f, 0.45f};
const plat::Color kLabelColor{0.85f, 0.9f, 1.0f, 1.0f};

std::shared_ptr<plat::Text> makeText(plat::Platform& platform, plat::Group& parent,
                                     std::string words, double size, bool bold = false) {
    plat::TextOptions o;
    o.text = std::move(words);
    o.fontSize = size;
    o.font = bold ? plat::Font::systemBold() : plat::Font::system();
    return plat::Text::create(platform, std::move(o), &parent);
}

// Places a text with its left edge at `left` and its middle at `y`.
void placeLeft(plat::Text& text, double left, double y) {
    text.x = left + text.width() / 2;
    text.y = y;
}

}  // namespace

std::optional<int> coachedRate(const RateCheck& rate) {
    if (!rate.period || *rate.period <= 0) return std::nullopt;
    return static_cast<int>(roundHalfUp(60000.0 / *rate.period));
}

CoachVerdict rateVerdict(int perMinute) {
    ResultFigures figures;
    figures.rate = perMinute;
    if (judge(figures).rate) return CoachVerdict::Counts;
    return perMinute <= kRateMinPerMinute ? CoachVerdict::TooLow : CoachVerdict::TooHigh;
}

namespace {

// Walks back from the newest record over the complete pulses, as the analyser's checks do,
// handing `visit` the index of each pulse's return (its push is the record before) until it
// answers false.
template <class Visit>
void walkPulses(const Analyser& analyser, Visit visit) {
    const auto records = analyser.halfWaves();
    for (std::size_t k = records.size(); k >= 2;) {
        if (records[k - 1].isCompletePulse) {
            if (!visit(k - 1)) return;
            k -= 2;
        } else {
            k -= 1;
        }
    }
}

}  // namespace

bool rateSpansPause(const Analyser& analyser) {
    const auto records = analyser.halfWaves();
    const int wanted = static_cast<int>(kPulsesForRate) + 1;
    int counted = 0;
    std::optional<double> later;
    bool spans = false;
    walkPulses(analyser, [&](std::size_t ret) {
        const double completed = records[ret].endTime;
        if (later && *later - completed > COACH_PAUSE_AFTER) spans = true;
        later = completed;
        return !spans && ++counted < wanted;
    });
    return spans;
}

std::optional<CoachedDepth> coachedDepth(const Analyser& analyser) {
    const auto sums = analyser.halfWaveSums();
    const int wanted = static_cast<int>(kPulsesForDepth);
    int counted = 0, shallow = 0, deep = 0;
    double total = 0;
    walkPulses(analyser, [&](std::size_t ret) {
        // The summary's rules: the band's edges count as correct.
        const double d = sums[ret - 1];
        total += d;
        if (d > analyser.maxDepth()) {
            ++deep;
        } else if (d < analyser.minDepth()) {
            ++shallow;
        }
        return ++counted < wanted;
    });
    if (counted < wanted) return std::nullopt;
    // The result's rule on these compressions alone: enough of them of correct depth; if not,
    // the way most of the others are wrong, or the mean's side of the band's middle.
    const double mean = total / counted;
    const double correct = 100.0 * (counted - shallow - deep) / counted;
    const bool tooDeep =
        deep != shallow ? deep > shallow : mean > (analyser.minDepth() + analyser.maxDepth()) / 2;
    const CoachVerdict verdict = roundHalfUp(correct) >= kDepthMinPercent ? CoachVerdict::Counts
                                 : tooDeep                                ? CoachVerdict::TooHigh
                                                                          : CoachVerdict::TooLow;
    const double cm = mean / analyser.depthPerCm() - kDepthCmOffset;
    return CoachedDepth{static_cast<long long>(std::floor(cm * 10 + 0.5)), verdict};
}

// ---- DigitReadout ---------------------------------------------------------------------------

DigitReadout::DigitReadout(plat::Platform& platform, plat::Group& parent,
                           const plat::TextOptions& look, int whole, int decimals)
    : whole_(whole), decimals_(decimals), places_(whole + decimals) {
    auto make = [&](const char* words) {
        plat::TextOptions o = look;
        o.text = words;
        auto text = plat::Text::create(platform, std::move(o), &parent);
        text->isVisible = false;
        height_ = std::max(height_, text->height());
        return text;
    };
    static constexpr const char* kDigits[10] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    digits_.resize(static_cast<std::size_t>(places_));
    for (auto& place : digits_) {
        for (int d = 0; d < 10; ++d) {
            place[static_cast<std::size_t>(d)] = make(kDigits[d]);
            cell_ = std::max(cell_, place[static_cast<std::size_t>(d)]->width());
        }
    }
    if (decimals_ > 0) {
        point_ = make(".");
        pointWidth_ = point_->width();
    }
    dash_ = make("\u2014");
    show(std::nullopt);
}

void DigitReadout::place(double right, double y) {
    double x = right - width();
    for (int i = 0; i < places_; ++i) {
        if (i == whole_ && point_) {
            point_->x = x + pointWidth_ / 2;
            point_->y = y;
            x += pointWidth_;
        }
        for (auto& digit : digits_[static_cast<std::size_t>(i)]) {
            digit->x = x + cell_ / 2;
            digit->y = y;
        }
        x += cell_;
    }
    dash_->x = right - dash_->width() / 2;
    dash_->y = y;
}

double DigitReadout::widthOf(long long scaled) const {
    // The decimals and the units always show; a higher place from its first non-zero digit on.
    long long largest = 1;
    for (int i = 0; i < places_; ++i)
        largest *= 10;
    int digits = 1;
    for (long long rest = std::clamp(scaled, 0LL, largest - 1) / 10; rest > 0; rest /= 10)
        ++digits;
    const int shown = std::clamp(digits, decimals_ + 1, places_);
    return cell_ * static_cast<double>(shown) + pointWidth_;
}

void DigitReadout::show(std::optional<long long> scaled) {
    dash_->isVisible = !scaled;
    if (point_) point_->isVisible = scaled.has_value();
    long long largest = 1;
    for (int i = 0; i < places_; ++i)
        largest *= 10;
    long long value = scaled ? std::clamp(*scaled, 0LL, largest - 1) : 0;
    // From the least significant place up; leading zeros of the whole part stay hidden.
    for (int i = places_ - 1; i >= 0; --i) {
        const int digit = static_cast<int>(value % 10);
        const bool leading = i < whole_ - 1 && value == 0;
        for (int d = 0; d < 10; ++d) {
            digits_[static_cast<std::size_t>(i)][static_cast<std::size_t>(d)]->isVisible =
                scaled && !leading && d == digit;
        }
        value /= 10;
    }
}

void DigitReadout::setColor(plat::Color color) {
    for (auto& place : digits_) {
        for (auto& digit : place)
            digit->setFillColor(color);
    }
    if (point_) point_->setFillColor(color);
    dash_->setFillColor(color);
}

std::string DigitReadout::shown() const {
    if (dash_->isVisible) return dash_->text();
    std::string out;
    for (int i = 0; i < places_; ++i) {
        if (i == whole_ && point_ && point_->isVisible) out += ".";
        for (const auto& digit : digits_[static_cast<std::size_t>(i)]) {
            if (digit->isVisible) out += digit->text();
        }
    }
    return out;
}

// ---- LiveCoaching ---------------------------------------------------------------------------

LiveCoaching::LiveCoaching(App& app, plat::Group& parent, double left, double right, double bottom)
    : app_(app), platform_(app.platform()) {
    rate_.group = plat::Group::create(&parent);
    rate_.group->name = "coach rate";
    depth_.group = plat::Group::create(&parent);
    depth_.group->name = "coach depth";
    build(rate_, "cpr_coach_rate", "cpr_coach_rate_unit", "cpr_coach_faster", "cpr_coach_slower", 3,
          0);
    build(depth_, "cpr_coach_depth", "cpr_coach_depth_unit", "cpr_coach_deeper",
          "cpr_coach_less_deep", 2, 1);
    buildPause();
    // The rate from the row's left, the depth from its middle (or right after the rate where
    // the row is too narrow for halves). The rate's line has the room of the pause's too.
    place(rate_, left, bottom, pauseWidth());
    pause_.left = left + kPadding;
    pause_.y = rate_.unit->y;
    pause_.figureWidth = pause_.figure->width();
    placePause();
    const double rateRight = rate_.backing->contentBounds().xMax;
    place(depth_, std::max((left + right) / 2, rateRight + 2 * kGap), bottom);
    show(rate_, std::nullopt, CoachVerdict::Counts);
    show(depth_, std::nullopt, CoachVerdict::Counts);
    pause_.group->isVisible = false;
}

void LiveCoaching::build(Readout& r, const char* labelKey, const char* unitKey, const char* lowKey,
                         const char* highKey, int whole, int decimals) {
    auto& loc = app_.require<Localization>();
    plat::Group& g = *r.group;
    r.backing = plat::RoundedRectangle::create(&g, 0, 0, 1, 1, 6);
    r.backing->setFillColor(kBacking);
    r.label = makeText(platform_, g, loc.text(labelKey), kLabelSize);
    r.label->setFillColor(kLabelColor);
    r.line = plat::Group::create(&g);
    plat::Group& line = *r.line;
    plat::TextOptions look;
    look.fontSize = kFigureSize;
    look.font = plat::Font::systemBold();
    r.figure = std::make_unique<DigitReadout>(platform_, line, look, whole, decimals);
    r.unit = makeText(platform_, line, loc.text(unitKey), kWordSize);
    r.low = makeText(platform_, line, loc.text(lowKey), kWordSize, true);
    r.high = makeText(platform_, line, loc.text(highKey), kWordSize, true);
    r.low->setFillColor(COACH_OUTSIDE_COLOR);
    r.high->setFillColor(COACH_OUTSIDE_COLOR);
    r.lowKey = lowKey;
    r.highKey = highKey;
}

void LiveCoaching::buildPause() {
    auto& loc = app_.require<Localization>();
    pause_.group = plat::Group::create(rate_.group.get());
    pause_.group->name = "coach pause";
    plat::Group& g = *pause_.group;
    pause_.word = makeText(platform_, g, loc.text("cpr_coach_pause"), kWordSize, true);
    pause_.word->setFillColor(COACH_OUTSIDE_COLOR);
    plat::TextOptions look;
    look.fontSize = kFigureSize;
    look.font = plat::Font::systemBold();
    pause_.figure = std::make_unique<DigitReadout>(platform_, g, look, 3, 1);
    pause_.figure->setColor(COACH_OUTSIDE_COLOR);
    pause_.unit = makeText(platform_, g, loc.text("cpr_second"), kWordSize);
}

double LiveCoaching::pauseWidth() const {
    return pause_.word->width() + kGap + pause_.figure->width() + kGap / 2 + pause_.unit->width();
}

void LiveCoaching::placePause() {
    const double figureRight = pause_.left + pause_.word->width() + kGap + pause_.figureWidth;
    placeLeft(*pause_.word, pause_.left, pause_.y);
    pause_.figure->place(figureRight, pause_.y);
    placeLeft(*pause_.unit, figureRight + kGap / 2, pause_.y);
}

void LiveCoaching::place(Readout& r, double left, double bottom, double lineWidth) {
    // The figure line at the bottom, the label just above it; the hint takes the room of the
    // longer of the two, so the readout keeps its size whatever shows.
    const double lineHeight = std::max(r.figure->height(), r.unit->height());
    const double y = bottom - kPadding / 2 - lineHeight / 2;
    const double labelY = y - lineHeight / 2 - r.label->height() / 2;
    const double inner = left + kPadding;
    placeLeft(*r.label, inner, labelY);
    r.figure->place(inner + r.figure->width(), y);
    const double unitLeft = inner + r.figure->width() + kGap / 2;
    placeLeft(*r.unit, unitLeft, y);
    const double hintLeft = unitLeft + r.unit->width() + kGap;
    placeLeft(*r.low, hintLeft, y);
    placeLeft(*r.high, hintLeft, y);
    const double lineRight =
        std::max(hintLeft + std::max(r.low->width(), r.high->width()), inner + lineWidth);
    const double right = std::max(inner + r.label->width(), lineRight) + kPadding;
    const double top = labelY - r.label->height() / 2 - kPadding / 2;
    r.backing->setSize(right - left, bottom - top);
    r.backing->x = (left + right) / 2;
    r.backing->y = (top + bottom) / 2;
}

void LiveCoaching::show(Readout& r, std::optional<long long> scaled, CoachVerdict verdict) {
    r.figure->show(scaled);
    r.figure->setColor(!scaled                           ? COACH_UNKNOWN_COLOR
                       : verdict == CoachVerdict::Counts ? COACH_INSIDE_COLOR
                                                         : COACH_OUTSIDE_COLOR);
    r.low->isVisible = scaled && verdict == CoachVerdict::TooLow;
    r.high->isVisible = scaled && verdict == CoachVerdict::TooHigh;
}

void LiveCoaching::showRate(std::optional<int> perMinute) {
    show(rate_, perMinute ? std::optional<long long>(*perMinute) : std::nullopt,
         perMinute ? rateVerdict(*perMinute) : CoachVerdict::Counts);
}

void LiveCoaching::showDepth(std::optional<CoachedDepth> depth) {
    show(depth_, depth ? std::optional<long long>(depth->tenths) : std::nullopt,
         depth ? depth->verdict : CoachVerdict::Counts);
}

void LiveCoaching::showPause(std::optional<long long> tenths) {
    if (tenths == pause_.shown) return;
    pause_.shown = tenths;
    pause_.group->isVisible = tenths.has_value();
    rate_.line->isVisible = !tenths;
    if (!tenths) return;
    pause_.figure->show(*tenths);
    // The line closes up behind the word as the seconds gain a digit (rarely: at 10 and 100).
    if (const double width = pause_.figure->widthOf(*tenths); width != pause_.figureWidth) {
        pause_.figureWidth = width;
        placePause();
    }
}

plat::Rect LiveCoaching::bounds() const {
    const plat::Rect a = rate_.backing->contentBounds(), b = depth_.backing->contentBounds();
    return {std::min(a.xMin, b.xMin), std::min(a.yMin, b.yMin), std::max(a.xMax, b.xMax),
            std::max(a.yMax, b.yMax)};
}

LiveCoaching::Shown LiveCoaching::shownOf(const Readout& r) {
    Shown s;
    s.color = r.figure->color();
    if (!r.line->isVisible) return s;
    s.figure = r.figure->shown();
    if (r.low->isVisible) s.hint = r.lowKey;
    if (r.high->isVisible) s.hint = r.highKey;
    return s;
}

LiveCoaching::Shown LiveCoaching::rate() const {
    return shownOf(rate_);
}

LiveCoaching::Shown LiveCoaching::depth() const {
    return shownOf(depth_);
}

LiveCoaching::Shown LiveCoaching::pause() const {
    Shown s;
    s.color = pause_.figure->color();
    if (!pause_.group->isVisible) return s;
    s.figure = pause_.figure->shown();
    s.hint = "cpr_coach_pause";
    return s;
}

}  // namespace cpr
