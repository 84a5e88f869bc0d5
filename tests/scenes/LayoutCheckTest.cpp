// Every screen and state of the app, in the three languages at nine screen shapes, checked for
// texts that leave the screen or their box, texts over each other or over pictures, and
// pictures cut by an edge (LayoutCheck.hpp). Each screen is reached the quickest way a user
// could, on the virtual clock; a state is checked once its animations have ended.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LayoutCheck.hpp"
#include "TestPlatform.hpp"
#include "app/class/ClassLink.hpp"
#include "app/core/App.hpp"
#include "app/guide/CPRGuideScene.hpp"
#include "app/l10n/Localization.hpp"
#include "app/menu/TncScene.hpp"
#include "app/meter/CPRStartScene.hpp"
#include "app/quest/CPRQuestionScene.hpp"
#include "app/quest/QuestionDetails.hpp"
#include "app/quest/ReviewAnswerScene.hpp"
#include "app/quest/ShowPassScene.hpp"
#include "app/trainer/Startup.hpp"
#include "app/ui/ImageViewer.hpp"
#include "platform/backends/headless/ScriptedSockets.hpp"
#include "platform/backends/sdl/PlatformViews.hpp"
#include "platform/backends/sdl/Renderer.hpp"
#include "platform/display/DisplayObjects.hpp"
#include "platform/display/Input.hpp"
#include "platform/display/SceneManager.hpp"
#include "platform/media/Alerts.hpp"
#include "platform/script/Script.hpp"
#include "platform/system/MotionStatus.hpp"

