/*
 * Checks the object that makes glowing texts, pauses and resumes the background music, deep-copies
 * tables and dumps them for debugging, with each test working on a freshly built app. The text
 * tests run under two devices, because the glow is a live snapshot on the default one and a
 * numbered image file in one of two alternating temporary folders on Android. Dumps and log output
 * land in the test platform's captured lines, which is why tests that read them clear them right
 * before the call. The last test builds its own apps, as it needs different settings for each
 * case.
 */
#include "app/ui/GlobalFunction.hpp"

#include <gtest/gtest.h>

#include "UiFixture.hpp"
#include "app/core/GlobalData.hpp"
#include "platform/display/DisplayObjects.hpp"
#include "platform/media/Audio.hpp"

namespace {

using cpr::NewTextOptions;
using plat::Value;

struct GlobalFunctionTest : UiFixture, ::testing::Test {};

plat::Color fill(const cpr::GlowText& t) {
    return t.sharp()->fillColor();
}
// Reads the colour of the text inside the blurred snapshot. The casts are unchecked, so this only
// works where the glow is a Snapshot; under AndroidGlow it is an Image.
plat::Color glowFill(const cpr::GlowText& t) {
    auto& snapshot = static_cast<plat::Snapshot&>(*t.glow());
    return static_cast<plat::Text&>(*snapshot.group().childAt(0)).fillColor();
}

TEST_F(GlobalFunctionTest, GlowBehindWhiteSharpText) {
    NewTextOptions o;
    o.text = "Start";
    o.x = 100;
    o.y = 50;
    o.fontSize = 20;
    auto t = gf->newText(o);
    // Asserted rather than expected, so that a wrong count ends the test before the children are
    // indexed.
    ASSERT_EQ(t->numChildren(), 2u);
    // Child 0 is the glow and child 1 the sharp text; this order is what puts the glow behind.
    EXPECT_EQ(t->childAt(0), t->glow());
    EXPECT_EQ(t->childAt(1), t->sharp());
    EXPECT_EQ(t->glow()->kind(), plat::DisplayKind::Snapshot);
    EXPECT_EQ(t->parent(), nullptr);
    EXPECT_DOUBLE_EQ(t->x, 100);
    EXPECT_DOUBLE_EQ(t->y, 50);
    EXPECT_EQ(fill(*t), plat::Color(1, 1, 1));
    // The 0.9 belongs to the display object; the fill colour checked above keeps its own full
    // opacity.
    EXPECT_DOUBLE_EQ(t->sharp()->alpha, 0.9);
    EXPECT_EQ(glowFill(*t), plat::Color(0, 0.5f, 1));
    auto& snapshot = static_cast<plat::Snapshot&>(*t->glow());
    EXPECT_DOUBLE_EQ(snapshot.width(), t->sharp()->width());
    EXPECT_DOUBLE_EQ(snapshot.height(), t->sharp()->height());
    EXPECT_EQ(snapshot.blur().size, 16);
    EXPECT_DOUBLE_EQ(snapshot.blur().sigma, 500);
    EXPECT_DOUBLE_EQ(t->width(), t->sharp()->width());
    EXPECT_EQ(t->sharp()->shows(), "Start");
    EXPECT_EQ(t->shows(), "");
}

TEST_F(GlobalFunctionTest, GreyGlowColourOfOneIsWhite) {
    NewTextOptions o;
    o.text = "x";
    // A single component is used for red, green and blue alike, so {1} gives (1, 1, 1).
    o.glowColor = {1};
    EXPECT_EQ(glowFill(*gf->newText(o)), plat::Color(1, 1, 1));
}

TEST_F(GlobalFunctionTest, UnsetFieldsKeepTheirDefaults) {
    auto bare = gf->newText(NewTextOptions{});
    EXPECT_EQ(bare->sharp()->text(), "");
    EXPECT_DOUBLE_EQ(bare->x, 0);
    EXPECT_DOUBLE_EQ(bare->y, 0);
    EXPECT_DOUBLE_EQ(bare->sharp()->options().fontSize, 14);
    EXPECT_EQ(bare->parent(), nullptr);

    // Text, place, font and size given: no wrap width and no box height come with them.
    auto given = gf->newText(
        {.text = "Push", .x = 10, .y = 20, .fontSize = 18, .font = plat::Font::systemBold()});
    EXPECT_EQ(given->sharp()->text(), "Push");
    EXPECT_DOUBLE_EQ(given->x, 10);
    EXPECT_DOUBLE_EQ(given->y, 20);
    EXPECT_DOUBLE_EQ(given->sharp()->options().fontSize, 18);
    EXPECT_EQ(given->sharp()->options().font, plat::Font::systemBold());
    EXPECT_EQ(given->sharp()->options().width, 0.0);
    EXPECT_EQ(given->sharp()->options().height, 0.0);
}

TEST_F(GlobalFunctionTest, NumberTextShowsInDecimal) {
    NewTextOptions o;
    // The text option takes numbers as well as strings; a whole number shows without a decimal
    // point.
    o.text = 60;
    EXPECT_EQ(gf->newText(o)->sharp()->text(), "60");
    o.text = 12.5;
    EXPECT_EQ(gf->newText(o)->sharp()->text(), "12.5");
}

TEST_F(GlobalFunctionTest, SetFillColorTouchesTheSharpTextOnly) {
    NewTextOptions o;
    o.text = "Restart";
    auto t = gf->newText(o);
    // Moved off 0.9 first, so the check below proves that setFillColor puts the alpha back.
    t->sharp()->alpha = 0.3;
    t->setFillColor(std::vector<double>{0, 0, 0});
    EXPECT_EQ(fill(*t), plat::Color(0, 0, 0));
    EXPECT_DOUBLE_EQ(t->sharp()->alpha, 0.9);
    EXPECT_EQ(glowFill(*t), plat::Color(0, 0.5f, 1));
    t->setFillColor(std::vector<double>{0.5});
    EXPECT_EQ(fill(*t), plat::Color(0.5f, 0.5f, 0.5f));
    // A fourth component becomes the opacity of the fill colour, separate from the object's alpha.
    t->setFillColor(std::vector<double>{1, 0, 0, 0.5});
    EXPECT_EQ(fill(*t), plat::Color(1, 0, 0, 0.5f));
}

TEST_F(GlobalFunctionTest, GlowFoldersAreMadeAtLoadAndStayEmptyOffAndroid) {
    auto& files = p->files();
    // Asked before any text is made, so the folders must come from loading the app and not from
    // newText.
    EXPECT_TRUE(files.exists("glowText1", plat::Directory::Temporary));
    EXPECT_TRUE(files.exists("glowText2", plat::Directory::Temporary));
    NewTextOptions o;
    o.text = "Guide";
    gf->newText(o);
    EXPECT_TRUE(files.list(plat::Directory::Temporary, "glowText1").empty());
}

struct AndroidGlow : UiFixture, ::testing::Test {
    // Static because it runs to supply the base class's constructor argument, before the fixture
    // exists.
    static plat::DeviceInfo android() {
        plat::DeviceInfo d;
        d.platform = "Android";
        d.contentScale = 2.0;
        return d;
    }
    AndroidGlow() : UiFixture(android()) {}
    std::vector<std::string> folder(int n) {
        return p->files().list(plat::Directory::Temporary, "glowText" + std::to_string(n));
    }
};

TEST_F(AndroidGlow, EachTextWritesTheNextNumberedImage) {
    ASSERT_TRUE(gf->isAndroid());
    NewTextOptions o;
    o.text = "Quest";
    o.fontSize = 20;
    auto first = gf->newText(o);
    // The returned text is dropped at once, yet its image file is still expected in the folder
    // below.
    gf->newText(o);
    EXPECT_EQ(folder(1), (std::vector<std::string>{"glowText1.png", "glowText2.png"}));
    ASSERT_EQ(first->glow()->kind(), plat::DisplayKind::Image);
    auto& image = static_cast<plat::Image&>(*first->glow());
    // Two device pixels a unit: the image holds twice the text's size and shows at half.
    EXPECT_NEAR(image.sourceSize().width, 2 * first->sharp()->width(), 1.0);
    // One over the content scale of 2. The width tolerances match it: one pixel in the source is
    // half a unit on screen.
    EXPECT_DOUBLE_EQ(image.xScale, 0.5);
    EXPECT_NEAR(image.contentBounds().width(), first->sharp()->width(), 0.5);
}

TEST_F(AndroidGlow, SwapSendsNewImagesToTheOtherFolderAfterEmptyingIt) {
    // Folder 1 is in use at the start, so the leftover file and the subfolder go into folder 2,
    // the one the first swap empties. Files are removed there, subfolders are kept.
    p->files().write("glowText2/glowText99.png", plat::Directory::Temporary, "old");
    p->files().makeDirectory("glowText2/keep", plat::Directory::Temporary);
    NewTextOptions o;
    o.text = "Menu";
    gf->newText(o);
    gf->swapGlowTextDirAndClearOldText();
    EXPECT_EQ(gf->currentGlowFolder(), 2);
    EXPECT_FALSE(p->files().exists("glowText2/glowText99.png", plat::Directory::Temporary));
    EXPECT_TRUE(p->files().exists("glowText2/keep", plat::Directory::Temporary));
    gf->newText(o);
    // The numbering runs on across a swap: the first text took 1 in folder 1, so this one is 2 in
    // folder 2.
    EXPECT_TRUE(p->files().exists("glowText2/glowText2.png", plat::Directory::Temporary));
    EXPECT_TRUE(p->files().exists("glowText1/glowText1.png", plat::Directory::Temporary));
    // Back to folder 1, which is emptied only now. Images written before a swap therefore last
    // until the swap after it.
    gf->swapGlowTextDirAndClearOldText();
    EXPECT_FALSE(p->files().exists("glowText1/glowText1.png", plat::Directory::Temporary));
    EXPECT_TRUE(p->files().exists("glowText2/glowText2.png", plat::Directory::Temporary));
}

TEST_F(GlobalFunctionTest, PausedMusicContinuesWhereItStopped) {
    auto& audio = p->get<plat::Audio>();
    constexpr int bg = cpr::GlobalData::BG_SOUND_CHANNEL;
    gf->playBgMusic();  // nothing paused: nothing happens
    EXPECT_FALSE(audio.isActive(bg));
    plat::PlayOptions loop;
    loop.channel = bg;
    loop.loops = -1;
    audio.play(audio.loadStream("Sounds/QEL_BG.mp3"), loop);
    // Moves playback away from the start, so that music restarted from zero would fail the
    // position check at the end.
    p->advance(1500);
    gf->playBgMusic();  // playing: unchanged
    EXPECT_TRUE(audio.isPlaying(bg));
    gf->stopBgMusic();
    EXPECT_TRUE(audio.isPaused(bg));
    double at = audio.position(bg);
    p->advance(10000);
    gf->stopBgMusic();  // already paused: unchanged
    gf->playBgMusic();
    EXPECT_TRUE(audio.isPlaying(bg));
    EXPECT_DOUBLE_EQ(audio.position(bg), at);
}

TEST_F(GlobalFunctionTest, DeepCopyLeavesTheSharedTransitionAlone) {
    auto& data = app->require<cpr::GlobalData>();
    // The Value wraps the app's own transition table, so a shallow result would let the set below
    // leak into it.
    Value copy = gf->deepCopyTable(Value(data.SLIDE_LEFT));
    copy.asTable()->set("params", Value(plat::Table::object({{"score", 13}})));
    EXPECT_FALSE(data.SLIDE_LEFT->has("params"));
    EXPECT_EQ(copy["effect"].asString(), "slideLeft");
    // A value that is not a table comes back equal to what went in.
    EXPECT_EQ(gf->deepCopyTable(Value(5)), Value(5));
}

TEST_F(GlobalFunctionTest, DeepCopyCopiesNestedTablesApart) {
    auto shared = plat::Table::array({1, 2});
    auto outer = plat::Table::object({{"a", Value(shared)}, {"b", Value(shared)}});
    Value copy = gf->deepCopyTable(Value(outer));
    // Tables compare by identity here: the copy holds the same numbers and still differs from the
    // original.
    EXPECT_NE(copy["a"], Value(shared));
    // One table reached by two keys becomes two separate copies; the sharing is not preserved.
    EXPECT_NE(copy["a"], copy["b"]);
    EXPECT_EQ(copy["a"].asTable()->length(), 2u);
}

TEST_F(GlobalFunctionTest, PrintRDumpsNestedTablesAndStopsAtRepeats) {
    auto inner = plat::Table::object({{"n", 3}});
    auto t = plat::Table::object({{"name", "beat"}, {"sub", Value(inner)}});
    // The table now holds itself, which gives the dump a repeat to stop at.
    t->set("self", Value(t));
    p.lines.clear();
    gf->print_r(Value(t));
    // This one string is expected for the inner table too, although only the repeated table is
    // printed with a star. Repeats must thus be recognised by the table itself and not by its
    // text.
    std::string id = Value(t).toString();
    // Nested lines are indented by 2, plus the key's length, plus 8 for entries or 6 for the
    // closing brace: under "sub" that is 13 and 11, under "self" 14 and 12.
    auto pad = [](std::size_t n) { return std::string(n, ' '); };
    EXPECT_EQ(p.lines, (std::vector<std::string>{
                           id + " {",
                           "  [name] => \"beat\"",
                           "  [sub] => " + id + " {",
                           pad(2 + 3 + 8) + "[n] => 3",
                           pad(2 + 3 + 6) + "}",
                           "  [self] => " + id + " {",
                           pad(2 + 4 + 8) + "*" + id,
                           pad(2 + 4 + 6) + "}",
                           "}",
                           "",
                       }));
    t->remove("self");  // lets the table go
    p.lines.clear();
    gf->print_r(Value(7));
    // A plain value is indented by two spaces and, like a table, followed by an empty line.
    EXPECT_EQ(p.lines, (std::vector<std::string>{"  7", ""}));
}

}  // namespace

