/*
 * Runs short text scripts against the shell and compares the console output and the exit status.
 * The first script goes through a whole change of scene, with the scene trace lines mixed in among
 * the lifecycle lines, so it fixes the order of the two against each other. The second shows that
 * a failed expectation ends the run.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "ShellFixture.hpp"
#include "platform/script/Script.hpp"

using shell_test::Shell;

namespace {

std::vector<std::string> withoutTime(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) {
        auto close = l.find("] ");
        // Cuts a leading time stamp: in "[12.5] scene x" the bracket is found at 5, and the text
        // from 7 on is kept. Lines that do not begin with a bracket pass unchanged.
        out.push_back(l.rfind("[", 0) == 0 && close != std::string::npos ? l.substr(close + 2) : l);
    }
    return out;
}

}  // namespace

TEST(ScriptedRun, TwoScenesNavigateAndTheOutputShowsTheLifecycle) {
    Shell s;
    s.p->console().setTimePrefix(&s.p->loop());
    // Turned on before the first gotoScene, whose trace lines are part of the expected output.
    s.p->console().enableTraces("scene");
    s.scenes.gotoScene("Scene.Alpha");
    std::istringstream script(R"(# the home picture on Alpha goes to Beta
wait 100
expect "Images/Common/home.png"
expect-not "Images/Common/cancelBtn.png"
tap "Images/Common/home.png"
wait 200
tap 100 100          # blocked: the change is still running
wait 300
expect "Images/Common/cancelBtn.png"
expect-not "Images/Common/home.png"
tap 100 100
key back
)");
    EXPECT_EQ(plat::ScriptRunner(*s.p).run(script), 0);
    // The script's first tap at 100 100 comes 200 ms into the 400 ms slide and adds nothing. The
    // second follows 300 ms later, when Beta has entered, and counts twice, once for each phase.
    EXPECT_EQ(s.counters.touches["Beta"], 2);  // the last tap's began and ended only
    std::vector<std::string> lines = withoutTime(s.p.lines);
    std::vector<std::string> frame;
    for (const auto& l : lines) {
        // Keeps the lifecycle lines (by their ending), the scene traces and the back key's line
        // (by their beginning), so other console output does not disturb the comparison.
        if (l.ends_with(" Scene") || l.rfind("scene ", 0) == 0 || l.rfind("Back", 0) == 0) {
            frame.push_back(l);
        }
    }
    EXPECT_EQ(frame,
              (std::vector<std::string>{"scene goto Scene.Alpha effect=none time=0",
                                        "scene create Scene.Alpha",
                                        "Creating Alpha Scene",
                                        "scene willShow Scene.Alpha",
                                        "Will Enter Alpha Scene",
                                        "scene didShow Scene.Alpha",
                                        "Did Enter Alpha Scene",
                                        "scene goto Scene.Beta effect=slideLeft time=400",
                                        "scene create Scene.Beta",
                                        "Creating Beta Scene",
                                        "scene willHide Scene.Alpha",
                                        "Will Exit Alpha Scene",
                                        "scene willShow Scene.Beta",
                                        "Will Enter Beta Scene",
                                        "scene didHide Scene.Alpha",
                                        "Did Exit Alpha Scene",
                                        "scene didShow Scene.Beta",
                                        "Did Enter Beta Scene",
                                        "scene destroy Scene.Alpha",
                                        "Destroying Alpha Scene",
                                        "Back key not handled: no default action on the desktop"}));
    // Read from the untouched lines, since the copies have lost their stamps: the first change is
    // logged at time 0.
    EXPECT_EQ(s.p.lines.front().rfind("[0.0] ", 0), 0u);
}

TEST(ScriptedRun, AFailedExpectEndsTheRunWithStatusOne) {
    Shell s;
    s.scenes.gotoScene("Scene.Beta");
    // Beta does not show the home picture, so the first line fails.
    std::istringstream script("expect \"Images/Common/home.png\"\nwait 1000\n");
    EXPECT_EQ(plat::ScriptRunner(*s.p).run(script), 1);
    EXPECT_EQ(s.p.lines.back(), "script line 1: expected \"Images/Common/home.png\" is not shown");
    // The clock shows that the wait on the second line was never carried out.
    EXPECT_LT(s.p->now(), 1000);
}
