/*
 * Turns the analyser's records into a rate and a depth with a verdict each, and draws them as two
 * readouts with a gauge and a pause display. The free functions do the judging and touch no
 * display object; the page passes their results to showRate, showDepth and showPause. The
 * constructor makes every text first, then measures, shares out the width, wraps labels and places
 * the parts, each step relying on the sizes left by the one before. After that, updates switch
 * visibility and colours; the exceptions are the gauge's marker, which moves, and the pause's
 * figure and unit, which are placed again when the width changes.
 */
#include "app/meter/LiveCoaching.hpp"

#include <algorithm>
#include <cmath>

#include "app/l10n/Localization.hpp"
#include "app/measure/CPRResult.hpp"

namespace cpr {

namespace {

constexpr double kGap = 4;           // content units between the parts of a line
constexpr double kPadding = 5;       // inside the backing
constexpr double kBetween = 10;      // between the two readouts
constexpr double kGaugeWidth = 12;   // the depth gauge's scale
constexpr double kMarkerHeight = 5;  // its marker, wider than the scale by kGap each side
const plat::Color kBacking{0.02f, 0.05f, 0.2f, 0.45f};
const plat::Color kLabelColor{0.85f, 0.9f, 1.0f, 1.0f};
const plat::Color kGaugeColor{1.0f, 1.0f, 1.0f, 0.25f};
const plat::Color kGaugeBandColor{28 / 255.0f, 213 / 255.0f, 5 / 255.0f, 0.55f};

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
    // The display object's x is its middle, so half the width is added. The sum is made once: a
    // text whose width or neighbour changes later has to be placed again.
    text.x = left + text.width() / 2;
    text.y = y;
}

}  // namespace

std::optional<int> coachedRate(const RateCheck& rate) {
    // A missing, zero or negative period gives no rate, which also keeps the division below from
    // running on zero. A period of 545 ms gives 60000 / 545 = 110.09, so 110.
    if (!rate.period || *rate.period <= 0) return std::nullopt;
    return static_cast<int>(roundHalfUp(60000.0 / *rate.period));
}

CoachVerdict rateVerdict(int perMinute) {
    // Only the rate is filled in, and only the rate's verdict is read from the answer, so the
    // other figures can keep their defaults.
    ResultFigures figures;
    figures.rate = perMinute;
    if (judge(figures).rate) return CoachVerdict::Counts;
    // The lower limit itself belongs to the low side because the result does not count it.
    // Everything else that fails must then lie at or over the upper limit.
    return perMinute <= kRateMinPerMinute ? CoachVerdict::TooLow : CoachVerdict::TooHigh;
}

namespace {

// Walks back from the newest record over the complete pulses, as the analyser's checks do,
// handing `visit` the index of each pulse's return (its push is the record before) until it
// answers false.
template <class Visit>
void walkPulses(const Analyser& analyser, Visit visit) {
    const auto records = analyser.halfWaves();
    // k is one past the record looked at. Stopping below 2 ensures that a return has a push before
    // it and that the unsigned k never wraps when 2 is taken off.
    for (std::size_t k = records.size(); k >= 2;) {
        if (records[k - 1].isCompletePulse) {
            if (!visit(k - 1)) return;
            // Skips the push together with its return, so that one compression is not visited
            // twice. An incomplete record moves the walk by one only, as the record before it may
            // still end a complete pulse.
            k -= 2;
        } else {
            k -= 1;
        }
    }
}

}  // namespace

