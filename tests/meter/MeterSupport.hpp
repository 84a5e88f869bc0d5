// The meter screens on a fresh headless app: the scene frame and every scene, the background
// music playing, touches on objects, the sound log, and chest compressions fed through the
// accelerometer.
#pragma once

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ShippedSettings.hpp"
#include "TestPlatform.hpp"
#include "app/core/App.hpp"
#include "app/core/GlobalData.hpp"
#include "app/meter/CPRResultScene.hpp"
#include "app/meter/CPRStartScene.hpp"
#include "app/scenes/SceneRegistry.hpp"
#include "app/shell/HardwareButtonHandler.hpp"
#include "app/shell/SceneFooterFile.hpp"
#include "app/shell/SceneHandler.hpp"
#include "app/shell/SystemLayer.hpp"
#include "platform/core/Value.hpp"
#include "platform/media/Audio.hpp"
#include "platform/script/Script.hpp"

namespace meter_test {

constexpr const char* kMainScene = "Scene.MainScene";
constexpr const char* kMusic = "Sounds/QEL_BG.mp3";

using testing_support::device;
using testing_support::shippedSettings;

struct MeterApp {
    testing_support::TestPlatform p;
    std::unique_ptr<cpr::App> app;

    explicit MeterApp(const std::string& environment = "simulator",
                      const std::string& platform = "android",
                      const std::filesystem::path& resources = testing_support::assetsDir())
        : MeterApp(device(environment, platform), resources) {}
    explicit MeterApp(plat::DeviceInfo device,
                      const std::filesystem::path& resources = testing_support::assetsDir())
        : p(std::move(device), resources) {
        app = std::make_unique<cpr::App>(*p, cpr::AppOptions{{}, shippedSettings()});
        app->require<cpr::GlobalData>();
        app->require<cpr::SystemLayer>();
        app->require<cpr::HardwareButtonHandler>();
        app->require<cpr::SceneHandler>();
        cpr::registerScenes(*app);
        auto& audio = p->get<plat::Audio>();
        audio.play(audio.loadStream(kMusic), {cpr::GlobalData::BG_SOUND_CHANNEL, -1, 0.0, {}});
    }

    plat::Platform& platform() { return *p; }
    plat::SceneManager& scenes() { return p->get<plat::SceneManager>(); }
    plat::Audio& audio() { return p->get<plat::Audio>(); }
    cpr::CPRStartScene& meter() { return app->require<cpr::CPRStartScene>(); }
    cpr::CPRResultScene& result() { return app->require<cpr::CPRResultScene>(); }

    void go(const std::string& identifier, const plat::Value& options = {}) {
        scenes().gotoScene(identifier, options);
        advance(500);
    }
    void openMeter() { go(cpr::CPRStartScene::kIdentifier); }
    void openResult(const cpr::ResultSceneParams& params) {
        go(cpr::CPRResultScene::kIdentifier,
           plat::Table::object({{"params", cpr::resultParamsToValue(params)}}));
    }
    void advance(double ms) { p->advance(ms); }

    // Visible objects showing `name` (an image path or a text).
    std::vector<plat::DisplayObject*> showing(const std::string& name) {
        return plat::findShowing(p->stage(), name, p->content().width, p->content().height);
    }
    bool shows(const std::string& name) { return !showing(name).empty(); }
    plat::DisplayObject* named(const std::string& name) { return findNamed(p->stage(), name); }

