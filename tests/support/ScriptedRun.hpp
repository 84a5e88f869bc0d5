// The whole app on a fresh headless platform, started as on a device and driven by script
// lines: the fixture of the end-to-end tests that open one area from the main menu.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "TestPlatform.hpp"
#include "app/core/App.hpp"
#include "app/trainer/Startup.hpp"
#include "platform/display/SceneManager.hpp"
#include "platform/script/Script.hpp"

namespace testing_support {

struct ScriptedRun : ::testing::Test {
    TestPlatform p;
    cpr::App app{*p};
    plat::ScriptRunner script{*p};

    void run(const std::string& line) { ASSERT_TRUE(script.execute(line)) << line; }
    // Starts the app, waits out the splash, taps `icon` on the main menu and checks that the
    // scene `sceneId` is showing.
    void openFromMenu(const std::string& icon, const std::string& sceneId) {
        cpr::startUp(app);
        run("wait 2500");
        run("tap \"" + icon + "\"");
        run("wait 600");
        ASSERT_EQ(p->get<plat::SceneManager>().currentSceneId(), sceneId);
    }
};

}  // namespace testing_support
