// A fresh app with the scene frame loaded and three small scenes of the tests' own:
// "Scene.Alpha" and "Scene.Gamma" with header and tab bar, "Scene.Beta" without. Each scene
// fills the screen with a rectangle that counts the touches reaching it; Alpha also shows the
// home picture, which goes to Beta.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TestPlatform.hpp"
#include "app/core/App.hpp"
#include "app/core/GlobalData.hpp"
#include "app/shell/HardwareButtonHandler.hpp"
#include "app/shell/SceneFooterFile.hpp"
#include "app/shell/SceneHandler.hpp"
#include "app/shell/SystemLayer.hpp"
#include "platform/display/DisplayObjects.hpp"
#include "platform/display/Input.hpp"

namespace shell_test {

// One shared record for a test run. Shell installs it in the platform, and each scene finds it
// there by type. The calls keep the order in which the scene frame made them, so a test can
// compare whole sequences.
struct Counters {
    std::map<std::string, int> touches;
    std::vector<std::string> calls;  // "Alpha destroySceneFnc", ...
};

// N selects both the id and the short name, so it must be 0, 1 or 2; kModuleName reads kIds[N] in
// the same way. The constructor builds the scene object, fills in its callbacks and registers it.
// The display objects come later, when createSceneFnc runs.
template <int N>
struct TestScene {
    static constexpr const char* kIds[3] = {"Scene.Alpha", "Scene.Beta", "Scene.Gamma"};
    static constexpr const char* kNames[3] = {"Alpha", "Beta", "Gamma"};
    static constexpr const char* kModuleName = kIds[N];

    cpr::SceneObjectPtr scene_;
    cpr::KeyCallback key;
    const cpr::SceneObjectPtr& scene() const { return scene_; }

    explicit TestScene(cpr::App& app) {
        scene_ = std::make_shared<cpr::SceneObject>(kIds[N]);
        // N == 1 is Beta, the scene that has neither header nor tab bar.
        scene_->hasHeader = N != 1;
        scene_->hasTabbar = N != 1;
        // The lookup gives a pointer that may be null on a platform without Counters, so each use
        // below tests it first. The callbacks keep this raw pointer, so the Counters must outlive
        // them.
        Counters* counters = app.platform().find<Counters>();
        std::string name = kNames[N];
        // Builds a callback that appends one line: for Alpha, note("didExitSceneFnc") yields
        // "Alpha didExitSceneFnc". The name is captured by value because the local string ends
        // with the constructor, long before the callbacks run.
        auto note = [counters, name](const char* what) {
            return [counters, name, what](cpr::SceneObject&, const plat::SceneEvent&) {
                if (counters) counters->calls.push_back(name + " " + what);
            };
        };
        // Written out rather than made with note, since it also builds the view. It logs its line
        // last, after the objects exist.
        scene_->createSceneFnc = [&app, counters, name](cpr::SceneObject& self,
                                                        const plat::SceneEvent&) {
            plat::Platform& p = app.platform();
            auto pad = plat::Rectangle::create(self.view().get(), 0, 0, p.content().width,
                                               p.content().height);
            pad->anchorX = pad->anchorY = 0;
            // The phase is not looked at, so each touch event that arrives adds one, and a single
            // tap can add more than one.
            pad->onTouch = [counters, name](const plat::TouchEvent&) {
                if (counters) ++counters->touches[name];
                return true;
            };
            if (name == "Alpha") {
                auto home =
                    plat::Image::create(p, "Images/Common/home.png", 64, 64, self.view().get());
                home->x = 640;
                home->y = 40;
                home->onTouch = [&app](const plat::TouchEvent& e) {
                    // Other phases do nothing, so a tap asks for the scene change once, when the
                    // finger lifts.
                    if (e.phase == plat::TouchPhase::Ended) {
                        app.platform().get<plat::SceneManager>().gotoScene(
                            "Scene.Beta", app.require<cpr::GlobalData>().SLIDE_LEFT);
                    }
                    return true;
                };
            } else if (name == "Beta") {
                auto cancel = plat::Image::create(p, "Images/Common/cancelBtn.png", 64, 64,
                                                  self.view().get());
                cancel->x = 300;
                cancel->y = 200;
            }
            if (counters) counters->calls.push_back(name + " createSceneFnc");
        };
        scene_->willEnterSceneFnc = note("willEnterSceneFnc");
        scene_->didEnterSceneFnc = note("didEnterSceneFnc");
        scene_->willExitSceneFnc = note("willExitSceneFnc");
        scene_->didExitSceneFnc = note("didExitSceneFnc");
        scene_->destroySceneFnc = note("destroySceneFnc");
        key = cpr::makeSceneKeyCallback(name, [] { return false; });
        cpr::SceneInfo info;
        info.NAME = name;
        info.RES_DIR = "Images/Common/";
        // Registered last, when the callbacks and the key callback are already set.
        app.require<cpr::SceneFooterFile>().add(scene_, info, key);
    }
};

using Alpha = TestScene<0>;
using Beta = TestScene<1>;
using Gamma = TestScene<2>;

// Member order matters: members are initialised in this order and destroyed in reverse. The
// platform comes first, Counters is installed before any scene looks for it, and the references
// are taken once the app exists.
struct Shell {
    testing_support::TestPlatform p;
    Counters& counters;
    cpr::App app;
    cpr::SystemLayer& layer;
    cpr::HardwareButtonHandler& keys;
    cpr::SceneHandler& handler;
    plat::SceneManager& scenes;

    Shell()
        : counters(p->install(std::make_shared<Counters>())),
          app(*p, cpr::AppOptions{{}, plat::Table::object({{"GLOBAL_DEBUG_STATUS", true}})}),
          layer(app.require<cpr::SystemLayer>()),
          keys(app.require<cpr::HardwareButtonHandler>()),
          handler(app.require<cpr::SceneHandler>()),
          scenes(p->get<plat::SceneManager>()) {
        // Required for its effect alone; the returned reference is dropped. The scene modules
        // registered next use it in their constructors.
        app.require<cpr::SceneFooterFile>();
        cpr::registerSceneModule<Alpha>(app, "Scene.Alpha");
        cpr::registerSceneModule<Beta>(app, "Scene.Beta");
        cpr::registerSceneModule<Gamma>(app, "Scene.Gamma");
    }
    // Advances 20 beyond the transition time, so the change of scene is over when this returns and
    // its calls can be checked.
    void go(const std::string& id) {
        scenes.gotoScene(id, app.require<cpr::GlobalData>().SLIDE_LEFT);
        p->advance(cpr::GlobalData::kTransitionTime + 20);
    }
    // Lines from `from` on that the scene frame wrote.
    std::vector<std::string> frameLines(std::size_t from = 0) const {
        std::vector<std::string> out;
        // A start at or past the end gives an empty list, so a test can pass an earlier line count
        // to see just what was added since.
        for (std::size_t i = from; i < p.lines.size(); ++i) {
            const std::string& l = p.lines[i];
            // The size test keeps the offset above zero and drops a line that is nothing but the
            // suffix. "A Scene" has 7 characters, so its last 6 are compared from offset 1 and it
            // is kept.
            if (l.size() > 6 && l.compare(l.size() - 6, 6, " Scene") == 0) out.push_back(l);
        }
        return out;
    }
};

}  // namespace shell_test
