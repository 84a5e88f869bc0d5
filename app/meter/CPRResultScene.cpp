#include "app/meter/CPRResultScene.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/class/ClassLink.hpp"
#include "app/core/GlobalData.hpp"
#include "app/history/History.hpp"
#include "app/l10n/Localization.hpp"
#include "app/shell/SceneHandler.hpp"
#include "app/ui/DisplayUtility.hpp"
#include "app/ui/KivSolanButtonObject.hpp"
#include "platform/core/Tween.hpp"

namespace cpr {

namespace {

constexpr const char* kImages = "Images/Cpr/";
constexpr double kHomeSize = 42;   // content units, drawn
constexpr double kHomeMargin = 9;  // content units from the screen's top and right edges
// A fingertip's target on the smallest phone (44 CSS px there): the home button and each half of
// the panel switch take touches in at least this much, beyond what they draw.
constexpr double kTouchSide = 48;      // content units
constexpr double kTouchGap = 4;        // content units between the switch's and home's touch areas
constexpr double kScoreWidth = 0.34;   // of the content width
constexpr double kClockIconSize = 30;  // content units
constexpr double kClockFontSize = 20;
constexpr double kSwitchWidth = 150;   // content units
constexpr double kToggleWidth = 68;    // content units
constexpr double kBadgeSpacing = 0.2;  // of the content width
constexpr double kRingMax = 104;       // content units
constexpr double kBadgeIconSize = 24;  // content units
constexpr double kMarkSize = 26;       // content units
constexpr double kValueFontSize = 24;
constexpr double kValueFontSizeOverLine = 20;
constexpr double kBlockDrop = 3;  // content units: a figure and its line, below the ring's centre
constexpr double kRingInside = 0.66;  // of the ring's width, its white with a margin
constexpr double kUnderInside = 0.6;  // of the ring's width, its white under the figure
constexpr double kUnderFontSize = 12;
// Figures in the rings stay readable on the smallest phone (11 CSS px there).
constexpr double kFigureFloor = 12;
constexpr double kRestartWidth = 140;  // content units
constexpr double kButtonFontSize = 16;
constexpr double kTraceWidth = 1.5;  // content units
constexpr double kVerdictFontSize = 18;
constexpr double kVerdictGap = 8;     // content units between the verdict picture and its word
constexpr double kVerdictMargin = 8;  // content units between the verdict and its neighbours
const plat::Color kTraceColor{0.45f, 1.0f, 0.55f, 1.0f};
const std::vector<double> kWhite{1.0};

std::string image(const char* name) {
    return std::string(kImages) + name;
}

std::string wholeNumber(double value) {
    char buffer[32];
    // Rounds instead of cutting off, so 99.6 reads 100. The verdict comes from the figures
    // themselves and not from this text.
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
    return buffer;
}

std::string figureText(const std::optional<double>& figure, std::string_view pattern) {
    return figure ? fillIn(pattern, {wholeNumber(*figure)}) : std::string(kNoFigure);
}

std::string oneDecimal(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return buffer;
}

// Wraps an action so that it runs once the touch ends. The handler returns true for the other
// phases as well, and it owns the action, so the caller need not keep it.
plat::TouchHandler onTouchEnd(std::function<void()> action) {
    return [action = std::move(action)](const plat::TouchEvent& event) {
        if (event.phase == plat::TouchPhase::Ended) action();
        return true;
    };
}

}  // namespace

CPRResultScene::CPRResultScene(App& app)
    : app_(app), platform_(app.platform()), text_(app.require<GlobalFunction>()) {
    app.require<Localization>();
    scene_ = connectMeterScene(app, *this, true);
}

// ---- Lifecycle --------------------------------------------------------------------------

void CPRResultScene::createSceneFnc(plat::Scene& scene, const plat::SceneEvent& event) {
    params_ = resultParamsFromValue(event.params);
    figures_ = resultFigures(params_);
    verdict_ = judge(figures_);
    History& history = app_.require<History>();
    const HistoryRecord record = history.meterRecord(params_);
    history.appendLogged(record);
    if (ClassLink* link = app_.loaded<ClassLink>()) {
        // The instructor's table reads as this screen does: each figure as it shows here.
        ShownFigures shown;
        auto asShown = [](const std::optional<double>& figure) -> std::optional<double> {
            if (!figure) return std::nullopt;
            return std::strtod(wholeNumber(*figure).c_str(), nullptr);
        };
        shown.rate = asShown(figures_.rate);
        shown.pause = asShown(figures_.pause);
        shown.recoil = asShown(figures_.recoil);
        shown.depth = asShown(figures_.depth);
        shown.meanDepthCm = std::strtod(oneDecimal(params_.averageDepth).c_str(), nullptr);
        link->show(TraineeScreen::Result);
        link->result(toValue(record), shown);
    }
    active_ = Panel::Detail;
    switching_ = false;
    view_ = scene.view();
    buildHeader(*view_);
    panelHolder_ = plat::Group::create(view_.get());
    buildPanel(active_);
    buildRestart(*view_);
}

void CPRResultScene::willEnterSceneFnc(plat::Scene&, const plat::SceneEvent&) {
    app_.require<SceneHandler>().addScenePath(kIdentifier);
    if (ClassLink* link = app_.loaded<ClassLink>()) link->show(TraineeScreen::Result);
}

void CPRResultScene::willExitSceneFnc(plat::Scene&, const plat::SceneEvent&) {
    // Restart's measuring screen may have said "ready" already.
    ClassLink* link = app_.loaded<ClassLink>();
    if (link && link->screen() == TraineeScreen::Result) link->show(TraineeScreen::Away);
}

// ---- Building ---------------------------------------------------------------------------

void CPRResultScene::buildHeader(plat::Group& view) {
    const double w = platform_.content().width;
    auto& images = app_.require<DisplayUtility>();
    auto& loc = app_.require<Localization>();

    const plat::Rect panel = placeMeterPanel(app_, view);
    panelTop_ = panel.yMin;
    panelBottom_ = panel.yMax;
    const double panelLeft = panel.xMin;
    const double rowY = panelTop_ + 32;

    // The home button at the top right; the panel switch keeps its touches clear of home's.
    const double homeX = w - kHomeMargin - kTouchSide / 2;
    const double homeY = kHomeMargin + kHomeSize / 2;
    const double switchX =
        std::min(panel.xMax - 20, homeX - kTouchSide / 2 - kTouchGap) - kSwitchWidth / 2;

    double clockRight = panelLeft + 30;
    if (auto clock = images.loadImageWithWidth(
            {.parent = &view, .path = image("clock.png"), .side = kClockIconSize})) {
        clock->x = panelLeft + 30 + kClockIconSize / 2;
        clock->y = rowY;
        NewTextOptions o;
        o.text = secondsText(std::llround(params_.second * 10)) + loc.text("cpr_second");
        o.fontSize = kClockFontSize;
        o.font = plat::Font::systemBold();
        auto seconds = text_.newText(o);
        seconds->x = clock->x + kClockIconSize / 2 + 8 + seconds->width() / 2;
        seconds->y = rowY;
        seconds->name = "clock";
        view.insert(seconds);
        clockRight = seconds->x + seconds->width() / 2;
    }

    // The verdict in the middle of the screen, or, where the clock and the switch leave too
    // little room there, in the middle of what they leave.
    const double from = clockRight + kVerdictMargin,
                 to = switchX - kSwitchWidth / 2 - kVerdictMargin;
    double scoreX = w / 2;
    double scoreWidth = std::min(kScoreWidth * w, 2 * std::min(scoreX - from, to - scoreX));
    if (scoreWidth < std::min(kScoreWidth * w, to - from)) {
        scoreX = (from + to) / 2;
        scoreWidth = std::min(kScoreWidth * w, to - from);
    }
    if (auto score = images.loadImageWithWidth(
            {.parent = &view, .path = image("score_bg.png"), .side = scoreWidth})) {
        score->x = scoreX;
        score->y = rowY;
        // The picture says pass or fail by colour and mark; the word beside it says it in the
        // trainee's language, white like the clock beside it. The two share the bar, the
        // picture shrinking for a long word.
        NewTextOptions o;
        o.text = loc.text(verdict_.overall ? "cpr_result_pass" : "cpr_result_fail");
        o.fontSize = kVerdictFontSize;
        o.font = plat::Font::systemBold();
        auto word = text_.newText(o);
        word->name = "verdictWord";
        const char* verdict = verdict_.overall ? "total_result_pass.png" : "total_result_fail.png";
        if (auto total = images.loadImageWithHeight(
                {.parent = &view, .path = image(verdict), .side = score->height() * 0.8})) {
            const double room = 0.9 * score->width() - word->width() - kVerdictGap;
            if (total->width() > room && room > 0)
                total->setSize(room, total->height() * room / total->width());
            const double left = score->x - (total->width() + kVerdictGap + word->width()) / 2;
            total->x = left + total->width() / 2;
            total->y = score->y;
            total->name = "verdict";
            word->x = left + total->width() + kVerdictGap + word->width() / 2;
        } else {
            word->x = score->x;
        }
        word->y = score->y;
        view.insert(word);
    }

    buildToggles(view, switchX, rowY);

    if (auto home = images.loadImageWithHeight(
            {.parent = &view, .path = image("home.png"), .side = kHomeSize})) {
        home->x = homeX;
        home->y = homeY;
        home->name = "home";
        auto touch = plat::Rectangle::create(&view, homeX, homeY, kTouchSide, kTouchSide);
        touch->isVisible = false;
        touch->isHitTestable = true;
        touch->name = "homeTouch";
        touch->onTouch = onTouchEnd([this] { confirmGoHome(app_); });
    }
}

void CPRResultScene::buildToggles(plat::Group& view, double x, double y) {
    auto& images = app_.require<DisplayUtility>();
    if (auto bg = images.loadImageWithWidth(
            {.parent = &view, .path = image("segment_btn_bg.png"), .side = kSwitchWidth})) {
        bg->x = x;
        bg->y = y;
    }
    struct ToggleLook {
        Toggle* toggle;
        const char* off;
        const char* on;
        double dx;
        Panel panel;
    };
    for (const ToggleLook& s :
         {ToggleLook{&detailToggle_, "detail_off.png", "detail_on.png", -1, Panel::Detail},
          ToggleLook{&chartToggle_, "chart_off.png", "chart_on.png", 1, Panel::Chart}}) {
        s.toggle->off = images.loadImageWithWidth(
            {.parent = &view, .path = image(s.off), .side = kToggleWidth});
        s.toggle->on =
            images.loadImageWithWidth({.parent = &view, .path = image(s.on), .side = kToggleWidth});
        const double at = x + s.dx * kSwitchWidth / 4;
        for (const plat::DisplayPtr& state : {s.toggle->off, s.toggle->on}) {
            if (!state) continue;
            state->x = at;
            state->y = y;
        }
        // Each toggle takes touches over its half of the switch, as tall as a fingertip needs.
        auto touch = plat::Rectangle::create(&view, at, y, kSwitchWidth / 2, kTouchSide);
        touch->isVisible = false;
        touch->isHitTestable = true;
        touch->name = s.panel == Panel::Detail ? "detailTouch" : "chartTouch";
        touch->onTouch = onTouchEnd([this, panel = s.panel] { switchTo(panel); });
    }
    showToggles();
}

void CPRResultScene::showToggles() {
    auto show = [](Toggle& toggle, bool active) {
        if (toggle.on) toggle.on->isVisible = active;
        if (toggle.off) toggle.off->isVisible = !active;
    };
    show(detailToggle_, active_ == Panel::Detail);
    show(chartToggle_, active_ == Panel::Chart);
}

void CPRResultScene::buildRestart(plat::Group& view) {
    KivButtonOptions o;
    o.buttonImage = image("btn_bg.png");
    o.buttonText = app_.require<Localization>().text("cpr_restart_btn");
    o.buttonWidth = kRestartWidth;
    o.textFontSize = kButtonFontSize;
    o.textColor = kWhite;
    o.listener = [this](const plat::TouchEvent& event) {
        // This listener receives the touch event itself and filters the phase here, as
        // onTouchEnd() does for the pictures.
        if (event.phase != plat::TouchPhase::Ended) return;
        platform_.get<plat::SceneManager>().gotoScene(
            METER_START_SCENE, plat::Value(app_.require<GlobalData>().CROSS_FADE));
    };
    auto restart = app_.require<KivSolanButtonObject>().create(std::move(o));
    restart->x = platform_.content().width / 2;
    restart->y = panelBottom_ - 30;
    restart->name = "restart";
    view.insert(restart);
}

void CPRResultScene::buildPanel(Panel panel) {
    // panel_ now points to the new group, so the old one must already have been removed from the
    // holder, as switchTo() does.
    panel_ = plat::Group::create(panelHolder_.get());
    if (panel == Panel::Detail) {
        buildDetail(*panel_);
    } else {
        buildChart(*panel_);
    }
}

void CPRResultScene::buildDetail(plat::Group& panel) {
    const double w = platform_.content().width;
    const double ring = std::min(kRingMax, 0.18 * w);
    const double y = (panelTop_ + 64 + panelBottom_ - 64) / 2 - 14;
    auto& loc = app_.require<Localization>();
    const std::string mean =
        fillIn(loc.text("cpr_result_mean"), {oneDecimal(params_.averageDepth)});
    const auto& f = figures_;
    const auto& v = verdict_;
    buildBadge(panel, w / 2 - 1.5 * kBadgeSpacing * w, y, ring, "result_min.png",
               "cpr_result_detail_rate", figureText(f.rate, loc.text("cpr_result_rate_value")),
               v.rate, "");
    buildBadge(panel, w / 2 - 0.5 * kBadgeSpacing * w, y, ring, "result_fulltime.png",
               "cpr_result_detail_fraction", figureText(f.pause, "{}%"), v.pause, "");
    buildBadge(panel, w / 2 + 0.5 * kBadgeSpacing * w, y, ring,
               v.recoil ? "result_pass.png" : "result_fail.png", "cpr_result_detail_recoil",
               figureText(f.recoil, "{}%"), v.recoil, "");
    buildBadge(panel, w / 2 + 1.5 * kBadgeSpacing * w, y, ring, "result_depth.png",
               "cpr_result_detail_depth", figureText(f.depth, "{}%"), v.depth, mean);
}

void CPRResultScene::buildBadge(plat::Group& panel, double x, double y, double ring,
                                const char* icon, const char* labelKey, const std::string& value,
                                bool pass, const std::string& under) {
    const double w = platform_.content().width;
    auto& images = app_.require<DisplayUtility>();
    auto badge = plat::Group::create(&panel);
    badge->x = x;
    badge->y = y;
    badge->name = labelKey;
    if (auto circle = images.loadImageWithWidth(
            {.parent = badge.get(), .path = image("score_circle.png"), .side = ring})) {
        circle->x = 0;
        circle->y = 0;
    }

    NewTextOptions valueOptions;
    valueOptions.text = value;
    valueOptions.glowColor = {1.0};
    // With a line under it the figure stands higher, where the ring's icon leaves it less room.
    const double valueSize = under.empty() ? kValueFontSize : kValueFontSizeOverLine;
    valueOptions.fontSize = valueSize;
    valueOptions.font = plat::Font::systemBold();
    auto valueText = text_.newText(valueOptions);
    // A figure with its unit ("108 /min") may be wider than the ring's white: it shrinks to it,
    // no smaller than a phone can show it readably.
    const double inside = kRingInside * ring;
    if (valueText->width() > inside) {
        valueOptions.fontSize =
            std::max(kFigureFloor, std::floor(valueSize * inside / valueText->width()));
        valueText = text_.newText(valueOptions);
    }
    valueText->setFillColor(pass ? RESULT_PASS_TEXT_COLOR : RESULT_FAIL_TEXT_COLOR);
    valueText->name = "figure";
    valueText->y = 0;
    badge->insert(valueText);
    if (!under.empty()) {
        // Lower in the ring, where its white is narrower, and clear of the mark: where the
        // line is wider than that, it wraps ("Mean:" over "5.8 cm") rather than shrinking
        // below the readable size.
        NewTextOptions underOptions;
        underOptions.text = under;
        underOptions.glowColor = {1.0};
        underOptions.fontSize = kUnderFontSize;
        underOptions.font = plat::Font::systemBold();
        underOptions.align = plat::TextAlign::Center;
        auto underText = text_.newText(underOptions);
        const double chord = kUnderInside * ring;
        if (underText->width() > chord) {
            underOptions.width = chord;
            underOptions.minFontSize = kUnderFontSize;
            underText = text_.newText(underOptions);
        }
        underText->setFillColor(pass ? RESULT_PASS_TEXT_COLOR : RESULT_FAIL_TEXT_COLOR);
        underText->name = "figureUnder";
        // The figure and the line under it stand as one block on the ring's centre.
        const double block = valueText->height() + underText->height();
        valueText->y = kBlockDrop - block / 2 + valueText->height() / 2;
        underText->y = kBlockDrop + block / 2 - underText->height() / 2;
        badge->insert(underText);
    }

    const double corner = ring * 0.36;
    auto dot = plat::Circle::create(badge.get(), corner, -corner, RESULT_BADGE_DOT_RADIUS);
    dot->fillColor = pass ? RESULT_PASS_COLOR : RESULT_FAIL_COLOR;
    dot->name = pass ? "pass" : "fail";
    if (auto iconImage = images.loadImageWithWidth(
            {.parent = badge.get(), .path = image(icon), .side = kBadgeIconSize})) {
        iconImage->x = corner;
        iconImage->y = -corner;
    }
    if (auto mark = images.loadImageWithWidth({.parent = badge.get(),
                                               .path = image(pass ? "tick.png" : "close.png"),
                                               .side = kMarkSize})) {
        mark->x = corner;
        mark->y = corner;
    }

    NewTextOptions labelOptions;
    labelOptions.text = app_.require<Localization>().text(labelKey);
    labelOptions.fontSize = w <= RESULT_NARROW_SCREEN ? 12 : 16;
    labelOptions.width = kBadgeSpacing * w - 8;
    labelOptions.align = plat::TextAlign::Center;
    auto label = text_.newText(labelOptions);
    label->y = ring / 2 + 8 + label->height() / 2;
    badge->insert(label);
}

void CPRResultScene::buildChart(plat::Group& panel) {
    const double w = platform_.content().width;
    auto& images = app_.require<DisplayUtility>();
    auto chart = images.loadImageWithWidth({.parent = &panel,
                                            .path = image("result_grid_map_bg.png"),
                                            .side = RESULT_CHART_WIDTH * w});
    if (!chart) return;
    const double height = std::min(chart->height(), panelBottom_ - panelTop_ - 170);
    chart->setSize(chart->width(), height);
    chart->x = w / 2;
    chart->y = panelTop_ + 64 + height / 2;

    // The picture's frame lies inside its edges: the trace scrolls within the frame, and a
    // value beyond its half height (a taller live grid, a stronger push) is drawn at its edge.
    plat::ScrollViewOptions o;
    o.x = chart->x;
    o.y = chart->y;
    o.width = chart->width() * (1 - 2 * RESULT_CHART_INSET_X);
    o.height = height * (1 - 2 * RESULT_CHART_INSET_Y);
    o.verticalScrollDisabled = true;
    o.hideBackground = true;
    auto scroller = plat::ScrollView::create(platform_, o, &panel);
    scroller->name = "chart";
    if (!params_.highPassData.empty()) {
        std::vector<plat::Point> points;
        points.reserve(params_.highPassData.size() + 1);
        const double centre = o.height / 2, reach = o.height / 2;
        points.push_back({0, centre});
        for (std::size_t i = 0; i < params_.highPassData.size(); ++i) {
            // The values are the live trace's, drawn the same way: a push (a negative value)
            // draws upward.
            const double value = std::clamp(params_.highPassData[i], -reach, reach);
            points.push_back({static_cast<double>(i + 1), centre + value});
        }
        auto trace = plat::Line::create(&scroller->content(), points);
        trace->strokeColor = kTraceColor;
        trace->strokeWidth = kTraceWidth;
        trace->name = "trace";
    }

    auto& loc = app_.require<Localization>();
    NewTextOptions caption;
    caption.text = loc.text("cpr_time");
    caption.fontSize = 14;
    auto captionText = text_.newText(caption);
    captionText->x = w / 2;
    captionText->y = chart->y + height / 2 + 14;
    panel.insert(captionText);

    // The trace shows the rhythm; how deep the pushes went is the mean the score measured,
    // held against the target band.
    NewTextOptions depth;
    depth.text = fillIn(loc.text("cpr_chart_depth"), {oneDecimal(params_.averageDepth)});
    depth.fontSize = 14;
    depth.font = plat::Font::systemBold();
    auto depthText = text_.newText(depth);
    depthText->x = w / 2;
    depthText->y = captionText->y + 20;
    depthText->name = "chartDepth";
    panel.insert(depthText);
}

// ---- Switching panels -------------------------------------------------------------------

void CPRResultScene::switchTo(Panel panel) {
    // A tap during a slide is dropped, because panel_ is still the group on its way out and would
    // be given a second tween.
    if (panel == active_ || switching_) return;
    switching_ = true;
    // Changed before the slide starts, so the toggles answer the tap at once and not when the
    // slide ends.
    active_ = panel;
    showToggles();
    plat::TweenParams out;
    out.time = RESULT_PANEL_SLIDE_TIME;
    out.x = panel_->x - platform_.content().width / 2;
    out.alpha = 0.0;
    // The old group goes first, then buildPanel() puts the new one into the holder at its normal
    // place without a slide. The flag is cleared last, when panel_ is the new group and can be
    // switched again.
    out.onComplete = [this, panel](plat::DisplayObject& old) {
        old.removeSelf();
        buildPanel(panel);
        switching_ = false;
    };
    platform_.tweens().to(panel_, std::move(out));
}

}  // namespace cpr
