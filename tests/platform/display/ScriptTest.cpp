/*
 * Feeds short scripts to the runner and checks its exit status, the lines it logs and the events
 * that reach display objects, key listeners and system events. Each line is split into words, the
 * first word is looked up in a command registry, and the command acts on the platform or returns
 * an error text. An error ends the run with status 1 and a message that names the script line.
 * Tests that call run several times share one platform, so the clock and the stage carry over
 * between the calls.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "TestPlatform.hpp"
#include "platform/display/DisplayObjects.hpp"
#include "platform/display/Input.hpp"
#include "platform/script/Script.hpp"
#include "platform/system/SystemEvents.hpp"

using namespace plat;
using testing_support::TestPlatform;

namespace {

// A stand-alone text object for the tests: shows() returns the text that scripts search for, and
// the fixed size gives it bounds without any font.
struct Label : DisplayObject {
    std::string text;
    explicit Label(std::string t) : DisplayObject(DisplayKind::Text), text(std::move(t)) {
        setSize(50, 20);
    }
    std::string shows() const override { return text; }
};

// Makes a new runner for each call, so the line numbers in messages start at 1 again. Returns the
// status of the run, where 0 means success.
int run(Platform& platform, const std::string& text) {
    std::istringstream in(text);
    return ScriptRunner(platform).run(in);
}

}  // namespace

TEST(ScriptLine, WordsQuotesAndComments) {
    // A # starts a comment only outside quotes; within them it is part of the word, as the next
    // case shows.
    EXPECT_EQ(splitScriptLine("tap \"Images/Common/home.png\" 2  # the second"),
              (std::vector<std::string>{"tap", "Images/Common/home.png", "2"}));
    EXPECT_EQ(splitScriptLine("expect \"Start # now\""),
              (std::vector<std::string>{"expect", "Start # now"}));
    EXPECT_TRUE(splitScriptLine("   # only a comment").empty());
    // In the raw string the backslash and the n are two characters, which the splitter turns into
    // one line break. Likewise an escaped quote becomes part of the word instead of ending it.
    EXPECT_EQ(splitScriptLine(R"(tap "CPR\nMETER" "say \"hi\"")"),
              (std::vector<std::string>{"tap", "CPR\nMETER", "say \"hi\""}));
}

TEST(Script, TapByNameHitsTheNthVisibleObjectShowingIt) {
    TestPlatform p;
    std::vector<double> tappedAt;
    for (double x : {100.0, 300.0, 500.0}) {
        auto image = Image::create(*p, "Images/Common/home.png", 40, 40, &p->stage());
        ASSERT_TRUE(image);
        image->x = x;
        image->y = 200;
        image->onTouch = [&tappedAt](const TouchEvent& e) {
            if (e.phase == TouchPhase::Ended) tappedAt.push_back(e.x);
            return true;
        };
    }
    // With the first image hidden, those at 300 and 500 count as numbers 1 and 2, so tapping
    // number 2 hits 500. The tap at 100, 200 then finds nothing, but a tap at a point does not
    // fail for that.
    p->stage().childAt(0)->isVisible = false;  // the first one no longer counts
    EXPECT_EQ(run(*p, "tap \"Images/Common/home.png\" 2\ntap 100 200\n"), 0);
    EXPECT_EQ(tappedAt, (std::vector<double>{500}));
    // Two images remain visible, so there is no third one and the command fails.
    EXPECT_EQ(run(*p, "tap \"Images/Common/home.png\" 3\n"), 1);
    EXPECT_EQ(p.lines.back(),
              "script line 1: tap: no visible object shows \"Images/Common/home.png\"");
}

TEST(Script, ExpectChecksVisibilityOnScreenThroughEveryGroup) {
    struct Case {
        // The image is 64 wide around x: at 700 it spans 668 to 732 and counts as shown, at 780 it
        // spans 748 to 812 and does not. An opacity of 0 in the group hides the image although its
        // own is untouched.
        double groupAlpha, x;
        bool shown;
    } cases[] = {
        {1, 100, true}, {0, 100, false}, {1, -100, false}, {1, 780, false}, {1, 700, true}};
    for (const Case& c : cases) {
        TestPlatform p;
        auto group = Group::create(&p->stage());
        group->alpha = c.groupAlpha;
        auto image = Image::create(*p, "Images/Common/home.png", 64, 64, group.get());
        image->x = c.x;
        image->y = 100;
        EXPECT_EQ(run(*p, "expect \"Images/Common/home.png\""), c.shown ? 0 : 1) << c.x;
        // The two commands must be exact opposites, so each case is run through both.
        EXPECT_EQ(run(*p, "expect-not \"Images/Common/home.png\""), c.shown ? 1 : 0) << c.x;
    }
}

TEST(Script, TreePrintsKindWhatItShowsBoundsOpacityAndVisibility) {
    TestPlatform p;
    auto group = Group::create(&p->stage());
    auto image = Image::create(*p, "Images/Common/home.png", 64, 64, group.get());
    image->x = 640;
    image->y = 40;
    auto rect = Rectangle::create(group.get(), 10, 10, 4, 4);
    rect->alpha = 0.5;
    rect->isVisible = false;
    p.lines.clear();
    EXPECT_EQ(run(*p, "tree"), 0);
    // One line each for the stage, the group, the image and the rectangle, indented by two spaces
    // for each level.
    ASSERT_EQ(p.lines.size(), 4u);
    EXPECT_EQ(p.lines[0].rfind("group x=", 0), 0u);
    EXPECT_EQ(p.lines[2],
              "    image \"Images/Common/home.png\" x=640 y=40 w=64 h=64 alpha=1 visible");
    EXPECT_EQ(p.lines[3], "    rect x=10 y=10 w=4 h=4 alpha=0.5 hidden");

    auto label = std::make_shared<Label>("CPR\nMETER");
    label->x = 100;
    label->y = 100;
    p->stage().insert(label);
    p.lines.clear();
    // The doubled backslash puts \n as two characters into the script. The tree prints the line
    // break in the same form, so each object stays on one line and its text can be copied into a
    // script.
    EXPECT_EQ(run(*p, "tree\nexpect \"CPR\\nMETER\""), 0);
    EXPECT_EQ(p.lines.back(), "  text \"CPR\\nMETER\" x=100 y=100 w=50 h=20 alpha=1 visible");
}

TEST(Script, WaitAdvancesTheClockAndTheRunEndsWithItsStatus) {
    TestPlatform p;
    EXPECT_EQ(run(*p, "# warm up\nwait 1000\n\nwait 500\n"), 0);
    // The clock moves in whole frames, so it may miss 1500 by up to one frame.
    EXPECT_NEAR(p->now(), 1500, EventLoop::kFramePeriod);
    // quit ends the run with status 0 before the unknown command on the next line is reached.
    EXPECT_EQ(run(*p, "quit\nbogus command\n"), 0);
    EXPECT_EQ(run(*p, "wait soon"), 1);
    EXPECT_EQ(run(*p, "wait 10\nfly away"), 1);
    EXPECT_EQ(p.lines.back(), "script line 2: unknown command \"fly\"");
    // The exit is requested 100 ms into the first wait, and its status 3 becomes the result of the
    // run.
    p->loop().performWithDelay(100, [&](const TimerEvent&) { p->requestExit(3); });
    EXPECT_EQ(run(*p, "wait 1000\nwait 1000"), 3);
}

TEST(Script, DragMovesAStepAFrameAndKeysPressAndRelease) {
    TestPlatform p;
    std::vector<TouchPhase> phases;
    auto pad = Rectangle::create(&p->stage(), 200, 200, 400, 400);
    pad->onTouch = [&](const TouchEvent& e) { return phases.push_back(e.phase), true; };
    std::vector<std::string> keys;
    p->get<Input>().addKeyListener([&](const KeyEvent& e) {
        keys.push_back(e.keyName + (e.phase == KeyPhase::Down ? " down" : " up"));
        return true;
    });
    EXPECT_EQ(run(*p,
                  "drag 10 10 100 10 100\nkey back\nkey volumeUp down\n"
                  "touch 5 began 50 50\ntouch 5 cancelled 50 50\n"),
              0);
    // The drag fills entries 0 to 7 and the two touch commands entries 8 and 9, so index 7 is the
    // drag's release.
    ASSERT_EQ(phases.size(), 10u);  // began, 6 moves, ended, began, cancelled
    EXPECT_EQ(phases[7], TouchPhase::Ended);
    EXPECT_EQ(phases[9], TouchPhase::Cancelled);
    EXPECT_EQ(keys, (std::vector<std::string>{"back down", "back up", "volumeUp down"}));
}

TEST(Script, OtherServicesPlugInCommandsAndSuspendReachesTheSystemEvents) {
    TestPlatform p;
    std::vector<std::string> got;
    p->get<ScriptCommands>().add("alert", [&](const std::vector<std::string>& args) {
        got = args;
        // No value means success; a text means failure, and the runner puts the line number and
        // the command's name before it. The arguments do not include the command itself.
        return args.empty() ? std::optional<std::string>("takes a button") : std::nullopt;
    });
    std::vector<SystemEvent> events;
    p->get<SystemEvents>().addListener([&](SystemEvent e) { events.push_back(e); });
    EXPECT_EQ(run(*p, "alert 2\nsuspend\nresume\n"), 0);
    EXPECT_EQ(got, (std::vector<std::string>{"2"}));
    EXPECT_EQ(events, (std::vector<SystemEvent>{SystemEvent::ApplicationSuspend,
                                                SystemEvent::ApplicationResume}));
    EXPECT_EQ(run(*p, "alert"), 1);
    EXPECT_EQ(p.lines.back(), "script line 1: alert: takes a button");
    EXPECT_EQ(run(*p, "shot out.png"), 1);
}

TEST(Script, TheRunnersOwnCommandsLiveInTheRegistryWhileItRuns) {
    TestPlatform p;
    {
        ScriptRunner runner(*p);
        for (const char* name : {"wait", "tap", "drag", "key", "expect", "tree", "quit"})
            EXPECT_NE(p->get<ScriptCommands>().find(name), nullptr) << name;
        // A service may replace a command: the registry is the one place a command is found.
        bool replaced = false;
        p->get<ScriptCommands>().add("tree", [&](const std::vector<std::string>&) {
            replaced = true;
            return std::optional<std::string>();
        });
        // The replacement was added after the runner was made, so execute must look the command up
        // at each call rather than keep its own copy.
        EXPECT_TRUE(runner.execute("tree"));
        EXPECT_TRUE(replaced);
    }
    EXPECT_EQ(p->get<ScriptCommands>().find("wait"), nullptr);
}

TEST(Script, AQuotedWordIsANameEvenWhenItReadsAsANumber) {
    TestPlatform p;
    int taps = 0;
    auto pad = Rectangle::create(&p->stage(), 200, 200, 400, 400);
    pad->onTap = [&](const TapEvent&) { return ++taps, true; };
    EXPECT_EQ(run(*p, "tap 12 3"), 0);
    EXPECT_EQ(taps, 1);
    // Unquoted, 12 and 3 are a point on the pad. With quotes, 12 is a name and 3 asks for the
    // third object showing it, which does not exist.
    EXPECT_EQ(run(*p, "tap \"12\" 3"), 1);
    EXPECT_EQ(p.lines.back(), "script line 1: tap: no visible object shows \"12\"");
}

TEST(Script, DoubletapCountsTwoTaps) {
    TestPlatform p;
    int most = 0;
    auto pad = Rectangle::create(&p->stage(), 200, 200, 400, 400);
    // The first tap reports 1 and the second 2, so the largest count is kept.
    pad->onTap = [&](const TapEvent& e) { return most = std::max(most, e.numTaps), true; };
    EXPECT_EQ(run(*p, "doubletap 50 50"), 0);
    EXPECT_EQ(most, 2);
}

TEST(Trace, TimerLinesNameTheTimerAndItsCount) {
    TestPlatform p;
    p->console().enableTraces("timer");
    TimerId id = p->loop().performWithDelay(
        50, [](const TimerEvent&) {}, 2);
    p->advance(120);
    EXPECT_EQ(p.lines, (std::vector<std::string>{"timer " + std::to_string(id) + " fired 1",
                                                 "timer " + std::to_string(id) + " fired 2"}));
}
