// The app from start-up through the splash to the main menu and its icons, driven headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <sstream>

#include "TestPlatform.hpp"
#include "app/core/GeneralSetting.hpp"
#include "app/menu/DoctorFigure.hpp"
#include "app/menu/MainScene.hpp"
#include "app/menu/TncScene.hpp"
#include "app/shell/SceneHandler.hpp"
#include "app/shell/SystemLayer.hpp"
#include "app/trainer/Startup.hpp"
#include "app/ui/GlobalFunction.hpp"
#include "app/ui/ImageViewer.hpp"
#include "platform/display/Input.hpp"
#include "platform/display/SceneManager.hpp"
#include "platform/media/Audio.hpp"
#include "platform/media/WebView.hpp"
#include "platform/script/Script.hpp"

using plat::TouchPhase;

namespace {

// The audio channel that the background music plays on; the music and video tests ask for its
// state by this number.
constexpr int kMusic = 4;

// Holds a headless platform with the app started on it, and drives both by moving the platform's
// clock and sending touches or keys directly to its input. The order of the members matters: app
// and the references are made from p, so p must be declared first, and it is destroyed last.
struct Flow : ::testing::Test {
    testing_support::TestPlatform p;
    cpr::App app{*p};
    plat::SceneManager& scenes = p->get<plat::SceneManager>();
    plat::Input& input = p->get<plat::Input>();
    plat::Audio& audio = p->get<plat::Audio>();
    double w = p->content().width, h = p->content().height;

    void SetUp() override { cpr::startUp(app); }

    // Lands 50 ms after the menu is due: 1500 ms of splash, 400 ms of fade, then a little spare,
    // so at 1950 ms. Call it first in a test, as it counts from start-up. A failed assertion here
    // leaves only this helper, and the test goes on.
    void toMenu() {
        p->advance(1500 + 400 + 50);
        ASSERT_EQ(scenes.currentSceneId(), "Scene.MainScene");
    }
    // Matches a whole line of the collected output, not part of one.
    bool logged(const std::string& line) const {
        return std::find(p.lines.begin(), p.lines.end(), line) != p.lines.end();
    }
    // Takes an image path or a displayed text, and gives the first match among the objects showing
    // within the content area, or null when there is none.
    plat::DisplayObject* find(const std::string& name) {
        auto found = plat::findShowing(p->stage(), name, w, h);
        return found.empty() ? nullptr : found.front();
    }
    // A tap at the centre of the first visible object showing `name`.
    void tap(const std::string& name) {
        // Looked up at each tap, as scenes and pop-ups replace or hide their objects. A missing
        // name fails the test and sends no touch.
        plat::DisplayObject* o = find(name);
        ASSERT_NE(o, nullptr) << name;
        auto b = o->contentBounds();
        double x = (b.xMin + b.xMax) / 2, y = (b.yMin + b.yMax) / 2;
        input.dispatchTouch(TouchPhase::Began, 1, x, y);
        // One frame passes between press and release, but none after it. Whatever the tap sets off
        // at once can be checked straight away, while a transition still needs the clock to be
        // advanced.
        p->frame();
        input.dispatchTouch(TouchPhase::Ended, 1, x, y);
    }
};

}  // namespace

TEST_F(Flow, StartUpBringsTheGlobalsUpAndEntersTheSplashFirst) {
    EXPECT_TRUE(app.isLoaded("Global/GlobalData"));
    EXPECT_TRUE(app.isLoaded("Global/GlobalFunction"));
    EXPECT_TRUE(app.isLoaded("System/SaveData"));
    EXPECT_TRUE(app.isLoaded("System/SystemLayer"));
    EXPECT_TRUE(app.isLoaded("System/HardwareButtonHandler"));
    EXPECT_TRUE(app.isLoaded("Modules/SceneHandler"));
    auto& layer = app.require<cpr::SystemLayer>();
    // Asserted, not just expected, because the next lines use child 0.
    ASSERT_EQ(layer.systemBgLayer->numChildren(), 1u);
    EXPECT_EQ(layer.systemBgLayer->childAt(0)->shows(), "Images/Common/qel_app_background.jpg");
    EXPECT_EQ(layer.systemBgLayer->childAt(0)->contentBounds().xMin, 0);
    p->advance(100);
    EXPECT_TRUE(logged("Did Enter splashScreen Scene"));
    EXPECT_EQ(app.require<cpr::SceneHandler>().getScenePath(),
              std::vector<std::string>{"Scene.splashScreen"});
}