    // A touch that begins and ends at the centre of the object; false when nothing took it.
    bool tap(const plat::DisplayObject& object) {
        const plat::Rect box = object.contentBounds();
        return tapAt((box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2);
    }
    bool tapAt(double x, double y) {
        plat::Input& input = p->get<plat::Input>();
        const bool began = input.dispatchTouch(plat::TouchPhase::Began, nextTouch_, x, y);
        const bool ended = input.dispatchTouch(plat::TouchPhase::Ended, nextTouch_++, x, y);
        p->frame();
        return began || ended;
    }

    // Lines of the sound log for one channel, as (loop time, sound).
    struct Played {
        double time;
        std::string sound;
    };
    std::vector<Played> played(int channel) const {
        std::vector<Played> out;
        const std::string tag = "] sound play " + std::to_string(channel) + " ";
        for (const std::string& line : p.lines) {
            auto at = line.find(tag);
            if (line.rfind("[", 0) != 0 || at == std::string::npos) continue;
            out.push_back({std::stod(line.substr(1, at - 1)), line.substr(at + tag.size())});
        }
        return out;
    }

  private:
    static plat::DisplayObject* findNamed(plat::DisplayObject& object, const std::string& name) {
        if (object.name == name) return &object;
        if (auto* group = dynamic_cast<plat::Group*>(&object)) {
            for (const plat::DisplayPtr& child : group->children()) {
                if (auto* found = findNamed(*child, name)) return found;
            }
        }
        return nullptr;
    }
    std::uint64_t nextTouch_ = 1;
};

// The delivered assets, linked file by file into a directory of the test's own, except the
// sounds named in `broken` (written as bytes that no decoder takes for sound) and in `missing`
// (left out).
class AssetsWithout {
  public:
    AssetsWithout(const std::vector<std::string>& broken, const std::vector<std::string>& missing) {
        namespace fs = std::filesystem;
        const fs::path from = testing_support::assetsDir();
        for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
            const fs::path to = dir_.path() / entry.path().filename();
            if (entry.path().filename() == "Sounds") continue;
            if (entry.is_directory()) {
                fs::create_directory_symlink(entry.path(), to);
            } else {
                fs::create_symlink(entry.path(), to);
            }
        }
        fs::create_directories(dir_.path() / "Sounds");
        for (const fs::directory_entry& entry : fs::directory_iterator(from / "Sounds")) {
            const std::string name = "Sounds/" + entry.path().filename().string();
            auto listed = [&name](const std::vector<std::string>& names) {
                return std::find(names.begin(), names.end(), name) != names.end();
            };
            if (listed(missing)) continue;
            if (listed(broken)) {
                std::ofstream(dir_.path() / name) << "ID3 but no sound follows";
            } else {
                fs::create_symlink(entry.path(), dir_.path() / name);
            }
        }
    }
    const std::filesystem::path& path() const { return dir_.path(); }

  private:
    testing_support::TempDir dir_;
};

// Chest compressions of a phone lying screen-up on the chest, as the accelerometer reports
// them at 100 readings a second: a raised-cosine push over 42 % of each cycle, a raised-cosine
// return over 46 %, then rest at full recoil.
struct Compressions {
    double period = 0.545;  // s
    double depth = 0.054;   // m
};

inline double chestVelocity(double t, const Compressions& c) {
    if (t < 0) return 0;
    const double tau = std::fmod(t, c.period);
    const double push = 0.42 * c.period, ret = 0.46 * c.period;
    if (tau < push) {
        const double w = M_PI / push;
        return c.depth * w * std::sin(w * tau) / 2;
    }
    if (tau < push + ret) {
        const double w = M_PI / ret;
        return -c.depth * w * std::sin(w * (tau - push)) / 2;
    }
    return 0;
}

// Queues `seconds` of readings from loop time `from` (ms) on.
inline void feedCompressions(plat::Platform& platform, double from, double seconds,
                             const Compressions& c) {
    constexpr double kPeriod = 0.01;  // s
    constexpr double kGravity = 9.80665;
    const int count = static_cast<int>(seconds / kPeriod);
    for (int n = 0; n < count; ++n) {
        const double t = n * kPeriod;
        const double acc =
            (chestVelocity(t + kPeriod / 2, c) - chestVelocity(t - kPeriod / 2, c)) / kPeriod;
        platform.accelerometer().feed(
            {0.012, -0.018, -1.0 + acc / kGravity, kPeriod, from + t * 1000.0});
    }
}

}  // namespace meter_test
