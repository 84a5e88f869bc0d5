// The main menu and the medic figure it shares with the terms, from start-up on a headless
// device: where everything stands on screens of three shapes, the video pop-up's layout, and
// the figure's four-second toggle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ShippedSettings.hpp"
#include "TestPlatform.hpp"
#include "app/core/App.hpp"
#include "app/l10n/Localization.hpp"
#include "app/menu/DoctorFigure.hpp"
#include "app/menu/MainScene.hpp"
#include "app/trainer/Startup.hpp"
#include "app/ui/DisplayUtility.hpp"
#include "app/ui/GlobalFunction.hpp"
#include "platform/display/DisplayObjects.hpp"
#include "platform/display/Input.hpp"
#include "platform/display/SceneManager.hpp"
#include "platform/media/Text.hpp"
#include "platform/media/WebView.hpp"
#include "platform/script/Script.hpp"

namespace {

struct Screen {
    const char* name;
    int width, height;  // pixels
};
const Screen kScreens[] = {{"4:3", 1024, 768}, {"16:9", 1280, 720}, {"20:9", 2400, 1080}};

plat::DeviceInfo deviceWith(const Screen& s) {
    plat::DeviceInfo device;
    device.screenWidth = s.width;
    device.screenHeight = s.height;
    return device;
}

struct Menu {
    testing_support::TestPlatform p;
    cpr::App app{*p};
    double W, H;

    explicit Menu(const Screen& s) : p(deviceWith(s)) {
        p->console().setTimePrefix(&p->loop());
        W = p->content().width;
        H = p->content().height;
        cpr::startUp(app);
        p->advance(1500 + 400 + 50);
    }
    std::string scene() { return p->get<plat::SceneManager>().currentSceneId(); }
    plat::DisplayObject* find(const std::string& name) {
        auto found = plat::findShowing(p->stage(), name, W, H);
        return found.empty() ? nullptr : found.front();
    }
    // Centre and size on screen.
    struct Box {
        double x, y, width, height;
    };
    Box box(const std::string& name) {
        plat::DisplayObject* o = find(name);
        if (!o) {
            ADD_FAILURE() << "not showing: " << name;
            return {};
        }
        const plat::Rect b = o->contentBounds();
        return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2, b.width(), b.height()};
    }
    void tap(const std::string& name) {
        Box b = box(name);
        auto& input = p->get<plat::Input>();
        input.dispatchTouch(plat::TouchPhase::Began, ++touch, b.x, b.y);
        p->frame();
        input.dispatchTouch(plat::TouchPhase::Ended, touch, b.x, b.y);
        p->frame();
    }
    std::string text(const char* key) { return app.require<cpr::Localization>().text(key); }
    // The glowing text showing `words`: the group newText made.
    cpr::GlowText* glowText(const std::string& words) {
        plat::DisplayObject* sharp = find(words);
        return sharp ? dynamic_cast<cpr::GlowText*>(sharp->parent()) : nullptr;
    }
    std::uint64_t touch = 0;
};

constexpr double kNear = 1e-6;

class MenuLayout : public ::testing::TestWithParam<Screen> {};