// Not during the splash, whose pictures come first on a slow network.
TEST_F(Flow, MusicStartsAsTheSplashEndsFadesInToAFifthAndLoopsWithoutEnd) {
    // The splash lasts 1500 ms, so 1400 is just before the music is due and 1550 just after.
    p->advance(1400);
    EXPECT_FALSE(audio.isPlaying(kMusic));
    p->advance(150);
    EXPECT_TRUE(audio.isPlaying(kMusic));
    // volume is the target the channel is set to, while level is how loud it is at this moment.
    // Right after the start the target is already 0.2 and the level still close to 0.
    EXPECT_DOUBLE_EQ(audio.volume(kMusic), 0.2);
    EXPECT_LT(audio.level(kMusic), 0.01);
    p->advance(1000);
    // A second later the level must be part of the way up, within 0.05 of half the target. After
    // another 1100 ms, at 3650 on the clock, it must have arrived at 0.2.
    EXPECT_GT(audio.level(kMusic), 0.05);
    EXPECT_LT(audio.level(kMusic), 0.15);
    p->advance(1100);
    EXPECT_NEAR(audio.level(kMusic), 0.2, 1e-9);
    p->advance(70000);  // longer than the loop
    EXPECT_TRUE(audio.isPlaying(kMusic));
}

TEST_F(Flow, SplashFadesInIgnoresTouchesAndReachesTheMenuAfterItsFade) {
    p->advance(100);
    // A full press and release in the middle of the screen. If the splash took it as a wish to
    // skip, the menu would show before the time checked below.
    input.dispatchTouch(TouchPhase::Began, 1, w / 2, h / 2);
    input.dispatchTouch(TouchPhase::Ended, 1, w / 2, h / 2);
    // Brings the clock to 1850 ms, 50 short of the 1900 at which splash and fade are over. The
    // next 100 ms take it to 1950, just past that point.
    p->advance(1400 + 350);
    EXPECT_NE(scenes.currentSceneId(), "Scene.MainScene");  // the fade transition is still running
    p->advance(100);
    EXPECT_EQ(scenes.currentSceneId(), "Scene.MainScene");
    EXPECT_TRUE(logged("Destroying splashScreen Scene"));
    // The path is a history: the splash stays in it although its scene has been destroyed.
    EXPECT_EQ(app.require<cpr::SceneHandler>().getScenePath(),
              (std::vector<std::string>{"Scene.splashScreen", "Scene.MainScene"}));
}

TEST_F(Flow, MenuShowsItsIconsLabelsAndFigure) {
    toMenu();
    for (const char* name :
         {"Images/Common/cpr_guide.png", "Images/Common/cpr_MC.png",
          "Images/Common/cpr_measurement.png", "Images/Common/flow_chart.png",
          "Images/Common/video.png", "Images/Common/tnc.png", "Images/Common/doctor.png"}) {
        EXPECT_NE(find(name), nullptr) << name;
    }
    EXPECT_NE(find("CPR\nMETER"), nullptr);
    auto* guide = find("Images/Common/cpr_guide.png");
    auto* quest = find("Images/Common/cpr_MC.png");
    // Positions are shares of the content width. The guide icon is at 0.47 of it and the quest
    // icon 1.25 × 0.15 = 0.1875 further right, at 0.6575.
    EXPECT_NEAR(guide->x, 0.47 * w, 1e-9);
    EXPECT_NEAR(quest->x - guide->x, 1.25 * 0.15 * w, 1e-6);
}

TEST_F(Flow, EachIconGoesToItsScene) {
    struct Case {
        const char* icon;
        const char* scene;
    } cases[] = {
        {"Images/Common/cpr_guide.png", "Scene.CPRGuideScene"},
        {"Images/Common/cpr_MC.png", "Scene.CPRQuestionScene"},
        {"Images/Common/cpr_measurement.png", "Scene.CPRStartScene"},
        {"Images/Common/tnc.png", "Scene.TncScene"},
    };
    toMenu();
    for (const auto& c : cases) {
        std::string seen;
        // This wrapper notes the scene asked for and doesn't call the original, so no transition
        // starts. The menu stays up, and the next icon can be tapped without coming back first.
        scenes.setGotoWrapper(
            [&](const std::string& id, const plat::Value&, const auto&) { seen = id; });
        tap(c.icon);
        EXPECT_EQ(seen, c.scene) << c.icon;
    }
}

