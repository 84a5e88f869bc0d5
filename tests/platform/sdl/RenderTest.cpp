/*
 * Scenes are built on the stage, drawn through SDL, and checked by sampling single pixels. Samples
 * are given in content units and converted at the test scale of 1.8 pixels a unit, unless another
 * scale is passed. A frame is a picture of one moment, so a change to the scene shows only after
 * rendering again. Other tests check the viewport arithmetic, the screenshot file and its script
 * command, which web addresses get opened, and that the window's draw list equals the headless
 * one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "SdlTestSupport.hpp"
#include "platform/backends/sdl/PlatformViews.hpp"
#include "platform/display/DisplayObjects.hpp"
#include "platform/media/Alerts.hpp"
#include "platform/media/Snapshot.hpp"
#include "platform/media/SystemUi.hpp"
#include "platform/media/Text.hpp"
#include "platform/media/WebView.hpp"
#include "platform/script/Script.hpp"

using namespace plat;
using sdl_test::Fixture;
using sdl_test::Rgba;

namespace {

constexpr SDL_Color kRed{255, 0, 0, 255};
constexpr SDL_Color kGreen{0, 255, 0, 255};

// The tolerance takes up rounding in 8-bit blending. Alpha is not compared.
void expectColour(Rgba got, int r, int g, int b, int tolerance = 2) {
    EXPECT_NEAR(got.r, r, tolerance);
    EXPECT_NEAR(got.g, g, tolerance);
    EXPECT_NEAR(got.b, b, tolerance);
}

// The position is the centre, not a corner, and the fill is white until a test changes it. The
// result may be ignored, since the parent keeps the rectangle in the scene.
std::shared_ptr<Rectangle> whiteRect(Group& parent, double x, double y, double w, double h) {
    return Rectangle::create(&parent, x, y, w, h);
}

}  // namespace

TEST(SdlRender, ImageShowsItsOwnColourAtItsCentre) {
    Fixture f;
    f.writeImage("Images/red.png", 40, 20, kRed);
    // Without a given size, one picture pixel is one content unit. Centred on (200, 100) the
    // picture covers 180 to 220 across and 90 to 110 down.
    auto image = Image::create(f.p(), "Images/red.png", &f.p().stage());
    ASSERT_TRUE(image);
    image->x = 200;
    image->y = 100;
    auto frame = f.render();
    expectColour(frame.at(200, 100), 255, 0, 0);
    expectColour(frame.at(200, 100 + 15), 0, 0, 0);  // below its 20 units
    expectColour(frame.at(200 + 25, 100), 0, 0, 0);  // right of its 40 units
}

TEST(SdlRender, ImageAtAGivenSizeAndTinted) {
    Fixture f;
    f.writeImage("Images/white.png", 4, 4, {255, 255, 255, 255});
    // The 4 x 4 picture is stretched to cover 250 to 350 across and 175 to 225 down. The first
    // sample is 5 units inside the left edge, the second 5 units outside it.
    auto image = Image::create(f.p(), "Images/white.png", 100, 50, &f.p().stage());
    ASSERT_TRUE(image);
    image->x = 300;
    image->y = 200;
    // A tint multiplies the picture's colours, so white takes on exactly the tint.
    image->tint = Color(0, 0, 1);
    auto frame = f.render();
    expectColour(frame.at(300 - 45, 200 + 20), 0, 0, 255);
    expectColour(frame.at(300 - 55, 200), 0, 0, 0);
}

TEST(SdlRender, HiddenObjectsLeaveNoTrace) {
    struct Case {
        const char* what;
        // Gets both the group and the rectangle, so a case can hide the object itself or only its
        // parent.
        std::function<void(Group& parent, DisplayObject& object)> hide;
    };
    const Case cases[] = {
        {"invisible", [](Group&, DisplayObject& o) { o.isVisible = false; }},
        {"transparent", [](Group&, DisplayObject& o) { o.alpha = 0; }},
        {"in an invisible group", [](Group& g, DisplayObject&) { g.isVisible = false; }},
        {"in a transparent group", [](Group& g, DisplayObject&) { g.alpha = 0; }},
        {"removed", [](Group&, DisplayObject& o) { o.removeSelf(); }},
        {"hit-testable but invisible",
         [](Group&, DisplayObject& o) {
             // Being hit-testable concerns touches alone and must not bring the object back into
             // the drawing.
             o.isVisible = false;
             o.isHitTestable = true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        auto group = Group::create(&f.p().stage());
        auto rect = whiteRect(*group, 100, 100, 50, 50);
        c.hide(*group, *rect);
        expectColour(f.render().at(100, 100), 0, 0, 0);
    }
}

TEST(SdlRender, OpacityMultipliesThroughTheTree) {
    Fixture f;
    auto outer = Group::create(&f.p().stage());
    auto inner = Group::create(outer.get());
    outer->alpha = 0.5;
    inner->alpha = 0.5;
    auto rect = whiteRect(*inner, 100, 100, 50, 50);
    // The product is 0.2, and 255 x 0.2 is 51. The wider tolerance allows for rounding at more
    // than one step.
    rect->fillColor = Color(1, 1, 1, 0.8f);
    // 0.5 x 0.5 x 0.8 of white over black.
    expectColour(f.render().at(100, 100), 51, 51, 51, 3);
}

TEST(SdlRender, AnchorsScaleAndRotationCompose) {
    Fixture f;
    auto group = Group::create(&f.p().stage());
    group->x = 300;
    group->y = 200;
    group->xScale = group->yScale = 2;
    // A 50 x 5 bar, anchored at its left end, turned to point down: at scale 2 it covers
    // (300, 200) to (310, 300) in content units.
    auto bar = whiteRect(*group, 0, 0, 50, 5);
    // The anchor is the point placed at the position and also the pivot of the turn. With the
    // default centre anchor the bar would reach only from 150 to 250 down, so the sample at 290
    // would be black and the one at 190 white.
    bar->anchorX = 0;
    bar->rotation = 90;
    auto frame = f.render();
    expectColour(frame.at(300, 290), 255, 255, 255);
    expectColour(frame.at(300, 210), 255, 255, 255);
    expectColour(frame.at(300, 190), 0, 0, 0);  // behind the anchor
    expectColour(frame.at(340, 200), 0, 0, 0);  // where it lay before it turned
}

TEST(SdlRender, ContainerClipsItsChildren) {
    Fixture f;
    // The box covers 250 to 350 across and 170 to 230 down. Its children are placed from its
    // centre, so the child at (0, 0) would cover 100 to 500 across and all 400 units down if it
    // were not clipped. Both black samples lie in that cut-off part.
    auto box = Container::create(&f.p().stage(), 300, 200, 100, 60);
    whiteRect(*box, 0, 0, 400, 400);
    auto frame = f.render();
    expectColour(frame.at(300, 200), 255, 255, 255);
    expectColour(frame.at(345, 225), 255, 255, 255);
    expectColour(frame.at(360, 200), 0, 0, 0);  // beyond the box's right edge (350)
    expectColour(frame.at(300, 240), 0, 0, 0);  // below its bottom edge (230)
}

TEST(SdlRender, ShapesFillAndStroke) {
    Fixture f;
    // The sample at (100, 135) is 35 units from the centre and so inside. The one at (130, 130) is
    // about 42.4 away, just past the radius of 40.
    auto circle = Circle::create(&f.p().stage(), 100, 100, 40);
    circle->fillColor = Color(1, 0, 0);
    // The outline runs 250 to 350 across and 70 to 130 down. Its top left corner is rounded about
    // (270, 90), and (252, 72) is about 25.5 from there, beyond the radius of 20 plus the stroke.
    auto rounded = RoundedRectangle::create(&f.p().stage(), 300, 100, 100, 60, 20);
    rounded->hasFill = false;
    rounded->strokeWidth = 4;
    rounded->strokeColor = Color(0, 1, 0);
    auto line = Line::create(&f.p().stage(), {{400, 300}, {600, 300}});
    // The stroke is centred on the line, so it covers 297 to 303 down and leaves 306 black.
    line->strokeWidth = 6;
    line->strokeColor = Color(0, 0, 1);
    auto frame = f.render();
    expectColour(frame.at(100, 100), 255, 0, 0);
    expectColour(frame.at(100, 135), 255, 0, 0);
    expectColour(frame.at(130, 130), 0, 0, 0);   // outside the circle, inside its box
    expectColour(frame.at(300, 70), 0, 255, 0);  // the stroke on the top edge
    expectColour(frame.at(300, 100), 0, 0, 0);   // no fill
    expectColour(frame.at(252, 72), 0, 0, 0);    // the rounded corner is cut
    expectColour(frame.at(500, 300), 0, 0, 255);
    expectColour(frame.at(500, 306), 0, 0, 0);
}

// A filled circle's rim is antialiased: the pixels its edge crosses are partly covered, so a
// small disc (the result screen's badges) shows no stair steps.
TEST(SdlRender, CircleRimIsAntialiased) {
    Fixture f;
    auto circle = Circle::create(&f.p().stage(), 100, 100, 40);
    circle->fillColor = Color(1, 0, 0);
    auto frame = f.render();
    const double cx = 100 * sdl_test::kScale, cy = 100 * sdl_test::kScale;
    // In pixels the radius is 72, and the samples below are taken on the surface directly, because
    // a partly covered pixel has to be hit by its own coordinates.
    const double r = 40 * sdl_test::kScale;
    int partly = 0;
    constexpr int kSamples = 16;
    for (int k = 0; k < kSamples; ++k) {
        // The shift of 0.3 keeps every sample off the horizontal and vertical axes. The first one
        // lies at 6.75 degrees, the next 22.5 degrees further.
        const double t = 2 * 3.14159265358979 * (k + 0.3) / kSamples;
        const int x = static_cast<int>(cx + r * std::cos(t)),
                  y = static_cast<int>(cy + r * std::sin(t));
        const int red = sdl_test::pixelAt(frame.surface, x, y).r;
        // Red on black gives about 0 outside and 255 inside, so a value well between the two is a
        // pixel the edge crosses.
        if (red > 8 && red < 247) ++partly;
    }
    // Only half the samples need to qualify, because cutting off the fraction can land on a
    // neighbouring pixel that is fully covered or fully empty.
    EXPECT_GE(partly, kSamples / 2) << "rim pixels partly covered";
    expectColour(frame.at(100, 100), 255, 0, 0);
}

TEST(SdlRender, SpriteShowsItsCurrentFrame) {
    Fixture f;
    f.writeSheet("Images/sheet.png", 10, 10, {kRed, kGreen});
    // The sheet is described as two frames of 10 x 10.
    auto sheet = ImageSheet::create(f.p(), "Images/sheet.png", {10, 10, 2});
    ASSERT_TRUE(sheet);
    auto sprite = Sprite::create(f.p(), sheet, {}, &f.p().stage());
    ASSERT_TRUE(sprite);
    sprite->x = 100;
    sprite->y = 100;
    expectColour(f.render().at(100, 100), 255, 0, 0);
    // Frames count from 1. A new sprite shows frame 1, the red one, so 2 is the green one.
    sprite->setFrame(2);
    expectColour(f.render().at(100, 100), 0, 255, 0);
}

TEST(SdlRender, ScrollViewShowsItsContentAtTheOffsetAndClipsIt) {
    Fixture f;
    ScrollViewOptions options;
    options.x = 300;
    options.y = 200;
    options.width = 200;
    options.height = 100;
    // Without a background or scroll bar, every place the content leaves empty stays black and can
    // be told apart from a band.
    options.hideBackground = true;
    options.hideScrollBar = true;
    // The viewport covers 200 to 400 across, so content x 0 lies at 200. The red band then shows
    // at 200 to 250, and the green one would lie at 450 to 500.
    auto view = ScrollView::create(f.p(), options, &f.p().stage());
    // A red band at content x 0..50 and a green one at 250..300, beyond the viewport's 200.
    auto red = Rectangle::create(nullptr, 25, 50, 50, 100);
    red->fillColor = Color(1, 0, 0);
    view->insert(red);
    auto green = Rectangle::create(nullptr, 275, 50, 50, 100);
    green->fillColor = Color(0, 1, 0);
    view->insert(green);
    auto before = f.render();
    expectColour(before.at(225, 200), 255, 0, 0);  // the viewport's left edge is at 200
    expectColour(before.at(395, 200), 0, 0, 0);
    expectColour(before.at(480, 200), 0, 0, 0);  // green lies outside: clipped
    // The shift of -100 puts the green band at 350 to 400, just inside the right edge, and the red
    // one at 100 to 150, wholly outside the left edge.
    view->scrollToPosition(-100, 0);             // as far as 300 units of content go in 200
    auto after = f.render();
    expectColour(after.at(375, 200), 0, 255, 0);
    expectColour(after.at(225, 200), 0, 0, 0);
    expectColour(after.at(140, 200), 0, 0, 0);  // red, moved out to the left: clipped
}

TEST(SdlRender, TextDrawsInsideItsBoxOnly) {
    Fixture f;
    TextOptions options;
    options.text = "HHHH";
    options.fontSize = 40;
    auto text = Text::create(f.p(), options, &f.p().stage());
    ASSERT_TRUE(text->hasFont());
    text->x = 300;
    text->y = 200;
    text->setFillColor(Color(1, 1, 0));
    auto frame = f.render();
    Rect box = text->contentBounds();
    int lit = 0;
    // Walks along the middle of the text in half units and counts the clearly yellow samples. Gaps
    // between the letters stay black, so the test asks for more than ten hits, not for a solid
    // row.
    for (double x = box.xMin; x < box.xMax; x += 0.5) {
        Rgba p = frame.at(x, 200);
        if (p.r > 200 && p.g > 200 && p.b < 50) ++lit;
    }
    EXPECT_GT(lit, 10);
    expectColour(frame.at(box.xMax + 10, 200), 0, 0, 0);
    expectColour(frame.at(box.xMin - 10, 200), 0, 0, 0);
}

TEST(SdlRender, ContentFillsTheScreenAtAnyResolution) {
    Fixture f;
    auto rect = whiteRect(f.p().stage(), 700, 390, 20, 20);  // reaching the bottom right corner
    auto normal = f.render();
    // Both sides double, so the scale becomes 3.6. The rectangle still begins at 690 units, which
    // leaves 685 black.
    auto doubled = f.render(2 * sdl_test::kWidth, 2 * sdl_test::kHeight);
    expectColour(normal.at(705, 395), 255, 255, 255);
    expectColour(doubled.at(705, 395, 2 * sdl_test::kScale), 255, 255, 255);
    expectColour(doubled.at(685, 395, 2 * sdl_test::kScale), 0, 0, 0);
}

TEST(SdlRender, ViewportKeepsTheContentAspectAndCentresIt) {
    ContentArea content{711.1111111111111, 400};
    auto same = sdl::Viewport::fit(content, 1280, 720);
    EXPECT_DOUBLE_EQ(same.scale, 1.8);
    EXPECT_NEAR(same.x, 0, 1e-9);
    EXPECT_NEAR(same.y, 0, 1e-9);
    // The smaller ratio wins: 1280 / 711.11 is 1.8 and 1000 / 400 is 2.5. The content is then 720
    // pixels tall, and the 280 left over are split into 140 above and 140 below.
    auto taller = sdl::Viewport::fit(content, 1280, 1000);
    EXPECT_DOUBLE_EQ(taller.scale, 1.8);
    EXPECT_NEAR(taller.y, 140, 1e-9);
    // Here the height limits the scale to 1.8. The content is 1280 wide, so 720 pixels are left
    // over, 360 on each side.
    auto wider = sdl::Viewport::fit(content, 2000, 720);
    EXPECT_NEAR(wider.x, 360, 1e-9);
}

TEST(SdlRender, ScreenshotIsAPngOfTheFrame) {
    Fixture f;
    f.writeImage("Images/red.png", 40, 40, kRed);
    auto image = Image::create(f.p(), "Images/red.png", &f.p().stage());
    image->x = 100;
    image->y = 100;
    // The test does not make the shots folder itself before asking for a file in it.
    auto file = f.data.path() / "shots" / "frame.png";
    std::string error;
    ASSERT_TRUE(sdl::writeScreenshot(f.p(), file, error)) << error;
    SDL_Surface* png = IMG_Load(file.string().c_str());
    ASSERT_TRUE(png);
    EXPECT_EQ(png->w, sdl_test::kWidth);
    EXPECT_EQ(png->h, sdl_test::kHeight);
    // Pixel (180, 180) is content (100, 100), the centre of the picture.
    expectColour(sdl_test::pixelAt(png, 180, 180), 255, 0, 0);
    SDL_FreeSurface(png);
    // An ordinary file stands where a folder would be needed, so the write must fail, and the
    // message must name the path.
    auto blocker = f.data.path() / "blocker";
    ASSERT_TRUE(plat::Files::writeAtomically(blocker, "not a folder").ok);
    EXPECT_FALSE(sdl::writeScreenshot(f.p(), blocker / "a.png", error));
    EXPECT_NE(error.find("blocker"), std::string::npos) << error;
}

TEST(SdlRender, AlertCardLiesAboveEverythingAndDimsTheScreen) {
    Fixture f;
    whiteRect(f.p().stage(), 355, 200, 711, 400);
    f.p().get<Alerts>().show("Leave?", "The run will be lost.", {"Yes", "No"});
    auto frame = f.render();
    // The layout gives the card's place in content units, so the samples follow the card if its
    // size changes.
    const auto* layout = f.p().get<sdl::AlertCards>().current();
    ASSERT_TRUE(layout);
    Rect card = layout->card;
    EXPECT_NEAR((card.xMin + card.xMax) / 2, 711.1 / 2, 0.5);
    expectColour(frame.at(card.xMin + 4, (card.yMin + card.yMax) / 2), 245, 245, 247, 3);
    // White keeps 55 % of its light, and 255 x 0.55 is about 140.
    expectColour(frame.at(10, 10), 140, 140, 140, 3);  // white dimmed by 45 % black
    ASSERT_EQ(layout->buttons.size(), 2u);
    // The buttons run from left to right in the order they were passed to show().
    EXPECT_LT(layout->buttons[0].xMax, layout->buttons[1].xMax);
}

TEST(SdlRender, WebViewShowsAPanelUntilItIsRemoved) {
    Fixture f;
    auto view = f.p().get<WebViews>().create(300, 200, 200, 120);
    view->request("https://example.org/video");
    auto shown = f.render();
    // The view covers 200 to 400 across and 140 to 260 down, so this sample lies 10 units in from
    // the left and 5 up from the bottom.
    expectColour(shown.at(210, 255), 31, 33, 38, 3);  // the panel's fill, bottom left
    view->removeSelf();
    expectColour(f.render().at(210, 255), 0, 0, 0);
}

TEST(SdlBrowser, OnlyWebAddressesAreOpened) {
    std::vector<std::string> opened;
    // The callback takes the place of a real browser and records each address the presenter lets
    // through.
    sdl::BrowserPresenter presenter([&](const std::string& a) { opened.push_back(a); });
    struct Case {
        const char* address;
        bool opens;
    };
    const Case cases[] = {{"https://example.org/a", true},
                          {"HTTP://example.org", true},
                          {"file:///etc/passwd", false},
                          {"javascript:alert(1)", false},
                          {"--help", false},
                          {"https://", false},
                          {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(sdl::BrowserPresenter::openable(c.address), c.opens) << c.address;
    Fixture f;
    auto view = f.p().get<WebViews>().create(300, 200, 200, 120);
    presenter.load(*view, "https://example.org/a");
    // load() applies the same rule as openable(), so this address must never reach the callback.
    presenter.load(*view, "file:///etc/passwd");
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/a"});
}

TEST(SdlRender, TheShotScriptCommandWritesTheFrame) {
    Fixture f;
    // The command has to be registered before it can be found by name.
    sdl::addShotCommand(f.p());
    const auto* shot = f.p().get<ScriptCommands>().find("shot");
    ASSERT_TRUE(shot);
    auto file = f.data.path() / "scene.png";
    // No value means success. Called without a file name, the command returns a value instead,
    // which reports the failure.
    EXPECT_EQ((*shot)({file.string()}), std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_TRUE((*shot)({}).has_value());
}

TEST(SdlRender, SoftEdgedPicturesBlendWithWhatLiesBelow) {
    Fixture f;
    f.writeImage("Images/half.png", 40, 40, {255, 0, 0, 128});
    whiteRect(f.p().stage(), 100, 100, 100, 100);
    auto image = Image::create(f.p(), "Images/half.png", &f.p().stage());
    image->x = 100;
    image->y = 100;
    // An alpha of 128 is about one half: red stays at 255, while green and blue keep half of the
    // white, 127.
    expectColour(f.render().at(100, 100), 255, 127, 127, 3);
    image->alpha = 0.5;  // a quarter of red over white
    expectColour(f.render().at(100, 100), 255, 191, 191, 3);
    // Green times red is black, so the picture now only darkens. A quarter of black over white
    // leaves 255 x 0.75, about 191, in every channel.
    image->tint = Color(0, 1, 0);  // tinted: drawn by SDL, blended the same
    expectColour(f.render().at(100, 100), 191, 191, 191, 3);
}

TEST(SdlRender, WhatAFullScreenPictureHidesIsGoneAndWhatLiesAboveItStays) {
    Fixture f;
    f.writeImage("Images/white.png", 8, 8, {255, 255, 255, 255});
    Group& stage = f.p().stage();
    auto red = whiteRect(stage, 50, 50, 40, 40);
    red->fillColor = Color(1, 0, 0);
    // In a container that shows only its left part, the picture covers nothing beyond it.
    auto box = Container::create(&stage, 300, 200, 200, 400);
    // Unclipped, the picture would span about -55 to 655 across and hide the red square. The box
    // shows only 200 to 400 of it, so what counts as hidden must be judged by the clipped area.
    auto clipped = Image::create(f.p(), "Images/white.png", 711.2, 400, box.get());
    auto frame = f.render();
    expectColour(frame.at(50, 50), 255, 0, 0);
    expectColour(frame.at(300, 200), 255, 255, 255);

    box->removeSelf();
    // At 711.2 units it is slightly wider than the content, so no strip is left at the edge. It
    // comes after the red square and before the green one, and later children lie on top.
    auto cover = Image::create(f.p(), "Images/white.png", 711.2, 400, &stage);
    cover->x = 355.6;
    cover->y = 200;
    auto green = whiteRect(stage, 100, 300, 40, 40);
    green->fillColor = Color(0, 1, 0);
    auto covered = f.render();
    expectColour(covered.at(50, 50), 255, 255, 255);
    expectColour(covered.at(100, 300), 0, 255, 0);
    // Half white over red leaves red at 255 and lifts the others to 127. The red square must
    // therefore be drawn again, although it was skipped a frame earlier.
    cover->alpha = 0.5;  // no longer hides what lies below
    expectColour(f.render().at(50, 50), 255, 127, 127, 3);
}

TEST(SdlRender, StatusBarAndBusyIndicatorShowWhileTheAppShowsThem) {
    Fixture f;
    whiteRect(f.p().stage(), 355, 200, 711, 400);
    auto& bar = f.p().get<StatusBar>();
    auto& busy = f.p().get<BusyIndicator>();
    // Each call renders a new frame, so the checks below see the state set just before them.
    auto top = [&] { return f.render().at(20, StatusBar::kHeight / 2); };
    auto centre = [&] { return f.render().at(711.1 / 2, 200); };
    // The bar is showing from the start. 255 x 0.15 is about 38.
    expectColour(top(), 38, 38, 38, 3);  // white under 85 % black
    bar.setHidden(true);
    expectColour(top(), 255, 255, 255);
    expectColour(centre(), 255, 255, 255);
    busy.show();
    EXPECT_LT(centre().r, 200);  // the indicator's dark square
    busy.hide();
    expectColour(centre(), 255, 255, 255);
}

// Every backend is handed the same list: the window's renderer draws exactly what the
// headless backend builds for the same frame, down to the last point and version.
TEST(SdlRender, TheWindowDrawsTheFrameListTheHeadlessBackendBuilds) {
    Fixture f;
    f.writeImage("Images/soft.png", 40, 20, {255, 0, 0, 200});
    f.writeSheet("Images/sheet.png", 10, 10, {kRed, kGreen});
    Platform& p = f.p();
    Group& stage = p.stage();
    Circle::create(&stage, 30, 30, 10);  // hidden by the full-screen rectangle that follows
    whiteRect(stage, 355.6, 200, 711.2, 400);
    auto group = Group::create(&stage);
    group->alpha = 0.8;
    group->rotation = 5;
    // The pointer returned here is dropped after the statement. The object lives on because its
    // parent holds it.
    Image::create(p, "Images/soft.png", 80, 30, group.get())->x = 200;
    auto sheet = ImageSheet::create(p, "Images/sheet.png", {10, 10, 2});
    Sprite::create(p, sheet, {}, group.get())->setFrame(2);
    RoundedRectangle::create(group.get(), 300, 100, 60, 30, 8)->strokeWidth = 2;
    auto box = Container::create(&stage, 500, 200, 100, 100);
    Line::create(box.get(), {{0, 0}, {100, 20}, {150, 90}})->strokeWidth = 3;
    ScrollViewOptions options;
    options.x = 150;
    options.y = 300;
    options.width = 120;
    options.height = 60;
    auto view = ScrollView::create(p, options, &stage);
    Rectangle::create(view.get(), 60, 100, 100, 200)->fillColor = Color(0, 0, 1);
    TextOptions words;
    words.text = "Push hard and fast";
    Text::create(p, words, &stage)->y = 50;
    // What a snapshot shows goes into its own group, not onto the snapshot itself.
    auto glow = Snapshot::create(p, 100, 40, &stage);
    Text::create(p, words, &glow->group());

    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, sdl_test::kWidth, sdl_test::kHeight,
                                                          32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* software = SDL_CreateSoftwareRenderer(surface);
    {
        // The inner scope ends the renderer's life before the SDL renderer and the surface it
        // draws on are freed below. Both list references are used only inside it.
        sdl::Renderer renderer(software, p, surface);
        renderer.drawFrame(sdl::Viewport::fit(p.content(), sdl_test::kWidth, sdl_test::kHeight));
        const DrawList& window = renderer.frameList();
        // The fixture's platform runs on the headless backend. The cast is unchecked, so it relies
        // on that. Both lists must be built for the same pixel size, or they would differ.
        const DrawList& headless = static_cast<HeadlessBackend&>(p.backend())
                                       .frameList(p, sdl_test::kWidth, sdl_test::kHeight);
        // The descriptions are compared first because they show in words where two lists differ.
        // The later checks cover the full contents and the hash.
        EXPECT_EQ(window.describe(), headless.describe());
        EXPECT_TRUE(window == headless);
        EXPECT_EQ(window.hash(), headless.hash());
        // The count guards against both lists being wrong in the same way, for example by both
        // keeping the hidden circle. It has to be updated whenever the scene above changes.
        EXPECT_EQ(window.size(), 17u) << window.describe();
    }
    SDL_DestroyRenderer(software);
    SDL_FreeSurface(surface);
}
