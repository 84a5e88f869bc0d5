#include "app/meter/CPRStartScene.hpp"

#include <algorithm>
#include <cmath>

#include "app/class/ClassLink.hpp"
#include "app/core/GlobalData.hpp"
#include "app/l10n/Localization.hpp"
#include "app/l10n/SpokenPrompts.hpp"
#include "app/measure/CPRResult.hpp"
#include "app/meter/CPRDataHandler.hpp"
#include "app/shell/SceneHandler.hpp"
#include "app/ui/DisplayUtility.hpp"
#include "platform/media/Snapshot.hpp"
#include "platform/media/Text.hpp"
#include "platform/system/MotionStatus.hpp"

namespace cpr {

namespace {

constexpr const char* kImages = "Images/Cpr/";
constexpr double kTitleWidth = 0.42;        // of the content width
constexpr double kHomeSize = 48;            // content units: a fingertip's size on a phone
constexpr double kNurseHeight = 0.62;       // of the content height, at most
constexpr double kNurseWidth = 0.26;        // of the content width, at most
constexpr double kPushIconSize = 84;        // content units
constexpr double kPushHandSize = 46;        // content units
constexpr double kCharacterHeight = 0.52;   // of the content height, at most
constexpr double kCoachColumnAspect = 2.0;  // screens this wide or wider: coaching in a column
constexpr double kCoachColumnWidth = 0.3;   // of the content width, at most
constexpr double kClockIconSize = 30;       // content units
constexpr double kClockFontSize = 20;
constexpr double kRemindFontSize = 14;
constexpr double kPointFontSize = 14;
constexpr double kTraineeFontSize = 30;        // the start page's number, read across a room
constexpr double kTraineeCornerFontSize = 16;  // the measuring page's
const plat::Color kNoticeColor{1.0f, 0.78f, 0.25f, 1.0f};

// Why the meter cannot measure on this device, as a localisation key; none when it can.
const char* motionNoticeKey(plat::MotionState state) {
    switch (state) {
        case plat::MotionState::NoGravity:
            return "cpr_motion_no_gravity";
        case plat::MotionState::Refused:
            return "cpr_motion_refused";
        case plat::MotionState::Insecure:
            return "cpr_motion_insecure";
        case plat::MotionState::Unknown:
        case plat::MotionState::Delivering:
            return nullptr;
    }
    return nullptr;
}
constexpr double kButtonFontSize = 16;
constexpr double kStartButtonWidth = 150;               // content units
constexpr double kEndButtonWidth = 160;                 // content units
constexpr double kTraceWidth = 2;                       // content units
constexpr std::size_t kHighPassReserve = 60 * 60 * 10;  // graph ticks, ten minutes
const plat::Color kTraceColor{0.45f, 1.0f, 0.55f, 1.0f};
const std::vector<double> kWhite{1.0};

std::string image(const char* name) {
    return std::string(kImages) + name;
}

}  // namespace

CPRStartScene::CPRStartScene(App& app)
    : app_(app),
      platform_(app.platform()),
      audio_(platform_.get<plat::Audio>()),
      text_(app.require<GlobalFunction>()),
      handPulse_(std::make_shared<plat::TweenId>(0)),
      remindPulse_(std::make_shared<plat::TweenId>(0)) {
    // Sounds are decoded once, when the module loads, so no visit waits for them; the spoken
    // ones in the voice of the app's language, which nothing changes while it runs.
    const Voice voice = spokenVoice(app.require<Localization>());
    beat_ = audio_.loadSound(kBeatSound);
    rateReminder_ = audio_.loadSound(spokenPromptFile(kRateReminderSound, voice));
    depthReminder_ = audio_.loadSound(spokenPromptFile(kDepthReminderSound, voice));
    for (int i = 0; i < METER_MAX_ANNOUNCEMENTS; ++i) {
        milestones_[i] = audio_.loadSound(spokenPromptFile(kMilestoneSounds[i], voice));
    }
    app.require<CPRDataHandler>();
    scene_ = connectMeterScene(app, *this, false);
}

CPRStartScene::~CPRStartScene() {
    stopTimers();
}

// ---- Lifecycle --------------------------------------------------------------------------

void CPRStartScene::createSceneFnc(plat::Scene& scene, const plat::SceneEvent&) {
    resetRunState();
    view_ = scene.view();
    buildFrame(*view_);
    buildStartPage(*view_);
}

void CPRStartScene::willEnterSceneFnc(plat::Scene&, const plat::SceneEvent&) {
    app_.require<SceneHandler>().addScenePath(kIdentifier);
    text_.stopBgMusic();
    if (ClassLink* link = app_.loaded<ClassLink>()) {
        link->setChangeListener([this] { classChanged(); });
        link->show(TraineeScreen::Ready);
    }
}

void CPRStartScene::willExitSceneFnc(plat::Scene&, const plat::SceneEvent&) {
    if (ClassLink* link = app_.loaded<ClassLink>()) {
        link->setChangeListener({});
        // End has told of the result screen already.
        if (link->screen() != TraineeScreen::Result) link->show(TraineeScreen::Away);
    }
    text_.playBgMusic();
    if (*handPulse_) platform_.tweens().cancel(*handPulse_);
    // A run left during the start page's fade never builds its measuring page.
    if (pageFade_) platform_.tweens().cancel(*pageFade_);
    stopTimers();
    app_.require<CPRDataHandler>().stopCPR();
}

void CPRStartScene::resetRunState() {
    stopTimers();
    ++run_;
    started_ = false;
    latest_.reset();
    pen_ = 0;
    previous_ = 0;
    segments_.clear();
    segmentHead_ = 0;
    segmentCount_ = 0;
    highPassData_.clear();
    shownTenths_ = 0;
    firstDetection_.reset();
    elapsedTenths_ = 0;
    announced_ = 0;
    lastMilestone_ = 0;
    milestonePlaying_ = false;
    reminderBusy_ = false;
    endShown_ = false;
    coaching_.reset();
    coachedRate_.reset();
    coachedDepthTenths_.reset();
    traineeCorner_.reset();
    traineeLarge_.reset();
    coachedRecords_ = 0;
    lastCompression_.reset();
    startPage_.reset();
    measuringPage_.reset();
    trace_.reset();
    clockText_.reset();
    clockShown_.clear();
    endButton_.reset();
    pageFade_.reset();
}

void CPRStartScene::stopTimers() {
    plat::EventLoop& loop = platform_.loop();
    for (auto* timer : {&graphTimer_, &scrollTimer_, &beatTimer_}) {
        if (*timer) loop.cancelTimer(**timer);
        timer->reset();
    }
}

// ---- Building ---------------------------------------------------------------------------

double CPRStartScene::fontSizeForPoints() const {
    // One size on every screen: on a narrow one the points wrap in their room instead of
    // shrinking to a size that is hard to read.
    return kPointFontSize;
}

void CPRStartScene::buildFrame(plat::Group& view) {
    const double w = platform_.content().width;
    auto& images = app_.require<DisplayUtility>();
    panel_ = placeMeterPanel(app_, view);
    const double panelTop = panel_.yMin;
    if (auto title = images.loadImageWithWidth(
            {.parent = &view, .path = image("start_title_bg.png"), .side = kTitleWidth * w})) {
        title->x = w / 2;
        title->y = panelTop + title->height() / 2 - 2;
        titleBottom_ = title->y + title->height() / 2;
        NewTextOptions o;
        o.text = app_.require<Localization>().text("cpr_start_title");
        o.x = title->x;
        o.y = title->y;
        o.fontSize = 18;
        o.font = plat::Font::systemBold();
        view.insert(text_.newText(o));
    }
    if (auto home = images.loadImageWithHeight(
            {.parent = &view, .path = image("home.png"), .side = kHomeSize})) {
        home->x = w - kHomeSize / 2 - 14;
        home->y = kHomeSize / 2 + 10;
        home->name = "home";
        homeBottom_ = home->y + kHomeSize / 2;
        home->onTouch = [this](const plat::TouchEvent& event) {
            if (event.phase == plat::TouchPhase::Ended) confirmGoHome(app_);
            return true;
        };
    }
}

void CPRStartScene::buildStartPage(plat::Group& view) {
    const double w = platform_.content().width, h = platform_.content().height;
    auto& images = app_.require<DisplayUtility>();
    auto& loc = app_.require<Localization>();
    startPage_ = plat::Group::create(&view);

    constexpr double kNurseAspect = 420.0 / 560.0;
    const double nurseWidth = std::min(kNurseHeight * h * kNurseAspect, kNurseWidth * w);
    const double nurseLeft = panel_.xMin + 0.02 * w;
    if (auto nurse = images.loadImageWithWidth(
            {.parent = startPage_.get(), .path = image("start_nurse.png"), .side = nurseWidth})) {
        nurse->x = nurseLeft + nurse->width() / 2;
        nurse->y = panel_.yMax - 4 - nurse->height() / 2;
    }
    const double iconX = nurseLeft + nurseWidth + kPushIconSize / 2;
    const double iconY = 0.52 * h;
    if (auto icon = images.loadImageWithWidth(
            {.parent = startPage_.get(), .path = image("push_icon.png"), .side = kPushIconSize})) {
        icon->x = iconX;
        icon->y = iconY;
    }
    if (auto hand = images.loadImageWithWidth({.parent = startPage_.get(),
                                               .path = image("start_push_hand.png"),
                                               .side = kPushHandSize})) {
        hand->x = iconX;
        hand->y = iconY + kPushIconSize * 0.22;
        pulseForever(app_, hand, METER_HAND_PULSE_SCALE, METER_HAND_PULSE_TIME, handPulse_);
    }

    constexpr double kWidestPoint = 0.50;  // of the content width
    // Between the push icon and the panel's right side: on a narrow screen the points wrap in
    // that room rather than run over the icon.
    const double roomLeft = iconX + kPushIconSize / 2 + 6, roomRight = panel_.xMax - 6;
    const double room = roomRight - roomLeft;
    const double textX = room < kWidestPoint * w
                             ? (roomLeft + roomRight) / 2
                             : std::min((iconX + kPushIconSize / 2 + panel_.xMax) / 2,
                                        panel_.xMax - kWidestPoint * w / 2 - 6);
    double y = 0.30 * h;
    double top = std::max(titleBottom_, panel_.yMin) + 8;  // of the next heading
    auto heading = [&](const std::shared_ptr<GlowText>& text, const char* name) {
        text->x = textX;
        text->y = top + text->height() / 2;
        text->name = name;
        startPage_->insert(text);
        top += text->height() + 8;
        y = std::max(y, top + 4);
    };
    auto notice = [&](const std::string& words, const char* name) {
        NewTextOptions o;
        o.text = words;
        o.fontSize = fontSizeForPoints();
        o.width = std::min(kWidestPoint * w, room);
        o.align = plat::TextAlign::Center;
        o.glowColor = {0.6, 0.2, 0.0};
        auto text = text_.newText(o);
        text->setFillColor(kNoticeColor);
        heading(text, name);
    };
    // In a class, the trainee's number, large enough for the instructor to read across the
    // room; or why the class could not be joined, first above the instructions.
    traineeLarge_.reset();
    const char* motionKey = motionNoticeKey(platform_.get<plat::MotionStatus>().state());
    if (ClassLink* link = app_.loaded<ClassLink>()) {
        // A class joined after the page was built (and a number that comes later) shows too.
        link->setChangeListener([this] { classChanged(); });
        // A meter that cannot measure has that to say first; the class can wait for it.
        if (link->refused() && !motionKey) {
            notice(loc.text("cpr_class_refused"), "class notice");
        } else if (link->trainee() && !link->refused()) {
            NewTextOptions o;
            o.text = fillIn(loc.text("cpr_class_trainee"), {std::to_string(*link->trainee())});
            o.fontSize = kTraineeFontSize;
            o.font = plat::Font::systemBold();
            o.width = roomLeft - panel_.xMin - 12;
            o.align = plat::TextAlign::Center;
            traineeLarge_ = text_.newText(o);
            // Over the picture's side, under the title: the instructions keep their room.
            traineeLarge_->x = (panel_.xMin + roomLeft) / 2;
            traineeLarge_->y =
                std::max(titleBottom_, panel_.yMin) + 12 + traineeLarge_->height() / 2;
            traineeLarge_->name = "trainee";
            startPage_->insert(traineeLarge_);
        }
    }
    // When the meter cannot measure here, the page says so first, above the instructions.
    motionNotice_.clear();
    if (motionKey) {
        motionNotice_ = loc.text(motionKey);
        notice(motionNotice_, "motion notice");
    }
    const char* keys[] = {"cpr_start_point_a", "cpr_start_point_b", "cpr_start_point_c"};
    for (int i = 0; i < 3; ++i) {
        NewTextOptions o;
        o.text = loc.text(keys[i]);
        o.fontSize = fontSizeForPoints();
        o.width = std::min((i == 0 ? 0.40 : kWidestPoint) * w, room);
        o.align = plat::TextAlign::Center;
        auto point = text_.newText(o);
        point->x = textX;
        point->y = y + point->height() / 2;
        startPage_->insert(point);
        y += point->height() + 10;
    }

    KivButtonOptions start;
    start.buttonImage = image("btn_bg.png");
    start.buttonText = loc.text("cpr_start_btn");
    start.buttonWidth = kStartButtonWidth;
    start.textFontSize = kButtonFontSize;
    start.textColor = kWhite;
    start.listener = [this](const plat::TouchEvent& event) {
        if (event.phase == plat::TouchPhase::Ended) startPressed();
    };
    auto button = app_.require<KivSolanButtonObject>().create(std::move(start));
    button->x = textX;
    button->y = std::max(y + 34, 0.78 * h);
    button->name = "start";
    startPage_->insert(button);
}

void CPRStartScene::buildMeasuringPage() {
    const double w = platform_.content().width, h = platform_.content().height;
    auto& images = app_.require<DisplayUtility>();
    auto& loc = app_.require<Localization>();
    measuringPage_ = plat::Group::create(view_.get());

    // The live coaching, large enough to read from the manikin: across the panel under the
    // title, or on a wide screen (whose height is the short side) in a column at the panel's
    // right. The character and the grid share one height in the room left; under them the
    // clock (below the character), the reminder and the End button (below the grid).
    const double margin = 0.02 * w;
    const bool column = w >= kCoachColumnAspect * h;
    coaching_ = std::make_unique<LiveCoaching>(
        app_, *measuringPage_,
        column ? panel_.xMax - margin - kCoachColumnWidth * w : panel_.xMin + margin,
        panel_.xMax - margin, std::max(titleBottom_, homeBottom_) + 4,
        depthBandCm(app_.require<CPRDataHandler>().analyser()),
        column ? LiveCoaching::Arrangement::Column : LiveCoaching::Arrangement::Row);
    const plat::Rect coached = coaching_->bounds();
    showTraineeCorner();

    KivButtonOptions end;
    end.buttonImage = image("btn_bg.png");
    end.buttonText = loc.text("cpr_play_end");
    end.buttonWidth = kEndButtonWidth;
    end.textFontSize = kButtonFontSize;
    end.textColor = kWhite;
    end.listener = [this](const plat::TouchEvent& event) {
        if (event.phase == plat::TouchPhase::Ended && endShown_) endPressed();
    };
    endButton_ = app_.require<KivSolanButtonObject>().create(std::move(end));
    const double endHeight = endButton_->contentBounds().yMax - endButton_->contentBounds().yMin;
    const double bottomLine = panel_.yMax - 6 - endHeight / 2;

    constexpr double kCharAspect = 400.0 / 440.0, kGridAspect = 760.0 / 440.0;
    const double gap = 12;
    const double roomTop = column ? titleBottom_ + 8 : coached.yMax + 8;
    const double roomBottom = bottomLine - endHeight / 2 - 6;
    const double roomLeft = panel_.xMin + 0.04 * w;
    const double roomRight = column ? coached.xMin - 2 * gap : panel_.xMax - 0.04 * w;
    const double side = std::min({kCharacterHeight * h, roomBottom - roomTop,
                                  (roomRight - roomLeft - gap) / (kCharAspect + kGridAspect)});
    const double charWidth = side * kCharAspect, gridWidth = side * kGridAspect;
    const double left = (roomLeft + roomRight - (charWidth + gap + gridWidth)) / 2;
    const double centreY = (roomTop + roomBottom) / 2;

    for (const char* name : {"play_char.png", "play_push_hand.png"}) {
        if (auto picture = images.loadImageWithHeight(
                {.parent = measuringPage_.get(), .path = image(name), .side = side})) {
            picture->x = left + charWidth / 2;
            picture->y = centreY;
        }
    }
    const double gridLeft = left + charWidth + gap;
    if (auto grid = images.loadImageWithHeight(
            {.parent = measuringPage_.get(), .path = image("play_grid_group.png"), .side = side})) {
        grid->x = gridLeft + gridWidth / 2;
        grid->y = centreY;
    }
    gridHalfHeight_ = side / 2;
    traceLength_ = std::floor(METER_TRACE_LENGTH_FACTOR * gridWidth + 0.5) - METER_TRACE_STEP;
    trace_ = plat::Group::create(measuringPage_.get());
    trace_->x = gridLeft;
    trace_->y = centreY;
    trace_->name = "trace";
    segments_.assign(static_cast<std::size_t>(traceLength_ / METER_TRACE_STEP) + 2, nullptr);
    highPassData_.reserve(kHighPassReserve);

    clockIcon_ = images.loadImageWithWidth(
        {.parent = measuringPage_.get(), .path = image("clock.png"), .side = kClockIconSize});
    if (clockIcon_) {
        clockIcon_->x = left + kClockIconSize / 2;
        clockIcon_->y = bottomLine;
    }
    updateClock();

    // Between the clock (as wide as it grows) and the End button, wrapped in that room when it
    // is too long for it.
    NewTextOptions widest;
    widest.text = "888.8" + loc.text("cpr_second");
    widest.fontSize = kClockFontSize;
    widest.font = plat::Font::systemBold();
    const double clockRight = left + kClockIconSize + 8 + text_.newText(widest)->width();
    const double endLeft = gridLeft + gridWidth - kEndButtonWidth;
    const double remindRoom = endLeft - clockRight - 16;
    NewTextOptions remind;
    remind.text = loc.text("cpr_play_remind");
    remind.fontSize = kRemindFontSize;
    auto remindText = text_.newText(remind);
    if (remindText->width() > remindRoom && remindRoom > 0) {
        remind.width = remindRoom;
        remind.align = plat::TextAlign::Center;
        remindText = text_.newText(remind);
    }
    remindText->x = (clockRight + endLeft) / 2;
    remindText->y = bottomLine;
    measuringPage_->insert(remindText);
    pulseForever(app_, remindText, METER_REMIND_PULSE_SCALE, METER_REMIND_PULSE_TIME, remindPulse_);

    endButton_->x = gridLeft + gridWidth - kEndButtonWidth / 2;
    endButton_->y = bottomLine;
    endButton_->name = "end";
    endButton_->alpha = 0;
    endButton_->setButtonActive(false);
    measuringPage_->insert(endButton_);

    previous_ = METER_TRACE_GAIN * latest_.value_or(0.0);
    plat::EventLoop& loop = platform_.loop();
    std::weak_ptr<plat::DisplayObject> owner = measuringPage_;
    graphTimer_ = loop.performWithDelay(
        METER_TICK_PERIOD, [this](const plat::TimerEvent&) { graphTick(); }, plat::kForever, owner);
    scrollTimer_ = loop.performWithDelay(
        METER_TICK_PERIOD, [this](const plat::TimerEvent&) { scrollTick(); }, plat::kForever,
        owner);
}

// ---- Start and End ----------------------------------------------------------------------

void CPRStartScene::showTraineeCorner() {
    if (traineeCorner_) traineeCorner_->removeSelf();
    traineeCorner_.reset();
    const ClassLink* link = app_.loaded<ClassLink>();
    if (!measuringPage_ || !link || !link->trainee()) return;
    NewTextOptions o;
    o.text = fillIn(app_.require<Localization>().text("cpr_class_trainee"),
                    {std::to_string(*link->trainee())});
    o.fontSize = kTraineeCornerFontSize;
    o.font = plat::Font::systemBold();
    traineeCorner_ = text_.newText(o);
    // Inside the panel's top left corner, clear of the centred title and above the coaching.
    traineeCorner_->x =
        panel_.xMin + 0.02 * platform_.content().width + traineeCorner_->width() / 2;
    traineeCorner_->y = panel_.yMin + 14 + traineeCorner_->height() / 2;
    traineeCorner_->name = "trainee";
    measuringPage_->insert(traineeCorner_);
}

void CPRStartScene::classChanged() {
    if (measuringPage_) {
        showTraineeCorner();
    } else if (startPage_ && !started_) {
        // The number came after the page was built: the page again, with the number on top.
        if (*handPulse_) platform_.tweens().cancel(*handPulse_);
        startPage_->removeSelf();
        startPage_.reset();
        buildStartPage(*view_);
    }
}

std::string CPRStartScene::traineeShown() const {
    const auto& shown = measuringPage_ ? traineeCorner_ : traineeLarge_;
    return shown ? shown->sharp()->text() : std::string();
}

void CPRStartScene::startPressed() {
    if (started_) return;
    // A run that cannot measure is not begun: the page already says why. Readings without
    // gravity were the last run's: this one judges its own.
    const plat::MotionState motion = platform_.get<plat::MotionStatus>().state();
    if (motion == plat::MotionState::Refused || motion == plat::MotionState::Insecure) return;
    started_ = true;
    if (ClassLink* link = app_.loaded<ClassLink>()) link->show(TraineeScreen::Measuring);
    app_.require<CPRDataHandler>().startCPR([this](double displacement, std::optional<double>) {
        latest_ = METER_SAMPLE_GAIN * displacement;
    });
    plat::TweenParams fade;
    fade.time = METER_PAGE_FADE_TIME;
    fade.alpha = 0.0;
    fade.onComplete = [this](plat::DisplayObject& page) {
        page.removeSelf();
        startPage_.reset();
        buildMeasuringPage();
        std::weak_ptr<plat::DisplayObject> owner = measuringPage_;
        beatTimer_ = platform_.loop().performWithDelay(
            METER_BEAT_PERIOD, [this](const plat::TimerEvent&) { beatTick(); }, plat::kForever,
            owner);
    };
    pageFade_ = platform_.tweens().to(startPage_, std::move(fade));
}

void CPRStartScene::abandonRun() {
    app_.require<CPRDataHandler>().stopCPR();
    if (measuringPage_) measuringPage_->removeSelf();
    if (startPage_) startPage_->removeSelf();
    if (pageFade_) platform_.tweens().cancel(*pageFade_);
    if (*handPulse_) platform_.tweens().cancel(*handPulse_);
    resetRunState();
    buildStartPage(*view_);
    if (ClassLink* link = app_.loaded<ClassLink>()) link->show(TraineeScreen::Ready);
}

void CPRStartScene::endPressed() {
    if (ClassLink* link = app_.loaded<ClassLink>()) link->show(TraineeScreen::Result);
    DetailResult detail = app_.require<CPRDataHandler>().getDetailResult();
    ResultSceneParams params = makeResultSceneParams(detail, highPassData_);
    plat::Value transition = plat::deepCopy(plat::Value(app_.require<GlobalData>().SLIDE_LEFT));
    transition.asTable()->set("params", resultParamsToValue(params));
    platform_.get<plat::SceneManager>().gotoScene(METER_RESULT_SCENE, transition);
}

// ---- Ticks ------------------------------------------------------------------------------

void CPRStartScene::graphTick() {
    // The sensor may turn out unusable once the run is on (its readings carry no gravity, judged
    // from a sustained window of them, or motion access refused at the first tap): the run
    // cannot measure, and the start page says why.
    if (!platform_.get<plat::MotionStatus>().usable()) {
        abandonRun();
        return;
    }
    auto& analyser = app_.require<CPRDataHandler>();
    const double value =
        std::clamp(METER_TRACE_GAIN * latest_.value_or(0.0), -gridHalfHeight_, gridHalfHeight_);
    // A downward push (positive displacement) makes the latest value negative, and the value is
    // drawn as it is on the display's downward y axis: the push draws upward. Once the trace is
    // full, the oldest segment would go as this one comes: it is reshaped into the new one, so
    // a steady run makes no display objects.
    const double penAfter = pen_ - METER_TRACE_STEP;
    std::shared_ptr<plat::Line> segment;
    if (-penAfter > traceLength_ && segmentCount_ > 0) {
        segment = std::move(segments_[segmentHead_]);
        segmentHead_ = (segmentHead_ + 1) % segments_.size();
        --segmentCount_;
        segment->x = pen_;
        segment->y = previous_;
        segment->setPoint(1, {-METER_TRACE_STEP, value - previous_});
    } else {
        segment = plat::Line::create(trace_.get(), {{pen_, previous_}, {penAfter, value}});
        segment->strokeColor = kTraceColor;
        segment->strokeWidth = kTraceWidth;
    }
    segments_[(segmentHead_ + segmentCount_) % segments_.size()] = std::move(segment);
    ++segmentCount_;
    highPassData_.push_back(previous_);

    const RateCheck rate = analyser.latestRate();
    const bool depthOut = analyser.latestDepthOutOfBand();
    const double now = platform_.now();
    coach(rate, now);

    pen_ = penAfter;
    previous_ = value;

    auto [start, stop] = analyser.getCPRStartStopTime();
    if (start && stop) {
        shownTenths_ = tenthsOf(*stop - *start);
        if (!firstDetection_) firstDetection_ = now;
    }
    if (firstDetection_) elapsedTenths_ = tenthsOf(now - *firstDetection_);
    if (ClassLink* link = app_.loaded<ClassLink>()) {
        const std::optional<long long> pause = coaching_->pausedTenths();
        link->live({.elapsedTenths = elapsedTenths_,
                    .rate = pause ? std::nullopt : coachedRate_,  // the pause in its place
                    .depthTenths = coachedDepthTenths_,
                    .recoil = analyser.analyser().latestRecoilFull(),
                    .pauseTenths = pause});
    }

    const long long milestone = elapsedTenths_ / METER_MILESTONE_INTERVAL;
    if (elapsedTenths_ % METER_MILESTONE_INTERVAL <= METER_MILESTONE_WINDOW &&
        elapsedTenths_ > METER_MILESTONE_WINDOW && announced_ < METER_MAX_ANNOUNCEMENTS &&
        !milestonePlaying_ && milestone != lastMilestone_) {
        lastMilestone_ = milestone;
        playMilestone();
    }

    if (!reminderBusy_) {
        if (rate.verdict != RateVerdict::InRange) {
            if (!remind(rateReminder_)) return;
        } else if (depthOut) {
            if (!remind(depthReminder_)) return;
        }
    }
    updateClock();
    if (shownTenths_ >= METER_END_THRESHOLD && !endShown_) {
        endShown_ = true;
        endButton_->alpha = 1;
        endButton_->setButtonActive(true);
    }
}

void CPRStartScene::coach(const RateCheck& rate, double now) {
    // The figures change only when a half-wave closes, so they follow each compression; the
    // pause counts on the screen's clock, from the frame that saw the latest one complete.
    const Analyser& a = app_.require<CPRDataHandler>().analyser();
    const auto records = a.halfWaves();
    if (records.size() != coachedRecords_) {
        for (std::size_t i = coachedRecords_; i < records.size(); ++i) {
            if (records[i].isCompletePulse) lastCompression_ = now;
        }
        coachedRecords_ = records.size();
        coachedRate_ = rateSpansPause(a) ? std::nullopt : coachedRate(rate);
        const std::optional<CoachedDepth> depth = coachedDepth(a);
        coachedDepthTenths_ = depth ? std::optional<long long>(depth->tenths) : std::nullopt;
        coaching_->showRate(coachedRate_);
        coaching_->showDepth(depth);
    }
    std::optional<long long> pause;
    if (lastCompression_ && now - *lastCompression_ >= COACH_PAUSE_AFTER) {
        pause = tenthsOf(now - *lastCompression_);
    }
    coaching_->showPause(pause);
}

void CPRStartScene::scrollTick() {
    trace_->x += METER_TRACE_STEP;
}

void CPRStartScene::beatTick() {
    audio_.play(beat_, {GlobalData::BEAT_SOUND_CHANNEL, 0, 0.0, {}});
}

void CPRStartScene::playMilestone() {
    ++announced_;
    milestonePlaying_ = true;
    const int remindChannel = GlobalData::REMIND_SOUND_CHANNEL;
    if (audio_.isPlaying(remindChannel)) {
        // The stop's own end notice clears reminder-busy; it is set again after it.
        audio_.stop(remindChannel);
        reminderBusy_ = true;
    }
    const unsigned run = run_;
    const int channel = audio_.play(
        milestones_[announced_ - 1],
        {GlobalData::TIME_PASS_SOUND_CHANNEL, 0, 0.0, [this, run](const plat::SoundEnded&) {
             if (run != run_) return;
             milestonePlaying_ = false;
             reminderBusy_ = false;
         }});
    // An announcement that cannot play (a missing or undecodable file) sends no notice: it
    // counts as made, and neither it nor the reminder it cut off may hold the reminders, the
    // clock or the End button back.
    if (channel == 0) {
        milestonePlaying_ = false;
        reminderBusy_ = false;
    }
}

bool CPRStartScene::remind(const plat::Sound& sound) {
    if (milestonePlaying_) return false;
    reminderBusy_ = true;
    const unsigned run = run_;
    const int channel = audio_.play(
        sound, {GlobalData::REMIND_SOUND_CHANNEL, 0, 0.0, [this, run](const plat::SoundEnded&) {
                    if (run == run_) reminderBusy_ = false;
                }});
    // A sound that cannot play sends no notice; the reminder must not stay busy for good.
    if (channel == 0) reminderBusy_ = false;
    return true;
}

void CPRStartScene::updateClock() {
    std::string shown = secondsText(shownTenths_) + app_.require<Localization>().text("cpr_second");
    if (clockText_ && shown == clockShown_) return;
    const bool sameLength = shown.size() == clockShown_.size();
    clockShown_ = std::move(shown);
    // The clock changes ten times a second, so its texts are set anew in place. A glow stored
    // as an image (Android) cannot be: there the soft halo of the old digits stays behind the
    // new ones, and the glowing text is made anew (a file written) only when the clock's text
    // grows or shrinks.
    auto* glow = clockText_ ? dynamic_cast<plat::Snapshot*>(clockText_->glow().get()) : nullptr;
    if (glow) {
        clockText_->sharp()->setText(clockShown_);
        for (const plat::DisplayPtr& child : glow->group().children()) {
            if (auto* text = dynamic_cast<plat::Text*>(child.get())) {
                text->setText(clockShown_);
                glow->setSize(text->width(), text->height());
            }
        }
        glow->invalidate();
    } else if (clockText_ && sameLength) {
        clockText_->sharp()->setText(clockShown_);
    } else {
        if (clockText_) clockText_->removeSelf();
        NewTextOptions o;
        o.text = clockShown_;
        o.fontSize = kClockFontSize;
        o.font = plat::Font::systemBold();
        clockText_ = text_.newText(o);
        clockText_->name = "clock";
        measuringPage_->insert(clockText_);
    }
    const double iconRight = clockIcon_ ? clockIcon_->x + kClockIconSize / 2 : 40;
    clockText_->x = iconRight + 8 + clockText_->width() / 2;
    clockText_->y = clockIcon_ ? clockIcon_->y : 80;
}

}  // namespace cpr