TEST_P(MenuLayout, EverythingStandsWhereTheMenuPlacesIt) {
    Menu m(GetParam());
    const double W = m.W, H = m.H;
    ASSERT_EQ(m.scene(), "Scene.MainScene");

    auto bg = m.box("Images/Common/mainSceneBg.png");
    EXPECT_NEAR(bg.x, W / 2, kNear);
    EXPECT_NEAR(bg.y, H / 2, kNear);
    // The background covers the screen in its own proportions (1422 x 800).
    EXPECT_NEAR(bg.width / bg.height, 1422.0 / 800.0, 1e-3);
    EXPECT_GE(bg.width, W - kNear);
    EXPECT_GE(bg.height, H - kNear);
    EXPECT_TRUE(std::abs(bg.width - W) < kNear || std::abs(bg.height - H) < kNear);

    auto panel = m.box("Images/Common/mainPageWindow.png");
    EXPECT_NEAR(panel.x, W / 2, kNear);
    EXPECT_NEAR(panel.y, H / 2, kNear);
    EXPECT_NEAR(panel.width, 0.9 * W, kNear);
    EXPECT_NEAR(panel.height, 0.9 * H, kNear);
    EXPECT_DOUBLE_EQ(m.find("Images/Common/mainPageWindow.png")->alpha, 0.7);

    auto title = m.box("Images/Common/cpr_title.png");
    EXPECT_NEAR(title.width, 0.3 * W, kNear);
    EXPECT_NEAR(title.x, 0.65 * W, kNear);
    EXPECT_NEAR(title.y, 0.2 * H, kNear);

    // The activity icons on one row, 1.25 guide-icon widths apart, each label centred under
    // its icon at 1.05 guide-icon heights below the row, in a 130 x 100 box.
    auto guide = m.box("Images/Common/cpr_guide.png");
    EXPECT_NEAR(guide.width, 0.15 * W, kNear);
    EXPECT_NEAR(guide.x, 0.47 * W, kNear);
    const char* icons[] = {"Images/Common/cpr_guide.png", "Images/Common/cpr_MC.png",
                           "Images/Common/cpr_measurement.png"};
    const char* labels[] = {"cpr_guide", "cpr_mc", "cpr_measurement"};
    for (int i = 0; i < 3; ++i) {
        auto icon = m.box(icons[i]);
        EXPECT_NEAR(icon.width, 0.15 * W, kNear) << icons[i];
        EXPECT_NEAR(icon.y, H / 2, kNear) << icons[i];
        EXPECT_NEAR(icon.x, guide.x + 1.25 * guide.width * i, kNear) << icons[i];
        cpr::GlowText* label = m.glowText(m.text(labels[i]));
        ASSERT_NE(label, nullptr) << labels[i];
        EXPECT_NEAR(label->x, guide.x + 1.25 * guide.width * i, kNear) << labels[i];
        EXPECT_NEAR(label->y, H / 2 + 1.05 * guide.height, kNear) << labels[i];
        const plat::TextOptions& o = label->sharp()->options();
        EXPECT_DOUBLE_EQ(o.width, 130) << labels[i];
        EXPECT_DOUBLE_EQ(o.height, 100) << labels[i];
        EXPECT_DOUBLE_EQ(o.fontSize, 16) << labels[i];
        EXPECT_EQ(o.align, plat::TextAlign::Center) << labels[i];
    }

    // The small icons, left to right, 1.25 of their widths apart from (0.62 W, 0.93 H); a
    // twelfth of the width, but no larger than at 16:9 and no smaller than a fingertip (44 CSS
    // px on a phone 375 px high), and never below the bottom edge.
    const char* small[] = {"Images/Common/flow_chart.png", "Images/Common/video.png",
                           "Images/Common/tnc.png", "Images/Common/history.png"};
    for (int i = 0; i < 4; ++i) {
        auto icon = m.box(small[i]);
        EXPECT_NEAR(icon.width, std::max(cpr::TOUCH_TARGET_MIN, 0.08 * std::min(W, 16.0 / 9.0 * H)),
                    kNear)
            << small[i];
        EXPECT_NEAR(icon.x, 0.62 * W + 1.25 * icon.width * i, kNear) << small[i];
        EXPECT_LE(icon.x + icon.width / 2, W) << small[i];
        EXPECT_NEAR(icon.y, std::min(0.93 * H, H - icon.height / 2 - 2), kNear) << small[i];
        EXPECT_LE(icon.y + icon.height / 2, H) << small[i];
    }

    auto* figure = dynamic_cast<plat::Sprite*>(m.find("Images/Common/doctor.png"));
    ASSERT_NE(figure, nullptr);
    EXPECT_NEAR(figure->x, 0.2 * W, kNear);
    EXPECT_NEAR(figure->y, 0.65 * H, kNear);
    EXPECT_DOUBLE_EQ(figure->xScale, 0.4);
    EXPECT_DOUBLE_EQ(figure->yScale, 0.4);
}

