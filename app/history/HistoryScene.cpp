/*
 * Draws the history screen: a list of records on the left, three trend charts on the right and the
 * export and clear buttons below. build does it all from one fresh load into list_, and the list,
 * the charts and the export work from that copy, so they agree with each other until the next
 * build. What build draws hangs under content_, which lets a rebuild throw the old screen away in
 * one step. Creating the scene and a confirmed clearing both lead to build; an export only changes
 * the message text in place.
 */
#include "app/history/HistoryScene.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "app/core/Debug.hpp"
#include "app/core/GlobalData.hpp"
#include "app/l10n/Localization.hpp"
#include "app/shell/SceneHandler.hpp"
#include "app/ui/DisplayUtility.hpp"
#include "app/ui/GlobalFunction.hpp"
#include "platform/core/Platform.hpp"
#include "platform/display/Circle.hpp"
#include "platform/display/Line.hpp"
#include "platform/display/Rectangle.hpp"
#include "platform/display/RoundedRectangle.hpp"
#include "platform/display/ScrollView.hpp"
#include "platform/media/Alerts.hpp"
#include "platform/system/UserExport.hpp"

namespace cpr {

namespace {

// Layout, as fractions of the content width (W) and height (H) unless a unit is given.
constexpr double kPanelWidth = 0.9, kPanelHeight = 0.86, kPanelAlpha = 0.7;
constexpr double kTitleY = 0.13, kTitleSize = 18;
constexpr double kHomeHeight = 0.1, kHomeX = 0.92, kHomeY = 0.13;
constexpr double kWidestSizing = 16.0 / 9.0;  // width / height the shares were set for
constexpr double kColumnsTop = 0.22, kColumnsBottom = 0.745;
constexpr double kListLeft = 0.08, kListRight = 0.49, kTrendLeft = 0.52, kTrendRight = 0.92;
constexpr double kRowHeight = 40;  // content units
// The content area is 400 units high on every screen, so 12 units are still 11 px on a
// 667 x 375 phone: the smallest any text here is set or shrinks to.
constexpr double kRowSize = 14, kSmallSize = 12;
constexpr double kRowInset = 4;        // content units inside a row's card, each side
constexpr double kVerdictShare = 0.3;  // of the row's width: "FAIL" or "不合格" at kRowSize
constexpr double kChartGap = 6;        // content units between the charts
constexpr double kDotRadius = 2.5, kTrendLine = 1.5;  // content units
constexpr double kButtonsY = 0.82, kButtonWidth = 0.17, kButtonHeight = 28, kButtonSize = 12;
constexpr double kButtonTouchHeight = 48;  // content units
constexpr double kExportX = 0.17, kClearX = 0.36, kMessageLeft = 0.46, kMessageRight = 0.92;
constexpr double kMessageBottom = 0.91;  // of H: inside the panel, three lines of a path
constexpr double kEmptyWidth = 0.6, kEmptySize = 16;

const plat::Color kInk{31 / 255.0f, 42 / 255.0f, 68 / 255.0f, 1.0f};
const plat::Color kOnPanel{1.0f, 1.0f, 1.0f, 1.0f};
const plat::Color kPass{0.09f, 0.55f, 0.27f, 1.0f};
const plat::Color kFail{0.85f, 0.1f, 0.12f, 1.0f};
const plat::Color kBand{0.18f, 0.68f, 0.42f, 0.25f};
const plat::Color kChartBack{1.0f, 1.0f, 1.0f, 0.75f};
const plat::Color kRateColour{0.11f, 0.22f, 0.77f, 1.0f};
const plat::Color kDepthColour{0.9f, 0.22f, 0.21f, 1.0f};
const plat::Color kQuizColour{0.96f, 0.55f, 0.1f, 1.0f};
const plat::Color kButtonColour{0.11f, 0.22f, 0.77f, 1.0f};

// "2027-01-01T20:03:53+08:00" as the list shows it: the local date and minute.
std::string shownTime(const std::string& iso) {
    // Sixteen characters reach the end of the minutes. A shorter time is shown as it is, since
    // historyRecordFrom accepts any string and substr throws when it starts past the end. The
    // example becomes 2027-01-01 20:03.
    if (iso.size() < 16) return iso;
    return iso.substr(0, 10) + " " + iso.substr(11, 5);
}

// The action runs on release alone, though each phase returns true. The handler owns its copy of
// the action, so the caller's may go out of scope.
void onRelease(plat::DisplayObject& object, std::function<void()> action) {
    object.onTouch = [action = std::move(action)](const plat::TouchEvent& e) {
        if (e.phase == plat::TouchPhase::Ended) action();
        return true;
    };
}

// One trend: values on a scale from `low` to `high`, the guideline band shaded.
struct Trend {
    const char* titleKey;
    // high has to exceed low, as the plot divides by their difference.
    double low, high;
    double bandLow, bandHigh;
    plat::Color colour;
    std::vector<double> values;  // oldest first
};

}  // namespace

HistoryScene::HistoryScene(App& app) : app_(app), scene_(connectScene(app, *this, info_)) {}

void HistoryScene::createSceneFnc(SceneObject& scene, const plat::SceneEvent&) {
    view_ = scene.view();
    exportMessage_.clear();
    build();
}

void HistoryScene::willEnterSceneFnc(SceneObject&, const plat::SceneEvent&) {
    app_.require<SceneHandler>().addScenePath(kIdentifier);
}

// The anchor follows the alignment, so x is the left edge, the centre or the right edge of the
// text. The vertical anchor is left alone; a caller that needs y as the top edge sets it
// afterwards, as buildTrends does.
std::shared_ptr<plat::Text> HistoryScene::label(plat::Group& parent, const std::string& text,
                                                double size, double x, double y,
                                                plat::TextAlign align, double width) {
    plat::TextOptions o;
    o.text = text;
    o.fontSize = size;
    o.font = plat::Font::systemBold();
    o.width = width;
    o.align = align;
    o.minFontSize = kSmallSize;
    auto t = plat::Text::create(app_.platform(), std::move(o), &parent);
    t->setFillColor(kInk);
    t->anchorX = align == plat::TextAlign::Left ? 0.0 : align == plat::TextAlign::Right ? 1.0 : 0.5;
    t->x = x;
    t->y = y;
    return t;
}

void HistoryScene::build() {
    plat::Platform& platform = app_.platform();
    const double w = platform.content().width, h = platform.content().height;
    // Taken down first, or a rebuild would draw over the old screen.
    if (content_) content_->removeSelf();
    content_ = plat::Group::create(view_.get());
    plat::Group& view = *content_;
    auto& images = app_.require<DisplayUtility>();
    auto& loc = app_.require<Localization>();

    // A picture that fails to load is left out and the rest is still built.
    if (auto panel = images.loadImageWithHeight({.parent = &view,
                                                 .path = info_.RES_DIR + "mainPageWindow.png",
                                                 .side = kPanelHeight * h})) {
        panel->x = w / 2;
        panel->y = h / 2;
        panel->setSize(kPanelWidth * w, kPanelHeight * h);
        panel->alpha = kPanelAlpha;
    }
    NewTextOptions title;
    title.text = loc.text("history_title");
    title.x = w / 2;
    title.y = kTitleY * h;
    title.fontSize = kTitleSize;
    title.parent = &view;
    app_.require<GlobalFunction>().newText(title)->name = "title";

    // The button's size follows the width up to 16:9 and no further: with h at 400 the limit is
    // 711, so a content width of 866 gives 71 units and one of 600 gives 60.
    if (auto home =
            images.loadImageWithHeight({.parent = &view,
                                        .path = info_.RES_DIR + "home.png",
                                        .side = kHomeHeight * std::min(w, kWidestSizing * h)})) {
        home->x = kHomeX * w;
        home->y = kHomeY * h;
        onRelease(*home, [this] {
            app_.platform().get<plat::SceneManager>().gotoScene(
                "Scene.MainScene", plat::Value(app_.require<GlobalData>().SLIDE_RIGHT));
        });
    }

    list_ = app_.require<History>().load();
    // With no record to draw, the columns and both buttons are left out.
    if (list_.records.empty()) {
        buildEmpty(view);
        return;
    }
    buildList(view, {kListLeft * w, kColumnsTop * h, kListRight * w, kColumnsBottom * h});
    buildTrends(view, {kTrendLeft * w, kColumnsTop * h, kTrendRight * w, kColumnsBottom * h});
    buildButtons(view);
}

void HistoryScene::buildEmpty(plat::Group& view) {
    const double w = app_.platform().content().width, h = app_.platform().content().height;
    auto& loc = app_.require<Localization>();
    std::string text = loc.text("history_empty");
    // Tells an empty history from one whose entries were all refused.
    if (list_.unreadable > 0) text += "\n\n" + loc.text("history_unreadable");
    auto empty =
        label(view, text, kEmptySize, w / 2, h / 2, plat::TextAlign::Center, kEmptyWidth * w);
    empty->setFillColor(kOnPanel);
    empty->name = "empty";
}

void HistoryScene::buildList(plat::Group& view, const plat::Rect& box) {
    auto& loc = app_.require<Localization>();
    plat::ScrollViewOptions o;
    o.width = box.width();
    o.height = box.height();
    o.x = box.xMin + o.width / 2;
    o.y = box.yMin + o.height / 2;
    o.horizontalScrollDisabled = true;
    o.hideBackground = true;
    auto scroller = plat::ScrollView::create(app_.platform(), o, &view);
    scroller->name = "list";

    // Caps the rows only; the charts and the export still draw on the whole of list_.
    const std::size_t count = std::min(list_.records.size(), kListedRecords);
    const double right = box.width() - kRowInset;
    // Every text has a box of its own, wider than the words at their size, so that glyphs
    // hinted wider at a large pixel size still draw inside it; the figures shrink rather
    // than run into the verdict.
    const double inner = box.width() - 2 * kRowInset;
    // For a box 300 wide, inner is 292 and the verdict gets 87.6; it ends at 296 and so starts at
    // 208.4. The figures start at 4 and get 292 - 87.6 - 4 = 200.4, ending at 204.4, one inset
    // short of it.
    const double verdictWidth = kVerdictShare * inner;
    for (std::size_t i = 0; i < count; ++i) {
        // Newest first: of three records, i = 0 takes index 2. count never exceeds the size, so
        // the index cannot wrap below zero.
        const HistoryRecord& r = list_.records[list_.records.size() - 1 - i];
        auto row = plat::Group::create(nullptr);
        row->name = "row" + std::to_string(i + 1);
        row->y = kRowHeight * static_cast<double>(i);
        const bool meter = r.activity == Activity::Meter;
        // The outcome stored with the record decides, so a row keeps its verdict if the limits
        // change later.
        const bool pass = meter ? r.verdict.overall : r.quiz.passed;
        auto back = plat::RoundedRectangle::create(row.get(), box.width() / 2, kRowHeight / 2,
                                                   box.width() - 2, kRowHeight - 3, 5);
        back->setFillColor(kChartBack);
        label(*row, shownTime(r.time) + "  " + loc.text(meter ? "history_meter" : "history_quiz"),
              kSmallSize, kRowInset, 10, plat::TextAlign::Left, inner)
            ->name = "when";
        std::string figures;
        if (meter) {
            figures = figureText(resultFigures(r.run).rate) + " " + loc.text("history_per_minute") +
                      "   " + figureText(r.run.averageDepth, false) + " " + loc.text("history_cm");
        } else {
            figures = loc.text("history_score") + " " + std::to_string(r.quiz.score) + "/" +
                      std::to_string(r.quiz.questions);
        }
        label(*row, figures, kRowSize, kRowInset, 28, plat::TextAlign::Left,
              inner - verdictWidth - kRowInset)
            ->name = "figures";
        auto verdict = label(*row, loc.text(pass ? "history_pass" : "history_fail"), kRowSize,
                             right, 28, plat::TextAlign::Right, verdictWidth);
        verdict->setFillColor(pass ? kPass : kFail);
        verdict->name = "verdict";
        scroller->insert(row);
    }
}

void HistoryScene::buildTrends(plat::Group& view, const plat::Rect& box) {
    // Rate and depth have fixed scales, so the same figure sits at the same height whatever else
    // the chart holds; values off the scale are drawn at its edge.
    Trend rate{"history_trend_rate",
               kTrendRateLow,
               kTrendRateHigh,
               kRateMinPerMinute,
               kRateMaxPerMinute,
               kRateColour,
               {}};
    Trend depth{"history_trend_depth",
                kTrendDepthLow,
                kTrendDepthHigh,
                kGuidelineDepthMin,
                kGuidelineDepthMax,
                kDepthColour,
                {}};
    Trend quiz{"history_trend_quiz", 0, 1, 0, 0, kQuizColour, {}};  // scaled by its records
    // Runs from newest to oldest so that the limit keeps the latest; inserting at the front puts
    // them back in order of age.
    for (auto it = list_.records.rbegin(); it != list_.records.rend(); ++it) {
        if (it->activity == Activity::Meter && rate.values.size() < kTrendRuns) {
            // A run without a rate is left out of both charts and uses up no place, so the same
            // position in each means the same run.
            if (auto figure = resultFigures(it->run).rate) {
                rate.values.insert(rate.values.begin(), *figure);
                depth.values.insert(depth.values.begin(), it->run.averageDepth);
            }
        } else if (it->activity == Activity::Quiz && quiz.values.size() < kTrendRuns) {
            quiz.values.insert(quiz.values.begin(), it->quiz.score);
            // The scale grows to the longest quiz shown and starts from 1, so it cannot be zero
            // wide. A quiz of 10 questions with pass mark 8 gives a scale of 0 to 10 and a band
            // from 8 to 10.
            quiz.high = std::max<double>(quiz.high, it->quiz.questions);
            quiz.bandLow = std::max<double>(quiz.bandLow, it->quiz.passMark);
        }
    }
    if (!quiz.values.empty()) quiz.bandHigh = quiz.high;

    auto& loc = app_.require<Localization>();
    // Three charts and the two gaps between them fill the box: at 210 high each gets 66, and they
    // start at 0, 72 and 144.
    const double chartHeight = (box.height() - 2 * kChartGap) / 3;
    int index = 0;
    for (Trend* trend : {&rate, &depth, &quiz}) {
        auto chart = plat::Group::create(&view);
        chart->name = std::string("trend_") + (index == 0 ? "rate" : index == 1 ? "depth" : "quiz");
        chart->x = box.xMin;
        chart->y = box.yMin + index * (chartHeight + kChartGap);
        ++index;
        auto back = plat::RoundedRectangle::create(chart.get(), box.width() / 2, chartHeight / 2,
                                                   box.width(), chartHeight, 5);
        back->setFillColor(kChartBack);
        const double left = 6, right = box.width() - 6;
        // The title wraps to the card's width where it runs longer (narrow screens, Chinese);
        // the plot starts below it.
        auto title = label(*chart, loc.text(trend->titleKey), kSmallSize, left, 2,
                           plat::TextAlign::Left, right - left);
        // Makes y the title's top edge, which the sum for the plot's top relies on.
        title->anchorY = 0;
        title->name = "title";
        const double top = title->y + title->height() + 3, bottom = chartHeight - 4;
        // y grows downwards, so a larger value gives a smaller y: 8 on a scale of 0 to 10 lies
        // four fifths of the way from bottom to top. The clamp keeps outliers inside the card.
        auto yOf = [&](double v) {
            const double share =
                std::clamp((v - trend->low) / (trend->high - trend->low), 0.0, 1.0);
            return bottom - share * (bottom - top);
        };
        if (trend->bandHigh > trend->bandLow) {
            const double y0 = yOf(trend->bandHigh), y1 = yOf(trend->bandLow);
            auto band = plat::Rectangle::create(chart.get(), (left + right) / 2, (y0 + y1) / 2,
                                                right - left, y1 - y0);
            band->setFillColor(kBand);
            band->name = "band";
        }
        // The card, its title and any band stay, so a chart without values is still labelled.
        if (trend->values.empty()) continue;
        // Spaced for a full chart rather than for the runs there are: points start at the left and
        // keep their distance as more are added, and the last of kTrendRuns reaches the right
        // edge.
        const double step = (right - left) / static_cast<double>(kTrendRuns - 1);
        std::vector<plat::Point> points;
        for (std::size_t i = 0; i < trend->values.size(); ++i) {
            points.push_back({left + step * static_cast<double>(i), yOf(trend->values[i])});
        }
        // A single run has no line and shows as its dot alone.
        if (points.size() >= 2) {
            auto line = plat::Line::create(chart.get(), points);
            line->setStrokeColor(trend->colour);
            line->strokeWidth = kTrendLine;
            line->name = "line";
        }
        for (const plat::Point& p : points) {
            plat::Circle::create(chart.get(), p.x, p.y, kDotRadius)->setFillColor(trend->colour);
        }
    }
}

void HistoryScene::buildButtons(plat::Group& view) {
    const double w = app_.platform().content().width, h = app_.platform().content().height;
    auto& loc = app_.require<Localization>();
    struct Button {
        const char* key;
        double x;
        std::function<void()> action;
    };
    for (const Button& b : {Button{"history_export", kExportX, [this] { exportCsv(); }},
                            Button{"history_clear", kClearX, [this] { askToClear(); }}}) {
        auto button = plat::RoundedRectangle::create(&view, b.x * w, kButtonsY * h,
                                                     kButtonWidth * w, kButtonHeight, 8);
        button->setFillColor(kButtonColour);
        button->name = b.key;
        // A fingertip's target on the smallest phone (44 CSS px there), taller than the button.
        auto touch = plat::Rectangle::create(&view, button->x, button->y, kButtonWidth * w,
                                             kButtonTouchHeight);
        // Not drawn but still touched: the handler sits here and not on the button. At 48 high
        // against 28 it reaches 10 units further above and below.
        touch->isVisible = false;
        touch->isHitTestable = true;
        touch->name = std::string(b.key) + "Touch";
        onRelease(*touch, b.action);
        plat::TextOptions o;
        o.text = loc.text(b.key);
        o.fontSize = kButtonSize;
        o.minFontSize = kSmallSize;
        o.font = plat::Font::systemBold();
        o.width = kButtonWidth * w - 8;
        o.align = plat::TextAlign::Center;
        auto text = plat::Text::create(app_.platform(), std::move(o), &view);
        text->x = button->x;
        text->y = button->y;
    }
    plat::TextOptions o;
    o.text = exportMessage_;
    o.fontSize = kSmallSize;
    o.minFontSize = kSmallSize;
    o.width = (kMessageRight - kMessageLeft) * w;
    // From the buttons' top edge to the lower limit: with h at 400, 364 - 314 = 50 units.
    o.height = kMessageBottom * h - (kButtonsY * h - kButtonHeight / 2);
    auto message = plat::Text::create(app_.platform(), std::move(o), &view);
    message->setFillColor(kOnPanel);
    message->anchorX = 0;
    message->anchorY = 0;
    message->x = kMessageLeft * w;
    message->y = kButtonsY * h - kButtonHeight / 2;
    message->name = "exportMessage";
    exportText_ = message;
}

void HistoryScene::exportCsv() {
    auto& loc = app_.require<Localization>();
    const plat::Exported exported = app_.platform().get<plat::UserExport>().deliver(
        kHistoryExportFile, historyCsv(list_.records));
    exportMessage_ = exported.ok ? loc.text("history_saved_to") + "\n" + exported.where
                                 : loc.text("history_export_failed") + "\n" + exported.message;
    app_.debug().debugLog(exported.ok ? "history exported" : "history not exported",
                          exportMessage_);
    // Null until the buttons are first built, and after a clearing that left no records.
    if (exportText_) exportText_->setText(exportMessage_);
}

void HistoryScene::askToClear() {
    auto& loc = app_.require<Localization>();
    // The callback holds this, so the scene object has to outlive the alert.
    app_.platform().get<plat::Alerts>().show(
        loc.text("history_clear_title"), loc.text("history_clear_message"),
        {loc.text("history_clear_yes"), loc.text("history_clear_no")},
        [this](const plat::AlertEvent& event) {
            // Buttons count from 1 in the order given, so 1 is the yes; anything else leaves the
            // records alone.
            if (event.cancelled || event.index != 1) return;
            // A failure is only logged; the rebuild below then shows whatever is still stored.
            if (auto cleared = app_.require<History>().clear(); !cleared) {
                app_.debug().debugLog("WARNING: the history cannot be cleared: " +
                                      cleared.error().message);
            }
            exportMessage_.clear();
            // build returns early for an empty history and would leave this pointing at the text
            // of the old screen.
            exportText_.reset();
            // The answer may come after the user has moved on, so the screen is rebuilt only while
            // it is the current scene.
            if (app_.platform().get<plat::SceneManager>().currentSceneId() == kIdentifier) build();
        });
}

}  // namespace cpr