TEST_F(Flow, TouchThatBeginsOnAnIconAndEndsElsewhereDoesNothing) {
    toMenu();
    auto b = find("Images/Common/tnc.png")->contentBounds();
    input.dispatchTouch(TouchPhase::Began, 1, (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    input.dispatchTouch(TouchPhase::Ended, 1, 5, 5);
    // Longer than the 400 ms of a transition, so a scene change begun by mistake would have
    // finished and be seen.
    p->advance(600);
    EXPECT_EQ(scenes.currentSceneId(), "Scene.MainScene");
}

TEST_F(Flow, FigurePausesAndResumesEveryFourSecondsAndItsTimerEndsWithTheMenu) {
    toMenu();
    auto& figure = app.require<cpr::DoctorFigure>();
    auto* sprite = dynamic_cast<plat::Sprite*>(find("Images/Common/doctor.png"));
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->isPlaying());
    // toMenu stops shortly after the menu appears, so each advance of 4000 ms takes in one turn of
    // the figure's timer: the first pauses the sprite, the second resumes it.
    p->advance(4000);
    EXPECT_FALSE(sprite->isPlaying());
    // At both checks isMoving is the opposite of the sprite's playing state: true once paused,
    // false once resumed.
    EXPECT_TRUE(figure.isMoving);
    p->advance(4000);
    EXPECT_TRUE(sprite->isPlaying());
    EXPECT_FALSE(figure.isMoving);
    // The id is fetched while the menu is still the current scene, to ask the event loop about it
    // after the menu has been left.
    plat::TimerId timer = app.require<cpr::MainScene>().figureTimer();
    tap("Images/Common/tnc.png");
    p->advance(600);
    EXPECT_EQ(scenes.currentSceneId(), "Scene.TncScene");
    EXPECT_FALSE(p->loop().isTimerPending(timer));
}

TEST_F(Flow, FlowChartOpensFromItsIconAndClosesByTheBackKeyAndByADrag) {
    toMenu();
    auto& viewer = app.require<cpr::ImageViewer>();
    tap("Images/Common/flow_chart.png");
    EXPECT_TRUE(viewer.isOpen());
    p->advance(300);
    EXPECT_NE(find("Images/Common/flowchart.jpg"), nullptr);
    // The viewer lies over the menu and is not a scene of its own, so the back key must close it
    // and leave the current scene as it is.
    input.dispatchKey({"back", plat::KeyPhase::Down});
    input.dispatchKey({"back", plat::KeyPhase::Up});
    p->advance(300);
    EXPECT_FALSE(viewer.isOpen());
    EXPECT_EQ(scenes.currentSceneId(), "Scene.MainScene");

    tap("Images/Common/flow_chart.png");
    p->advance(300);
    input.dispatchTouch(TouchPhase::Began, 1, w / 2, h / 2);
    // Fifteen moves of 12 units, a frame apart, add up to a drag of 180 down from the centre, the
    // point where the finger is then lifted.
    for (int i = 1; i <= 15; ++i) {
        p->frame();
        input.dispatchTouch(TouchPhase::Moved, 1, w / 2, h / 2 + 12.0 * i);
    }
    input.dispatchTouch(TouchPhase::Ended, 1, w / 2, h / 2 + 180);
    p->advance(300);
    EXPECT_FALSE(viewer.isOpen());
}

TEST_F(Flow, VideoPausesTheMusicAndClosingItResumesIt) {
    toMenu();
    // Moves the clock to about 3950 ms, by which time the music has finished fading in, so the
    // pause meets it at its full level.
    p->advance(2000);
    tap("Images/Common/video.png");
    auto& menu = app.require<cpr::MainScene>();
    ASSERT_NE(menu.videoPopUpGroup(), nullptr);
    EXPECT_NE(find("DEMONSTRATION VIDEO"), nullptr);
    tap("HOW TO DO ADULT CPR AND AED");
    ASSERT_NE(menu.videoView(), nullptr);
    EXPECT_EQ(menu.videoView()->address(), app.settings().text("VIDEO_ADDRESS_2"));
    EXPECT_TRUE(audio.isPaused(kMusic));
    // Noted while paused. The second that follows must not move it, or the check after closing
    // would be off by about 1000 ms.
    double position = audio.position(kMusic);
    p->advance(1000);
    // Anywhere outside the web view closes the video, on the cross too.
    tap("Images/Common/cancelBtn.png");
    EXPECT_EQ(menu.videoView(), nullptr);
    EXPECT_TRUE(p->get<plat::WebViews>().showing().empty());
    EXPECT_TRUE(audio.isPlaying(kMusic));
    // The closing tap itself runs a frame, in which the music may already play again, hence the
    // tolerance of one frame and 1 ms.
    EXPECT_NEAR(audio.position(kMusic), position, plat::EventLoop::kFramePeriod + 1);
    // The pop-up shows its choices again; touching the panel does nothing, outside closes it.
    EXPECT_NE(find("DEMONSTRATION VIDEO"), nullptr);
    auto panel = find("Images/Common/popupBg.png")->contentBounds();
    // A point 10 units inside a corner of the panel.
    input.dispatchTouch(TouchPhase::Began, 1, panel.xMin + 10, panel.yMax - 10);
    input.dispatchTouch(TouchPhase::Ended, 1, panel.xMin + 10, panel.yMax - 10);
    EXPECT_DOUBLE_EQ(menu.videoPopUpGroup()->alpha, 1.0);
    input.dispatchTouch(TouchPhase::Began, 1, 5, 5);
    input.dispatchTouch(TouchPhase::Ended, 1, 5, 5);
    // Closing makes the group transparent and keeps the object, so the menu's pointer to it can
    // still be read here. find no longer returns its title, as it looks only for what is showing.
    EXPECT_DOUBLE_EQ(menu.videoPopUpGroup()->alpha, 0.0);
    EXPECT_EQ(find("DEMONSTRATION VIDEO"), nullptr);
    EXPECT_TRUE(audio.isPlaying(kMusic));
}

TEST_F(Flow, TermsScrollVerticallyAndHomeSlidesBackToTheMenu) {
    toMenu();
    tap("Images/Common/tnc.png");
    p->advance(600);
    ASSERT_EQ(scenes.currentSceneId(), "Scene.TncScene");
    auto& terms = app.require<cpr::TncScene>();
    auto scroll = terms.scrollArea();
    ASSERT_NE(scroll, nullptr);
    EXPECT_NEAR(scroll->width(), terms.TNC_WIDTH, 1e-9);
    EXPECT_TRUE(scroll->options().hideScrollBar);
    EXPECT_TRUE(scroll->options().horizontalScrollDisabled);
    EXPECT_FALSE(terms.tncContent()->sharp()->shows().empty());
    auto view = scroll->contentBounds();
    double cx = (view.xMin + view.xMax) / 2, cy = (view.yMin + view.yMax) / 2;
    // The drag is slanted on purpose: 80 to the left and 100 up in ten moves. Only the vertical
    // part may scroll the text, so y ends below 0 and x at exactly 0.
    input.dispatchTouch(TouchPhase::Began, 1, cx, cy + 60);
    for (int i = 1; i <= 10; ++i) {
        p->frame();
        input.dispatchTouch(TouchPhase::Moved, 1, cx - 8.0 * i, cy + 60 - 10.0 * i);
    }
    input.dispatchTouch(TouchPhase::Ended, 1, cx - 80, cy - 40);
    p->advance(2000);
    EXPECT_LT(scroll->contentOffset().y, 0);
    EXPECT_EQ(scroll->contentOffset().x, 0);
    std::string seen;
    plat::Value options;
    // Unlike the wrapper in the icon test, this one passes the call on, so the options can be
    // checked and the scene still changes.
    scenes.setGotoWrapper([&](const std::string& id, const plat::Value& o, const auto& original) {
        seen = id;
        options = o;
        original(id, o);
    });
    tap("Images/Common/home.png");
    EXPECT_EQ(seen, "Scene.MainScene");
    EXPECT_EQ(options["effect"], plat::Value("slideRight"));
    p->advance(600);
    EXPECT_EQ(scenes.currentSceneId(), "Scene.MainScene");
}

namespace {

// The worded pictures follow the app's language; a language they are not drawn in (French
// falls back to English texts) shows the English ones.
struct PictureLanguageCase {
    // The language tag given to the device; it also serves as the name of the test case.
    const char* deviceLanguage;
    const char* splashTitle;
    const char* flowChart;
    const char* menuTitle;
    // GoogleTest finds this by the type of its argument and prints the tag in its messages instead
    // of the raw bytes of the struct.
    friend void PrintTo(const PictureLanguageCase& c, std::ostream* os) { *os << c.deviceLanguage; }
};

// Not built on Flow, whose platform is made with the default device: here the language has to be
// set before the platform and app exist.
class WordedPictures : public ::testing::TestWithParam<PictureLanguageCase> {};

}  // namespace

TEST_P(WordedPictures, SplashTitleMenuTitleAndFlowChartAreTheAppsLanguage) {
    const PictureLanguageCase& c = GetParam();
    plat::DeviceInfo device;
    plat::setLanguageTag(device, c.deviceLanguage);
    testing_support::TestPlatform p(device);
    cpr::App app{*p};
    cpr::startUp(app);
    const double w = p->content().width, h = p->content().height;
    // At 1000 ms the splash is still up. The later step of 950 ms reaches 1950, the same moment as
    // Flow's toMenu.
    p->advance(1000);
    EXPECT_FALSE(plat::findShowing(p->stage(), c.splashTitle, w, h).empty()) << c.splashTitle;
    p->advance(500 + 400 + 50);
    ASSERT_EQ(p->get<plat::SceneManager>().currentSceneId(), "Scene.MainScene");
    EXPECT_FALSE(plat::findShowing(p->stage(), c.menuTitle, w, h).empty()) << c.menuTitle;
    // The icon is the same picture in each language; only the chart it opens differs.
    auto icons = plat::findShowing(p->stage(), "Images/Common/flow_chart.png", w, h);
    ASSERT_FALSE(icons.empty());
    auto b = icons.front()->contentBounds();
    auto& input = p->get<plat::Input>();
    input.dispatchTouch(TouchPhase::Began, 1, (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    p->frame();
    input.dispatchTouch(TouchPhase::Ended, 1, (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    p->advance(300);
    EXPECT_FALSE(plat::findShowing(p->stage(), c.flowChart, w, h).empty()) << c.flowChart;
}

INSTANTIATE_TEST_SUITE_P(
    Languages, WordedPictures,
    ::testing::Values(
        PictureLanguageCase{"en-GB", "Images/Splash/splashScreenText.png",
                            "Images/Common/flowchart.jpg", "Images/Common/cpr_title.png"},
        PictureLanguageCase{"zh-Hant-HK", "Images/Splash/splashScreenText_zh-Hant.png",
                            "Images/Common/flowchart_zh-Hant.jpg",
                            "Images/Common/cpr_title_zh-Hant.png"},
        PictureLanguageCase{"zh-Hans-CN", "Images/Splash/splashScreenText_zh-Hans.png",
                            "Images/Common/flowchart_zh-Hans.jpg",
                            "Images/Common/cpr_title_zh-Hans.png"},
        PictureLanguageCase{"fr-FR", "Images/Splash/splashScreenText.png",
                            "Images/Common/flowchart.jpg", "Images/Common/cpr_title.png"}),
    [](const ::testing::TestParamInfo<PictureLanguageCase>& info) {
        // GoogleTest allows only letters, digits and underscores in these names, so zh-Hant-HK
        // becomes zh_Hant_HK.
        std::string name = info.param.deviceLanguage;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

TEST(StartUp, ASettingsFileThatIsNotAnObjectIsRefusedNamingIt) {
    testing_support::TempDir dir;
    // All three are valid JSON, so parsing alone would let them through: an empty list, a list
    // that holds an object, and null.
    for (const char* content : {"[]", "[{}]", "null"}) {
        const auto file = dir.path() / "GeneralSetting.json";
        plat::Files::writeAtomically(file, content);
        cpr::Options options;
        options.headless = true;
        options.settings = file.string();
        // Keeps whatever the run may store inside the temporary folder.
        options.dataDir = (dir.path() / "data").string();
        std::ostringstream err;
        // Catches what the run writes to the error stream. The old buffer must be put back before
        // err goes out of scope at the end of each pass, or std::cerr would write to a destroyed
        // buffer.
        std::streambuf* saved = std::cerr.rdbuf(err.rdbuf());
        const int status = cpr::runTrainer(options);
        std::cerr.rdbuf(saved);
        // The same status with which the program's --version refuses settings it can't read.
        EXPECT_EQ(status, 2) << content;
        EXPECT_NE(err.str().find(file.string()), std::string::npos) << err.str();
    }
}