namespace {

struct Shape {
    const char* name;
    int width, height;
};

struct Combination {
    const char* language;
    Shape shape;
};

// gtest accepts only letters, digits and underscores in a parameter's name, so every other
// character is replaced: "zh-Hant-HK" at "4:3" becomes zh_Hant_HK_4_3. The cast matters because
// std::isalnum is undefined for negative char values.
std::string testName(const ::testing::TestParamInfo<Combination>& info) {
    std::string name = std::string(info.param.language) + "_" + info.param.shape.name;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

class EveryScreen : public ::testing::TestWithParam<Combination> {
  protected:
    EveryScreen() : p(deviceFor(GetParam())), app(*p), masks(*p) { cpr::startUp(app); }

    static plat::DeviceInfo deviceFor(const Combination& c) {
        plat::DeviceInfo device;
        device.screenWidth = c.shape.width;
        device.screenHeight = c.shape.height;
        plat::setLanguageTag(device, c.language);
        // Screenshots are taken at the shape's pixels: drawn from the files a screen of that
        // density draws, as a phone would show them.
        if (std::getenv("CPR_LAYOUT_SHOTS")) device.contentScale = c.shape.height / 400.0;
        return device;
    }

    // Checks what is on screen now; faults are named by screen, state, language and shape.
    void look(const std::string& screen, const std::string& state) {
        std::vector<plat::TextPtr> alertTexts;
        if (const auto* card = p->get<plat::sdl::AlertCards>().current()) alertTexts = card->texts;
        for (const std::string& fault : layout_check::check(*p, masks, alertTexts)) {
            faults.push_back(screen + " / " + state + " [" + GetParam().language + " " +
                             GetParam().shape.name + "]: " + fault);
        }
        // Phones at 2 to 3 pixels a point (667 x 375 at 2, 915 x 412 at 2.625, 844 x 390 and
        // 932 x 430 at 3) and tablets (1024 x 768 and 1180 x 820 at 2): device pixels a unit.
        for (double pixelsPerUnit : {1.875, 2.7, 2.925, 3.225, 3.84, 4.1}) {
            if (!alertTexts.empty()) break;  // the card hides the screen
            for (const std::string& fault : layout_check::sharpness(*p, pixelsPerUnit)) {
                faults.push_back(screen + " / " + state + " [" + GetParam().language + " " +
                                 GetParam().shape.name + " at " + number(pixelsPerUnit) +
                                 " pixels a unit]: " + fault);
            }
        }
        optionsReadAlike(screen, state);
        ++looked;
        // CPR_LAYOUT_SHOTS=DIR also writes what was looked at, one picture a state, to look at.
        if (const char* dir = std::getenv("CPR_LAYOUT_SHOTS")) {
            std::string name = std::string(GetParam().language) + "-" +
                               std::to_string(GetParam().shape.width) + "-" +
                               std::to_string(1000 + looked).substr(1) + "-" + screen + "-" + state;
            for (char& c : name) {
                if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') c = '_';
            }
            std::string error;
            plat::sdl::writeScreenshot(*p, std::string(dir) + "/" + name + ".png", error,
                                       GetParam().shape.width, GetParam().shape.height);
        }
    }

    // A question's options are set in one size: where one had to shrink to fit, all did.
    void optionsReadAlike(const std::string& screen, const std::string& state) {
        std::vector<std::pair<std::string, double>> sizes;  // each option's words and size
        // The options are the objects named "option1", "option2" and on; their texts in them.
        std::vector<std::pair<const plat::DisplayObject*, bool>> open{{&p->stage(), false}};
        while (!open.empty()) {
            auto [o, inOption] = open.back();
            open.pop_back();
            if (!o->isVisible || o->alpha <= 0.0) continue;
            const bool option = o->name.rfind("option", 0) == 0 && o->name.size() > 6 &&
                                std::isdigit(static_cast<unsigned char>(o->name[6]));
            inOption = inOption || option;
            if (const auto* text = dynamic_cast<const plat::Text*>(o)) {
                if (inOption && !text->text().empty())
                    sizes.emplace_back(text->text(), text->fontSize());
            }
            if (const auto* group = dynamic_cast<const plat::Group*>(o)) {
                for (const plat::DisplayPtr& child : group->children())
                    open.emplace_back(child.get(), inOption);
            }
        }
        if (!sizes.empty()) ++optionStates;
        for (const auto& [words, size] : sizes) {
            if (std::abs(size - sizes.front().second) < 1e-9) continue;
            faults.push_back(screen + " / " + state + " [" + GetParam().language + " " +
                             GetParam().shape.name + "]: option \"" + words + "\" is set at " +
                             std::to_string(size) + " units, \"" + sizes.front().first + "\" at " +
                             std::to_string(sizes.front().second));
            break;
        }
    }

    void advance(double ms) { p->advance(ms); }
    // `nth` counts from 1 among the objects showing under that name; the result is null when fewer
    // are showing.
    plat::DisplayObject* find(const std::string& name, int nth = 1) {
        auto found = plat::findShowing(p->stage(), name, p->content().width, p->content().height);
        return static_cast<int>(found.size()) >= nth ? found[std::size_t(nth - 1)] : nullptr;
    }
    // Each tap takes a new touch id, shared by its Began and Ended. A frame runs after each phase,
    // so the app handles the press before the release arrives.
    void tapAt(double x, double y) {
        auto& input = p->get<plat::Input>();
        input.dispatchTouch(plat::TouchPhase::Began, ++touch, x, y);
        p->frame();
        input.dispatchTouch(plat::TouchPhase::Ended, touch, x, y);
        p->frame();
    }
    // A failed ASSERT leaves only this helper; the calling function goes on with its next line.
    // The scene, step and page assertions in the walks are what stop them when a tap had no
    // effect.
    void tap(const plat::DisplayObject* object) {
        ASSERT_NE(object, nullptr);
        const plat::Rect b = object->contentBounds();
        tapAt((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    }
    void tap(const std::string& name) {
        // Looked up and checked here rather than in the overload, so that a failure names the
        // picture that was not showing.
        plat::DisplayObject* o = find(name);
        ASSERT_NE(o, nullptr) << name;
        tap(o);
    }
    void answerAlert(int button) {
        ASSERT_TRUE(p->get<plat::Alerts>().answerOldest(button));
        p->frame();
        p->frame();
    }
    void toMenu() {
        tap("Images/Common/home.png");
        // Some scenes ask before leaving and others go at once, so button 1 (leave) is pressed
        // only if an alert has opened.
        if (!p->get<plat::Alerts>().open().empty()) answerAlert(1);
        advance(600);
        ASSERT_EQ(p->get<plat::SceneManager>().currentSceneId(), "Scene.MainScene");
    }
    std::string text(const std::string& key) {
        return app.require<cpr::Localization>().getLoc(key).toString();
    }

    void menuAndItsPopUps();
    void terms();
    void guide();
    void quest(bool rightAnswers);
    void meter();
    void history(bool empty);

    plat::ScriptedSockets sockets;  // the class relay, played here
    testing_support::TestPlatform p;
    cpr::App app;
    layout_check::AlphaMasks masks;
    std::vector<std::string> faults;
    int looked = 0;
    int optionStates = 0;  // states that show a question's options
    std::uint64_t touch = 0;
};

// Has to run first: it starts at the splash screen, 2000 ms before the menu is asserted, and
// leaves the menu free for the other parts, which all begin by tapping one of its pictures.
void EveryScreen::menuAndItsPopUps() {
    advance(1400);
    look("splash", "faded in");
    advance(600);
    ASSERT_EQ(p->get<plat::SceneManager>().currentSceneId(), "Scene.MainScene");
    look("menu", "shown");
    tap("Images/Common/video.png");
    advance(300);
    look("menu", "video pop-up");
    tap("Images/Common/popupRect.png");
    advance(300);
    look("menu", "video playing");
    tapAt(4, 4);  // outside the web view: closes the video
    tapAt(4, 4);  // outside the panel: closes the pop-up
    advance(300);
    tap("Images/Common/flow_chart.png");
    advance(400);
    look("viewer", "flow chart opened");
    // Closes the viewer directly instead of through a tap, so that the menu's pictures can be
    // tapped again.
    app.require<cpr::ImageViewer>().forceExit();
    advance(100);
}

void EveryScreen::terms() {
    tap("Images/Common/tnc.png");
    advance(600);
    look("terms", "at the top");
    auto& area = *app.require<cpr::TncScene>().scrollArea();
    // Negative y moves the content up. The distance is simply far larger than the text, so its
    // height need not be known here.
    area.scrollToPosition(0, -1e6);
    advance(100);
    look("terms", "scrolled to the end");
    area.scrollToPosition(0, 0);
    advance(100);
    toMenu();
}

void EveryScreen::guide() {
    tap("Images/Common/cpr_guide.png");
    advance(600);
    auto& guide = app.require<cpr::CPRGuideScene>();
    for (int step = 1; step <= 28; ++step) {
        // Checked before looking, so that a missed tap ends the walk instead of filing one step's
        // faults under another's number. Steps count from 1 but steps() from 0: step 5 reads entry
        // 4.
        ASSERT_EQ(guide.currentStep(), step);
        look("guide",
             "step " + std::to_string(step) + " (" + guide.steps()[step - 1].guideType + ")");
        // The last step has no successor to go to: 28 steps take 27 taps.
        if (step < 28) {
            tap(guide.nextIcon().get());
            advance(700);
        }
    }
    toMenu();
}

// Answers all 26 questions, all right or all wrong. The alerts and the review pages are visited
// only in the wrong run, so the right run adds just the marked questions and the passed screen.
void EveryScreen::quest(bool rightAnswers) {
    tap("Images/Common/cpr_MC.png");
    advance(600);
    auto& quest = app.require<cpr::CPRQuestionScene>();
    const std::string mode = rightAnswers ? "answered right" : "answered wrong";
    for (int n = 1; n <= 26; ++n) {
        ASSERT_EQ(quest.questionNumber(), n);
        const auto& view = quest.currentView();
        if (n == 1 && !rightAnswers) {
            look("quest", "question 1 (nothing chosen)");
            view->checkCorrectFnc();  // the notice that nothing is chosen
            look("quest", "no-answer alert");
            answerAlert(1);
            tap("Images/Common/home.png");
            look("quest", "leave alert");
            // Button 2 stays on the question, which the rest of the loop still needs; button 1,
            // used by toMenu(), would leave the quest.
            answerAlert(2);
        }
        const std::vector<int>& right = quest.bank()[std::size_t(n - 1)].correctIndex;
        std::vector<int> choose = right;
        // One option that can never equal the right set: {1} gives 2, {3} gives 1, and {1, 2}
        // gives 2 alone, which is incomplete.
        if (!rightAnswers) choose = {right.front() == 1 ? 2 : 1};
        for (int option : choose)
            tap(view->options()[std::size_t(option - 1)]->answerImage.get());
        advance(300);
        look("quest", "question " + std::to_string(n) + " " + mode);
        tap(quest.confirmButton().get());
    }
    advance(600);
    look("pass screen", rightAnswers ? "passed" : "failed");
    if (!rightAnswers) {
        tap(app.require<cpr::ShowPassScene>().reviewButton().get());
        advance(600);
        auto& review = app.require<cpr::ReviewAnswerScene>();
        // Pages count from 0. The tap on the last page's next button leads back to the pass
        // screen, asserted below, so both runs go on to toMenu() from the same scene.
        for (std::size_t page = 0; page < 26; ++page) {
            ASSERT_EQ(review.page(), page);
            look("review", "question " + std::to_string(page + 1));
            tap(review.nextButton().get());
            advance(600);
        }
        ASSERT_EQ(p->get<plat::SceneManager>().currentSceneId(), "Scene.showPassScene");
    }
    toMenu();
}

void EveryScreen::meter() {
    // The start page saying why the meter cannot measure on this device.
    for (auto [state, name] : {std::pair{plat::MotionState::NoGravity, "no gravity"},
                               std::pair{plat::MotionState::Refused, "motion refused"},
                               std::pair{plat::MotionState::Insecure, "page not secure"}}) {
        p->get<plat::MotionStatus>().set(state);
        tap("Images/Common/cpr_measurement.png");
        advance(600);
        look("meter", std::string("start page, ") + name);
        tap("Images/Cpr/home.png");
        answerAlert(1);
        advance(600);
    }
    p->get<plat::MotionStatus>().set(plat::MotionState::Unknown);
    // In a class: the trainee's number, two digits wide, large on the start page and in the
    // measuring page's corner.
    cpr::joinClass(app, "K7PQ2XNM", "https://192.168.1.20:8443");
    p->frame();
    sockets.latest()->accept();
    p->frame();
    sockets.latest()->answer(R"({"v":1,"type":"welcome","trainee":28})");
    tap("Images/Common/cpr_measurement.png");
    advance(600);
    look("meter", "start page, trainee");
    tap("Images/Cpr/btn_bg.png");
    advance(5000);
    look("meter", "measuring");
    // The coaching's widest states: both hints, and the pause in the rate's place.
    if (cpr::LiveCoaching* coach = app.require<cpr::CPRStartScene>().coaching()) {
        coach->showRate(92);
        coach->showDepth(cpr::CoachedDepth{71, cpr::CoachVerdict::TooHigh});
        look("meter", "measuring, coaching hints");
        coach->showPause(123);
        look("meter", "measuring, pause");
        coach->showPause(std::nullopt);
    }
    advance(57000);
    look("meter", "measuring, End shown");
    tap("Images/Cpr/btn_bg.png");
    advance(600);
    ASSERT_EQ(p->get<plat::SceneManager>().currentSceneId(), "Scene.CPRResultScene");
    look("result", "detail panel");
    tap("Images/Cpr/chart_off.png");
    advance(600);
    look("result", "chart panel");
    tap("Images/Cpr/home.png");
    look("result", "home alert");
    answerAlert(1);
    advance(600);
}

void EveryScreen::history(bool empty) {
    tap("Images/Common/history.png");
    advance(600);
    ASSERT_EQ(p->get<plat::SceneManager>().currentSceneId(), "Scene.HistoryScene");
    if (empty) {
        look("history", "no records");
    } else {
        look("history", "records and trends");
        tap(text("history_export"));
        look("history", "exported");
        tap(text("history_clear"));
        look("history", "clear alert");
        answerAlert(2);
    }
    toMenu();
}

TEST_P(EveryScreen, ShowsEveryTextWholeAndApart) {
    menuAndItsPopUps();
    history(true);
    terms();
    guide();
    quest(false);
    quest(true);
    meter();
    history(false);
    std::string report;
    for (const std::string& f : faults)
        report += f + "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults in " << looked << " states:\n"
                                << report;
    EXPECT_GT(looked, 80);
    EXPECT_GT(optionStates, 50);
}

// The meter's start page in a class: the trainee's number above a motion notice, and the
// notice of a class that refused the code.
TEST_P(EveryScreen, TheClassStartPagesWholeAndApart) {
    advance(2000);
    cpr::joinClass(app, "K7PQ2XNM", "https://192.168.1.20:8443");
    p->frame();
    sockets.latest()->accept();
    p->frame();
    sockets.latest()->answer(R"({"v":1,"type":"welcome","trainee":28})");
    p->frame();
    p->get<plat::MotionStatus>().set(plat::MotionState::NoGravity);
    tap("Images/Common/cpr_measurement.png");
    advance(600);
    look("meter", "start page, trainee, no gravity");
    // The relay starts a new class, and this phone's code is no longer its code.
    sockets.latest()->drop(plat::close_codes::kPolicy, "wrong code");
    p->get<plat::MotionStatus>().set(plat::MotionState::Unknown);
    advance(100);
    tap("Images/Cpr/home.png");
    answerAlert(1);
    advance(600);
    tap("Images/Common/cpr_measurement.png");
    advance(600);
    look("meter", "start page, class refused");
    std::string report;
    for (const std::string& f : faults)
        report += f + "\n";
    EXPECT_TRUE(faults.empty()) << report;
    EXPECT_TRUE(app.require<cpr::ClassLink>().refused());
    EXPECT_FALSE(plat::findShowing(p->stage(), text("cpr_class_refused"), p->content().width,
                                   p->content().height)
                     .empty());
}

// The check itself, on planted faults: words too many for their box that may not shrink, and a
// line run off the screen's edge, are found by the lines the layout measured and by the ink
// the glyphs leave; a text that fits passes.
TEST(LayoutCheck, FindsPlantedOverflowsByTheirInk) {
    plat::DeviceInfo device;
    device.screenWidth = 1280;
    device.screenHeight = 720;
    testing_support::TestPlatform p(device);
    layout_check::AlphaMasks masks(*p);
    auto text = [&](const char* words, double width, double x, double height = 0) {
        plat::TextOptions o;
        o.text = words;
        o.fontSize = 20;
        o.width = width;
        o.height = height;
        o.minFontSize = 20;
        auto t = plat::Text::create(*p, std::move(o), &p->stage());
        t->x = x;
        t->y = 200;
        return t;
    };
    auto faults = [&] {
        std::string all;
        for (const std::string& f : layout_check::check(*p, masks))
            all += f + "\n";
        return all;
    };
    auto fits = text("Compressions", 0, 300);
    EXPECT_EQ(faults(), "");
    fits->removeSelf();

    auto narrow = text("Push hard and fast", 120, 300, 30);
    const std::string tooLong = faults();
    EXPECT_NE(tooLong.find("leaves its box"), std::string::npos) << tooLong;
    EXPECT_NE(tooLong.find("draws ink outside its box"), std::string::npos) << tooLong;
    narrow->removeSelf();

    text("Compressions", 0, p->content().width);
    const std::string offScreen = faults();
    EXPECT_NE(offScreen.find("draws ink off the screen"), std::string::npos) << offScreen;
}

// The floors a hand and an eye need, on planted screens: a tab that takes touches in 40 units
// (drawn or only a hit area), two targets that run into each other, a label set below the
// floor; targets of a fingertip's size side by side, and one inside a larger one, pass.
TEST(LayoutCheck, HoldsTargetsAndTextsToTheFloors) {
    plat::DeviceInfo device;
    device.screenWidth = 1280;
    device.screenHeight = 720;
    testing_support::TestPlatform p(device);
    layout_check::AlphaMasks masks(*p);
    struct Target {
        double x, width, height;
        bool drawn;
    };
    struct Case {
        const char* what;
        std::vector<Target> targets;
        double labelSize;
        const char* fault;  // nullptr: none
    };
    const Case cases[] = {
        {"tabs of a fingertip's size side by side",
         {{100, 60, 48, false}, {160, 60, 48, true}},
         12,
         nullptr},
        {"a target inside a larger one",
         {{100, 60, 48, false}, {100, 120, 60, false}},
         12,
         nullptr},
        {"a hit area 40 units high", {{100, 60, 40, false}}, 12, "takes touches in 60 x 40 units"},
        {"a drawn tab 40 units wide", {{100, 40, 48, true}}, 12, "takes touches in 40 x 48 units"},
        {"two tabs running into each other",
         {{100, 60, 48, false}, {150, 60, 48, false}},
         12,
         "both take touches at (120..130, 176..224)"},
        {"a label below the floor", {{100, 60, 48, false}}, 11, "under the 11 px floor"},
    };
    for (const Case& c : cases) {
        auto row = plat::Group::create(&p->stage());
        for (const Target& t : c.targets) {
            auto target = plat::Rectangle::create(row.get(), t.x, 200, t.width, t.height);
            target->isVisible = t.drawn;
            target->isHitTestable = true;
            target->onTouch = [](const plat::TouchEvent&) { return true; };
        }
        plat::TextOptions o;
        o.text = "Help";
        o.fontSize = c.labelSize;
        auto label = plat::Text::create(*p, std::move(o), row.get());
        label->x = 400;
        label->y = 200;
        std::string all;
        for (const std::string& f : layout_check::check(*p, masks))
            all += f + "\n";
        if (c.fault) {
            EXPECT_NE(all.find(c.fault), std::string::npos) << c.what << ":\n" << all;
        } else {
            EXPECT_EQ(all, "") << c.what;
        }
        row->removeSelf();
    }
}

// From a 4:3 tablet to a 21:9 phone, at the pixel sizes of real screens of each shape.
const Shape kShapes[] = {{"4:3", 1024, 768},    {"1.44", 1180, 820},  {"3:2", 1080, 720},
                         {"16:10", 1280, 800},  {"16:9", 1280, 720},  {"2:1", 1440, 720},
                         {"19.5:9", 1688, 780}, {"20:9", 2340, 1080}, {"21:9", 1680, 720}};

std::vector<Combination> everyCombination() {
    std::vector<Combination> all;
    for (const char* language : {"en", "zh-Hant-HK", "zh-Hans-CN"}) {
        for (const Shape& shape : kShapes)
            all.push_back({language, shape});
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Layout, EveryScreen, ::testing::ValuesIn(everyCombination()), testName);

}  // namespace
