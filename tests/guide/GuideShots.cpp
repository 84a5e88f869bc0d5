// Writes a screenshot of one step of every guide type, in a given language, for looking at:
//   guide_shots LANGUAGE OUT_DIR [all]   (e.g. guide_shots zh-Hant /tmp/shots)
// With "all", every step instead of one of each type.
// Not a test: it renders the guide scene headless and off screen, as the device would show it.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "TestPlatform.hpp"
#include "app/core/App.hpp"
#include "app/core/GlobalData.hpp"
#include "app/guide/CPRGuideScene.hpp"
#include "app/guide/CPRGuideSteps.hpp"
#include "app/shell/SceneFooterFile.hpp"
#include "app/shell/SystemLayer.hpp"
#include "platform/backends/sdl/Renderer.hpp"
#include "platform/display/DisplayObjects.hpp"
#include "platform/display/Input.hpp"
#include "platform/display/SceneManager.hpp"

namespace {

constexpr double kSettle = 1200.0;  // ms: slides ended, pictures on their first frame again

void tap(plat::Platform& p, const plat::DisplayPtr& object, std::uint64_t id) {
    const plat::Rect box = object->contentBounds();
    const double x = (box.xMin + box.xMax) / 2, y = (box.yMin + box.yMax) / 2;
    p.get<plat::Input>().dispatchTouch(plat::TouchPhase::Began, id, x, y);
    p.get<plat::Input>().dispatchTouch(plat::TouchPhase::Ended, id, x, y);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: guide_shots LANGUAGE OUT_DIR [all]\n";
        return 2;
    }
    const std::string language = argv[1], out = argv[2];
    testing_support::TestPlatform p(testing_support::screenshotDevice(language));
    cpr::App app(*p, cpr::AppOptions{{}, plat::Table::make()});
    auto& layer = app.require<cpr::SystemLayer>();
    if (auto bg = plat::Image::create(*p, "Images/Common/qel_app_background.jpg")) {
        bg->anchorX = bg->anchorY = 0.0;
        layer.systemBgLayer->insert(bg);
    }
    cpr::registerSceneModule<cpr::CPRGuideScene>(app, cpr::CPRGuideScene::kIdentifier);
    p->get<plat::SceneManager>().gotoScene(cpr::CPRGuideScene::kIdentifier);
    p->advance(500);
    auto& guide = app.require<cpr::CPRGuideScene>();

    // One step of each type, reached through the progress arrows and next.
    std::vector<int> shots = {1, 2, 3, 5, 6, 10, 11, 19, 20, 21, 22, 24, 27};
    if (argc == 4 && std::string(argv[3]) == "all") {
        shots.clear();
        for (int step = 1; step <= cpr::kGuideStepCount; ++step)
            shots.push_back(step);
    }
    std::uint64_t id = 1;
    for (int step : shots) {
        const int group = guide.steps()[step - 1].arrowIndex;
        tap(*p, guide.progressArrow(group), id++);
        p->advance(kSettle);
        while (guide.currentStep() < step) {
            tap(*p, guide.nextIcon(), id++);
            p->advance(kSettle);
        }
        const std::string file = out + "/" + language + "-step" + std::to_string(step) + "-" +
                                 guide.steps()[step - 1].guideType + ".png";
        std::string error;
        if (!plat::sdl::writeScreenshot(*p, file, error, 1422, 800)) {
            std::cerr << error << "\n";
            return 1;
        }
        std::cout << file << "\n";
    }
    return 0;
}