TEST(GlobalFunctionDebug, PrintRFollowsTheRequestHandlersDebugSwitch) {
    struct Case {
        const char* name;
        plat::Value networkDebug;  // NETWORK_DEBUG_STATUS; nil: unset
        // Whether print_r should write. The global switch is set to the opposite, so a print_r
        // that followed it would fail in each case.
        bool dumps;
    };
    // Only a boolean false silences the dumps; an unset switch or the string "no" leaves them on.
    for (const Case& c : {Case{"off", Value(false), false}, Case{"on", Value(true), true},
                          Case{"unset", Value(), true}, Case{"not a boolean", Value("no"), true}}) {
        SCOPED_TRACE(c.name);
        testing_support::TestPlatform p;
        auto settings = plat::Table::make();
        // Nil leaves the key out of the settings altogether, which makes the "unset" case.
        if (!c.networkDebug.isNil()) settings->set("NETWORK_DEBUG_STATUS", c.networkDebug);
        // The global switch is the log's, not the dumps'.
        settings->set("GLOBAL_DEBUG_STATUS", !c.dumps);
        cpr::App app(*p, cpr::AppOptions{{}, settings});
        auto& gf = app.require<cpr::GlobalFunction>();
        // Drops whatever building the app wrote, since the check below only asks whether there are
        // lines.
        p.lines.clear();
        gf.print_r(Value(plat::Table::object({{"rate", 112}})));
        EXPECT_EQ(!p.lines.empty(), c.dumps);
    }
}