TEST_P(MenuLayout, VideoPopUpAndItsVideoStandWhereThePopUpPlacesThem) {
    Menu m(GetParam());
    const double W = m.W, H = m.H;
    m.tap("Images/Common/video.png");
    const plat::GroupPtr& popUp = m.app.require<cpr::MainScene>().videoPopUpGroup();
    ASSERT_NE(popUp, nullptr);
    // Above the scene, at the root of the display.
    EXPECT_EQ(popUp->parent(), &m.p->stage());

    auto* shade = dynamic_cast<plat::Rectangle*>(popUp->childAt(0).get());
    ASSERT_NE(shade, nullptr);
    const plat::Rect s = shade->contentBounds();
    EXPECT_NEAR(s.xMin, 0, kNear);
    EXPECT_NEAR(s.yMin, 0, kNear);
    EXPECT_NEAR(s.width(), W, kNear);
    EXPECT_NEAR(s.height(), H, kNear);
    EXPECT_DOUBLE_EQ(shade->alpha, 0.7);

    auto panel = m.box("Images/Common/popupBg.png");
    EXPECT_NEAR(panel.width, 0.6 * W, kNear);
    EXPECT_NEAR(panel.x, W / 2, kNear);
    EXPECT_NEAR(panel.y, H / 2, kNear);

    auto bar = m.box("Images/Common/popupTitle.png");
    EXPECT_NEAR(bar.width, 0.35 * W, kNear);
    EXPECT_NEAR(bar.x, W / 2, kNear);
    EXPECT_NEAR(bar.y, panel.y - panel.height / 2, kNear);
    cpr::GlowText* title = m.glowText(m.text("video_popUp_title"));
    ASSERT_NE(title, nullptr);
    EXPECT_NEAR(title->x, bar.x, kNear);
    EXPECT_NEAR(title->y, bar.y, kNear);
    EXPECT_DOUBLE_EQ(title->sharp()->options().fontSize, 14);

    // The two choices: the first 0.15 panel heights above the panel's centre, the second
    // directly below it, each with its text on it.
    auto choices = plat::findShowing(*popUp, "Images/Common/popupRect.png", W, H);
    ASSERT_EQ(choices.size(), 2u);
    const char* keys[] = {"video_choose_1", "video_choose_2"};
    double y = panel.y - 0.15 * panel.height;
    for (int i = 0; i < 2; ++i) {
        const plat::Rect b = choices[i]->contentBounds();
        // 0.4 W, and a fingertip high at least.
        EXPECT_NEAR(b.width(), std::max(0.4 * W, cpr::TOUCH_TARGET_MIN * 580.0 / 110.0), kNear)
            << i;
        EXPECT_GE(b.height(), cpr::TOUCH_TARGET_MIN - 1e-9) << i;
        EXPECT_NEAR((b.xMin + b.xMax) / 2, W / 2, kNear) << i;
        EXPECT_NEAR((b.yMin + b.yMax) / 2, y, kNear) << i;
        cpr::GlowText* words = m.glowText(m.text(keys[i]));
        ASSERT_NE(words, nullptr) << keys[i];
        EXPECT_NEAR(words->y, y, kNear) << keys[i];
        EXPECT_DOUBLE_EQ(words->sharp()->options().fontSize, 12) << keys[i];
        y += b.height();
    }

    // The video: centred, 0.8 W by the whole height; its cross in the right margin.
    m.tap("Images/Common/popupRect.png");
    const plat::WebViewPtr& video = m.app.require<cpr::MainScene>().videoView();
    ASSERT_NE(video, nullptr);
    const plat::Rect v = video->contentBounds();
    EXPECT_NEAR((v.xMin + v.xMax) / 2, W / 2, kNear);
    EXPECT_NEAR((v.yMin + v.yMax) / 2, H / 2, kNear);
    EXPECT_NEAR(v.width(), 0.8 * W, kNear);
    EXPECT_NEAR(v.height(), H, kNear);
    auto cross = m.box("Images/Common/cancelBtn.png");
    EXPECT_NEAR(cross.width, 0.075 * W, kNear);
    EXPECT_NEAR(cross.x, 0.95 * W, kNear);
    EXPECT_NEAR(cross.y, 0.75 * cross.height, kNear);
    auto* videoShade =
        dynamic_cast<plat::Rectangle*>(popUp->childAt(popUp->numChildren() - 2).get());
    ASSERT_NE(videoShade, nullptr);
    EXPECT_DOUBLE_EQ(videoShade->alpha, 0.3);
}

INSTANTIATE_TEST_SUITE_P(Screens, MenuLayout, ::testing::ValuesIn(kScreens), [](const auto& info) {
    std::string name = info.param.name;
    return name.replace(name.find(':'), 1, "by");
});

// The figure pauses and resumes every 4000 ms exactly, from the moment its scene is built, on
// the menu and on the terms alike: over ten toggles the times stay within a frame of the
// multiples of 4000 ms (a period 1 % off drifts 400 ms away).
TEST(DoctorFigure, TogglesEveryFourThousandMilliseconds) {
    struct Case {
        const char* scene;  // its NAME in the scene frame's log
        const char* icon;   // what opens it from the menu
    };
    for (const Case& c : {Case{"MainScene", nullptr}, Case{"TncScene", "Images/Common/tnc.png"}}) {
        Menu m(kScreens[1]);
        if (c.icon) {
            m.tap(c.icon);
            m.p->advance(600);
        }
        // When the scene was built, from the log line the frame writes then.
        const std::string creating = std::string("] Creating ") + c.scene + " Scene";
        double built = -1;
        for (const std::string& line : m.p.lines) {
            const auto at = line.find(creating);
            if (line.rfind("[", 0) == 0 && at != std::string::npos) {
                built = std::stod(line.substr(1, at - 1));
            }
        }
        ASSERT_GE(built, 0) << c.scene;
        auto* figure = dynamic_cast<plat::Sprite*>(m.find("Images/Common/doctor.png"));
        ASSERT_NE(figure, nullptr) << c.scene;
        auto& shared = m.app.require<cpr::DoctorFigure>();
        bool playing = figure->isPlaying();
        std::vector<double> toggles;
        while (toggles.size() < 10) {
            m.p->frame();
            if (figure->isPlaying() != playing) {
                playing = figure->isPlaying();
                toggles.push_back(m.p->now());
                EXPECT_EQ(shared.isMoving, !playing) << c.scene << " " << toggles.size();
            }
            ASSERT_LT(m.p->now(), built + 45000) << c.scene << ": the figure stopped toggling";
        }
        for (std::size_t k = 0; k < toggles.size(); ++k) {
            EXPECT_NEAR(toggles[k] - built, 4000.0 * double(k + 1), plat::EventLoop::kFramePeriod)
                << c.scene << " " << k;
        }
    }
}

}  // namespace