bool rateSpansPause(const Analyser& analyser) {
    const auto records = analyser.halfWaves();
    // A mean over kPulsesForRate periods needs one completion more than that, as each period lies
    // between two completions.
    const int wanted = static_cast<int>(kPulsesForRate) + 1;
    int counted = 0;
    std::optional<double> later;
    bool spans = false;
    walkPulses(analyser, [&](std::size_t ret) {
        const double completed = records[ret].endTime;
        // The walk runs from new to old, so `later` holds the completion visited just before and
        // is empty on the first visit. Completions at 10000, 9450 and 6900 ms give gaps of 550 and
        // 2550; the second is over 2000 and sets the flag.
        if (later && *later - completed > COACH_PAUSE_AFTER) spans = true;
        later = completed;
        // Stops at the first long gap or once enough compressions are seen. With fewer
        // compressions on record the walk simply ends, and the gaps found so far decide.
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
    // This has to come before the divisions by `counted`, and it keeps a mean of too few
    // compressions from being shown.
    if (counted < wanted) return std::nullopt;
    // The result's rule on these compressions alone: enough of them of correct depth; if not,
    // the way most of the others are wrong, or the mean's side of the band's middle.
    const double mean = total / counted;
    // The share is rounded before it is compared with the limit: 2 correct of 3 is 66.67 and
    // counts as 67.
    const double correct = 100.0 * (counted - shallow - deep) / counted;
    // With equal numbers on both sides, the mean decides; a mean exactly on the middle counts as
    // too shallow. This is worked out even when the verdict turns out to be Counts, where it has
    // no effect.
    const bool tooDeep =
        deep != shallow ? deep > shallow : mean > (analyser.minDepth() + analyser.maxDepth()) / 2;
    const CoachVerdict verdict = roundHalfUp(correct) >= kDepthMinPercent ? CoachVerdict::Counts
                                 : tooDeep                                ? CoachVerdict::TooHigh
                                                                          : CoachVerdict::TooLow;
    const double cm = mean / analyser.depthPerCm() - kDepthCmOffset;
    // Rounds to the nearest tenth with halves upward: 5.46 cm gives floor(54.6 + 0.5) = 55, shown
    // as 5.5. The verdict comes from the single compressions and not from this figure, so a mean
    // inside the band can still be judged outside.
    return CoachedDepth{static_cast<long long>(std::floor(cm * 10 + 0.5)), verdict};
}

DepthBand depthBandCm(const Analyser& analyser) {
    // Uses the same division and offset as coachedDepth, which keeps the gauge's marker and its
    // band on one scale.
    return {analyser.minDepth() / analyser.depthPerCm() - kDepthCmOffset,
            analyser.maxDepth() / analyser.depthPerCm() - kDepthCmOffset};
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
        // The tallest text made sets the height, dash and point included, so height() does not
        // depend on what shows.
        height_ = std::max(height_, text->height());
        return text;
    };
    static constexpr const char* kDigits[10] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    digits_.resize(static_cast<std::size_t>(places_));
    for (auto& place : digits_) {
        for (int d = 0; d < 10; ++d) {
            place[static_cast<std::size_t>(d)] = make(kDigits[d]);
            // All places share the width of the widest digit. The figure therefore does not shift
            // sideways when a narrow digit replaces a wide one.
            cell_ = std::max(cell_, place[static_cast<std::size_t>(d)]->width());
        }
    }
    if (decimals_ > 0) {
        point_ = make(".");
        pointWidth_ = point_->width();
    }
    dash_ = make("\u2014");
    // Starts on the dash, as every text was made hidden. Positions are not set here; the owner has
    // to call place().
    show(std::nullopt);
}

void DigitReadout::place(double right, double y) {
    double x = right - width();
    for (int i = 0; i < places_; ++i) {
        // The point goes in front of the first decimal place. With 2 whole digits, 1 decimal,
        // cells of 20, a point of 10 and `right` at 100, x starts at 30; the digits' middles fall
        // on 40, 60 and 90 and the point's on 75.
        if (i == whole_ && point_) {
            point_->x = x + pointWidth_ / 2;
            point_->y = y;
            x += pointWidth_;
        }
        // All ten digits of a place are stacked on the same spot, so that show() needs to change
        // visibility only.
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
    // Counts decimal digits after the same clamp as in show(), so that the width fits the clamped
    // figure. 1234 gives 4; 0 gives 1.
    for (long long rest = std::clamp(scaled, 0LL, largest - 1) / 10; rest > 0; rest /= 10)
        ++digits;
    // At least the units and the decimals are counted: with one decimal, 5 shows as "0.5" and
    // takes two cells, though it has a single digit.
    const int shown = std::clamp(digits, decimals_ + 1, places_);
    return cell_ * static_cast<double>(shown) + pointWidth_;
}

void DigitReadout::show(std::optional<long long> scaled) {
    dash_->isVisible = !scaled;
    if (point_) point_->isVisible = scaled.has_value();
    long long largest = 1;
    for (int i = 0; i < places_; ++i)
        largest *= 10;
    // Out-of-range values stop at the ends: with three places the largest is 999, and anything
    // negative shows as zero. While the dash shows, the 0 is a mere filler, since the loop then
    // hides every digit.
    long long value = scaled ? std::clamp(*scaled, 0LL, largest - 1) : 0;
    // From the least significant place up; leading zeros of the whole part stay hidden.
    for (int i = places_ - 1; i >= 0; --i) {
        const int digit = static_cast<int>(value % 10);
        // `value` holds this place and those above it, so zero means nothing but zeros from here
        // up. 54 in two whole places and one decimal hides the top place and shows "5.4"; the
        // middle zero of 105 stays because 10 is left there. The units place is exempt, so 0 still
        // shows a digit.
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
        // Hidden digits are coloured too, so that one shown later has the right colour. It also
        // lets color() answer for the whole readout from the dash alone.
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
            // Relies on show() leaving at most one digit visible in each place; the hidden leading
            // places add nothing.
            if (digit->isVisible) out += digit->text();
        }
    }
    return out;
}

// ---- LiveCoaching ---------------------------------------------------------------------------

LiveCoaching::LiveCoaching(App& app, plat::Group& parent, double left, double right, double top,
                           DepthBand bandCm, Arrangement arrangement)
    : app_(app), platform_(app.platform()) {
    rate_.group = plat::Group::create(&parent);
    rate_.group->name = "coach rate";
    depth_.group = plat::Group::create(&parent);
    depth_.group->name = "coach depth";
    build(rate_, "cpr_coach_rate", "cpr_coach_rate_unit", "cpr_coach_faster", "cpr_coach_slower", 3,
          0);
    build(depth_, "cpr_coach_depth", "cpr_coach_depth_unit", "cpr_coach_deeper",
          "cpr_coach_less_deep", 2, 1);
    // The pause's group is a child of the rate's, and the gauge's shapes are children of the
    // depth's, so both groups must exist by now. The measuring below also needs all these texts.
    buildPause();
    buildGauge();

    // Each readout as wide as its figure line needs (the rate's holds the pause's too); room
    // to spare goes first to the labels, so that they keep to one line, then evenly.
    const double gaugeRoom = kGap + kGaugeWidth + kGap;
    // The rate's box must hold whichever is widest of its own line, the pause's line and the
    // pause's word, as it keeps its size when the pause takes over.
    const double rateLine =
        std::max({lineWidth(rate_), pauseLineWidth(), pause_.word->width()}) + 2 * kPadding;
    const double depthLine = lineWidth(depth_) + 2 * kPadding + gaugeRoom;
    const double rateLabel = rate_.label->width() + 2 * kPadding;
    const double depthLabel = depth_.label->width() + 2 * kPadding + gaugeRoom;
    const double room = right - left - kBetween;
    double rateWidth = std::max(rateLine, rateLabel), depthWidth = std::max(depthLine, depthLabel);
    if (arrangement == Arrangement::Column) {
        // One width for both, the labels wrapped when the room is narrower.
        rateWidth = depthWidth = std::max(
            {rateLine, depthLine, std::min(right - left, std::max(rateWidth, depthWidth))});
    } else if (rateWidth + depthWidth > room) {
        const double spare = std::max(0.0, room - rateLine - depthLine);
        const double rateWants = std::max(0.0, rateLabel - rateLine);
        const double depthWants = std::max(0.0, depthLabel - depthLine);
        // Spare width is handed out in proportion to what each label lacks. With room for 300,
        // lines of 120 and 140 and labels lacking 30 and 50, 40 is spare and the share is 0.5,
        // giving widths of 135 and 165. When the lines alone fill the room, the spare is 0 and
        // both stay at line width.
        const double share = rateWants + depthWants > 0 ? spare / (rateWants + depthWants) : 0;
        rateWidth = rateLine + std::min(1.0, share) * rateWants;
        depthWidth = depthLine + std::min(1.0, share) * depthWants;
    }
    // Labels are wrapped before anything is placed, because wrapping changes their heights and the
    // placing below builds on those.
    wrapLabel(rate_, rateWidth - 2 * kPadding);
    wrapLabel(depth_, depthWidth - 2 * kPadding - gaugeRoom);
    if (arrangement == Arrangement::Column) {
        // The rate's line holds the pause's word as its label.
        place(rate_, right - rateWidth, top, rateWidth,
              std::max(rate_.label->height(), pause_.word->height()));
        const double below = rate_.backing->contentBounds().yMax + kBetween;
        place(depth_, right - depthWidth, below, depthWidth, depth_.label->height());
    } else {
        // The rate from the row's left, the depth from its middle (or right after the rate
        // where the row is too narrow for halves), both figure lines level under the higher
        // label.
        const double labelHeight =
            std::max({rate_.label->height(), depth_.label->height(), pause_.word->height()});
        place(rate_, left, top, rateWidth, labelHeight);
        const double depthLeft = std::max((left + right) / 2, left + rateWidth + kBetween);
        // The depth is moved left of the middle if it would otherwise pass the right edge. In a
        // row from 0 to 400 with a depth width of 230 it starts at 170 and not at 200.
        place(depth_, std::min(depthLeft, right - depthWidth), top, depthWidth, labelHeight);
    }
    const plat::Rect a = rate_.backing->contentBounds();
    const plat::Rect d = depth_.backing->contentBounds();
    // The gauge takes its height from the depth's finished backing, so it comes after place(). Its
    // top and height must be set before the first call to gaugeY, which reads both.
    gauge_.top = d.yMin + kPadding;
    gauge_.height = d.yMax - d.yMin - 2 * kPadding;
    const double gaugeX = d.xMax - kGap - kGaugeWidth / 2;
    gauge_.scale->setSize(kGaugeWidth, gauge_.height);
    gauge_.scale->x = gaugeX;
    gauge_.scale->y = gauge_.top + gauge_.height / 2;
    // Depth grows downward, so the low edge is the upper one on the screen. With the top at 100, a
    // height of 80 and a band of 4.9 to 6.7 cm, the edges are at 149 and 167.
    const double bandTop = gaugeY(bandCm.low), bandBottom = gaugeY(bandCm.high);
    gauge_.band->setSize(kGaugeWidth, std::max(1.0, bandBottom - bandTop));
    gauge_.band->x = gaugeX;
    gauge_.band->y = (bandTop + bandBottom) / 2;
    gauge_.marker->x = gaugeX;

    pause_.left = a.xMin + kPadding;
    pause_.y = rate_.figureY;
    pause_.word->x = pause_.left + pause_.word->width() / 2;
    // Lines up the tops of the word and the label, which may differ in height when the label is
    // wrapped.
    pause_.word->y = rate_.label->y - rate_.label->height() / 2 + pause_.word->height() / 2;
    pause_.figureWidth = pause_.figure->width();
    placePause();
    show(rate_, std::nullopt, CoachVerdict::Counts);
    showDepth(std::nullopt);
    // Hidden by hand, since showPause(none) returns early while no pause has been shown.
    pause_.group->isVisible = false;
}

void LiveCoaching::build(Readout& r, const char* labelKey, const char* unitKey, const char* lowKey,
                         const char* highKey, int whole, int decimals) {
    auto& loc = app_.require<Localization>();
    plat::Group& g = *r.group;
    // The order of creation is the order of the group's children: backing, label, line. wrapLabel
    // counts on it when it puts a new label back at index 1.
    r.backing = plat::RoundedRectangle::create(&g, 0, 0, 1, 1, 6);
    r.backing->setFillColor(kBacking);
    r.label = makeText(platform_, g, loc.text(labelKey), COACH_WORD_SIZE);
    r.label->setFillColor(kLabelColor);
    r.line = plat::Group::create(&g);
    plat::Group& line = *r.line;
    plat::TextOptions look;
    look.fontSize = COACH_FIGURE_SIZE;
    look.font = plat::Font::systemBold();
    r.figure = std::make_unique<DigitReadout>(platform_, line, look, whole, decimals);
    r.unit = makeText(platform_, line, loc.text(unitKey), COACH_WORD_SIZE);
    r.low = makeText(platform_, line, loc.text(lowKey), COACH_WORD_SIZE, true);
    r.high = makeText(platform_, line, loc.text(highKey), COACH_WORD_SIZE, true);
    r.low->setFillColor(COACH_OUTSIDE_COLOR);
    r.high->setFillColor(COACH_OUTSIDE_COLOR);
    // Only the pointers are kept, so the keys must outlive the readout; the constructor passes
    // string literals.
    r.lowKey = lowKey;
    r.highKey = highKey;
}

void LiveCoaching::buildPause() {
    auto& loc = app_.require<Localization>();
    pause_.group = plat::Group::create(rate_.group.get());
    pause_.group->name = "coach pause";
    plat::Group& g = *pause_.group;
    pause_.word = makeText(platform_, g, loc.text("cpr_coach_pause"), COACH_WORD_SIZE, true);
    pause_.word->setFillColor(COACH_OUTSIDE_COLOR);
    plat::TextOptions look;
    look.fontSize = COACH_FIGURE_SIZE;
    look.font = plat::Font::systemBold();
    pause_.figure = std::make_unique<DigitReadout>(platform_, g, look, 3, 1);
    pause_.figure->setColor(COACH_OUTSIDE_COLOR);
    pause_.unit = makeText(platform_, g, loc.text("cpr_second"), COACH_WORD_SIZE);
}

void LiveCoaching::buildGauge() {
    plat::Group& g = *depth_.group;
    gauge_.scale = plat::RoundedRectangle::create(&g, 0, 0, kGaugeWidth, 1, 3);
    gauge_.scale->setFillColor(kGaugeColor);
    gauge_.band = plat::RoundedRectangle::create(&g, 0, 0, kGaugeWidth, 1, 2);
    gauge_.band->setFillColor(kGaugeBandColor);
    gauge_.marker =
        plat::RoundedRectangle::create(&g, 0, 0, kGaugeWidth + 2 * kGap, kMarkerHeight, 2);
}

double LiveCoaching::gaugeY(double cm) const {
    // Depths outside the scale are held at its ends, so the marker's middle stays on the gauge.
    // 5.4 cm lies at 0.675 of the height.
    return gauge_.top + gauge_.height * std::clamp(cm / COACH_GAUGE_FULL_CM, 0.0, 1.0);
}

double LiveCoaching::lineWidth(const Readout& r) {
    return r.figure->width() + kGap + std::max({r.unit->width(), r.low->width(), r.high->width()});
}

double LiveCoaching::pauseLineWidth() const {
    return pause_.figure->width() + kGap + pause_.unit->width();
}

void LiveCoaching::placePause() {
    // The figure is right-aligned and its hidden leading places still take up room, so its right
    // edge is set by the visible width. With cells of 20 and a point of 10, "5.4" is 50 wide: its
    // 5 starts at `left`, and the two hidden cells lie further left.
    const double figureRight = pause_.left + pause_.figureWidth;
    pause_.figure->place(figureRight, pause_.y);
    placeLeft(*pause_.unit, figureRight + kGap,
              pause_.y - pause_.figure->height() / 2 + pause_.unit->height() / 2);
}

void LiveCoaching::wrapLabel(Readout& r, double room) {
    if (r.label->width() <= room) return;
    plat::TextOptions o = r.label->options();
    o.width = room;
    // The name on one line and the band on the next ("Target rate" over "100–120/min"): the
    // band is read as one, so the label is wrapped as narrow as the longer of the two, which
    // breaks it at the space before the band and not at the band's dash.
    const std::size_t digit = o.text.find_first_of("0123456789");
    // Looks backward from the first digit for the space before the band. A label without a digit,
    // or without a space ahead of it, wraps to the full room.
    const std::size_t space = digit == std::string::npos ? digit : o.text.rfind(' ', digit);
    if (space != std::string::npos) {
        auto widthOf = [&](std::string part) {
            plat::TextOptions m = r.label->options();
            m.text = std::move(part);
            return plat::Text::create(platform_, std::move(m))->width();
        };
        const double parts =
            std::max(widthOf(o.text.substr(0, space)), widthOf(o.text.substr(space + 1)));
        // Rounding up and adding 1 leaves a little slack so that the longer part itself does not
        // break. The room still limits it, so a part wider than that may wrap further.
        o.width = std::min(room, std::ceil(parts) + 1);
    }
    // A smallest size equal to the set size rules out shrinking to fit.
    o.minFontSize = o.fontSize;
    // The colour is read before the old label is let go, as the new text is made from the options
    // alone and gets its colour separately.
    const plat::Color color = r.label->fillColor();
    r.label->removeSelf();
    r.label = plat::Text::create(platform_, std::move(o));
    r.label->setFillColor(color);
    // Over the backing, under the figures, as before.
    r.group->insert(1, r.label);
}

void LiveCoaching::place(Readout& r, double left, double top, double width, double labelHeight) {
    // The label on top; under it the figure, its unit beside its upper half and the hint beside
    // its lower half, in the room of the longer of the two, so the readout keeps its size
    // whatever shows.
    const double inner = left + kPadding;
    const double labelTop = top + kPadding;
    placeLeft(*r.label, inner, labelTop + r.label->height() / 2);
    const double words = r.unit->height() + std::max(r.low->height(), r.high->height());
    const double lineHeight = std::max(r.figure->height(), words);
    const double lineTop = labelTop + labelHeight;
    // Kept for the pause, whose figure is placed on the same middle line.
    r.figureY = lineTop + lineHeight / 2;
    r.figure->place(inner + r.figure->width(), r.figureY);
    const double wordsLeft = inner + r.figure->width() + kGap;
    // The unit and hint are centred as one block on the figure line, so they stay level with the
    // figure whichever is taller.
    const double wordsTop = r.figureY - words / 2;
    placeLeft(*r.unit, wordsLeft, wordsTop + r.unit->height() / 2);
    const double hintY = wordsTop + r.unit->height() + r.low->height() / 2;
    // Both hints share one place; show() makes at most one of them visible.
    placeLeft(*r.low, wordsLeft, hintY);
    placeLeft(*r.high, wordsLeft, hintY);
    const double bottom = lineTop + lineHeight + kPadding;
    r.backing->setSize(width, bottom - top);
    r.backing->x = left + width / 2;
    r.backing->y = (top + bottom) / 2;
}

void LiveCoaching::show(Readout& r, std::optional<long long> scaled, CoachVerdict verdict) {
    r.figure->show(scaled);
    // Without a figure the verdict is ignored: the dash gets the neutral colour and both hints are
    // hidden.
    r.figure->setColor(!scaled                           ? COACH_UNKNOWN_COLOR
                       : verdict == CoachVerdict::Counts ? COACH_INSIDE_COLOR
                                                         : COACH_OUTSIDE_COLOR);
    r.low->isVisible = scaled && verdict == CoachVerdict::TooLow;
    r.high->isVisible = scaled && verdict == CoachVerdict::TooHigh;
}

void LiveCoaching::showRate(std::optional<int> perMinute) {
    // Works during a pause as well: it changes the texts inside the rate's line but not the line's
    // own visibility, so the current rate is there when the pause ends.
    show(rate_, perMinute ? std::optional<long long>(*perMinute) : std::nullopt,
         perMinute ? rateVerdict(*perMinute) : CoachVerdict::Counts);
}

void LiveCoaching::showDepth(std::optional<CoachedDepth> depth) {
    show(depth_, depth ? std::optional<long long>(depth->tenths) : std::nullopt,
         depth ? depth->verdict : CoachVerdict::Counts);
    gauge_.marker->isVisible = depth.has_value();
    if (!depth) return;
    gauge_.marker->y = gaugeY(static_cast<double>(depth->tenths) / 10.0);
    // Takes the colour that show() has just given the figure, so this must follow that call.
    gauge_.marker->setFillColor(depth_.figure->color());
}

void LiveCoaching::showPause(std::optional<long long> tenths) {
    if (tenths == pause_.shown) return;
    pause_.shown = tenths;
    pause_.group->isVisible = tenths.has_value();
    // The whole line is switched, leaving the visibility of its digits and hints as showRate set
    // it.
    rate_.line->isVisible = !tenths;
    rate_.label->isVisible = !tenths;
    if (!tenths) return;
    pause_.figure->show(*tenths);
    // The unit closes up behind the figure as the seconds gain a digit (rarely: at 10 and 100).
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

LiveCoaching::Gauge LiveCoaching::gauge() const {
    Gauge g;
    g.scale = gauge_.scale->contentBounds();
    g.band = gauge_.band->contentBounds();
    if (gauge_.marker->isVisible)
        g.marker = gauge_.marker->contentBounds().yMin + kMarkerHeight / 2;
    g.markerColor = gauge_.marker->fillColor;
    return g;
}

std::vector<const plat::Text*> LiveCoaching::texts() const {
    std::vector<const plat::Text*> all;
    std::vector<const plat::DisplayObject*> open{rate_.group.get(), depth_.group.get()};
    // Walks the display tree with a stack of its own, so texts come in no useful order. The
    // pause's texts are reached through the rate's group. The pointers are borrowed from the tree
    // and must not outlive it.
    while (!open.empty()) {
        const plat::DisplayObject* o = open.back();
        open.pop_back();
        if (const auto* text = dynamic_cast<const plat::Text*>(o)) all.push_back(text);
        if (const auto* group = dynamic_cast<const plat::Group*>(o)) {
            for (const plat::DisplayPtr& child : group->children())
                open.push_back(child.get());
        }
    }
    return all;
}

LiveCoaching::Shown LiveCoaching::shownOf(const Readout& r) {
    Shown s;
    s.color = r.figure->color();
    // A hidden line leaves the figure empty, which differs from the dash that shown() returns when
    // there is no value.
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
