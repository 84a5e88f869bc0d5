// The CPR meter's result screen ("Scene.CPRResultScene"), opened with ResultSceneParams as
// the scene parameters.
//
// It shows the overall verdict with its word, the measured span, and one of two panels: four
// badges (rate, pause, recoil and depth figures with their units, green when they pass and
// red when they fail; a figure without a divisor shows "—" and fails) or the whole run's
// trace in a sideways scroller inside the chart's frame, with the mean depth against the
// target under it. A toggle switches panels with a
// 400 ms slide; touches on the active toggle or during a slide change nothing. Restart opens
// the measuring scene afresh; home asks first.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/core/App.hpp"
#include "app/measure/CPRResult.hpp"
#include "app/meter/MeterScreen.hpp"
#include "app/shell/SceneFooterFile.hpp"
#include "app/ui/GlobalFunction.hpp"
#include "platform/core/Value.hpp"
#include "platform/display/DisplayObjects.hpp"
#include "platform/display/Input.hpp"
#include "platform/display/SceneManager.hpp"

namespace cpr {

constexpr double RESULT_PANEL_SLIDE_TIME = 400;  // ms
constexpr double RESULT_BADGE_DOT_RADIUS = 20;   // content units
constexpr double RESULT_CHART_WIDTH = 0.8;       // of the content width
constexpr double RESULT_NARROW_SCREEN = 600;     // content units, inclusive
const plat::Color RESULT_PASS_COLOR{28 / 255.0f, 213 / 255.0f, 5 / 255.0f, 1.0f};
const plat::Color RESULT_FAIL_COLOR{228 / 255.0f, 6 / 255.0f, 31 / 255.0f, 1.0f};
// A figure's text stands on the white of its ring: the pass green at 60 % keeps its hue and
// reads at 4.6:1 there, the pass green itself at 1.9:1; the fail red already reads at 4.9:1.
const plat::Color RESULT_PASS_TEXT_COLOR{17 / 255.0f, 128 / 255.0f, 3 / 255.0f, 1.0f};
const plat::Color RESULT_FAIL_TEXT_COLOR = RESULT_FAIL_COLOR;
constexpr double RESULT_CHART_INSET_X = 16.0 / 1140;  // of the chart's width, inside its frame
constexpr double RESULT_CHART_INSET_Y = 13.0 / 440;   // of the chart's height
constexpr const char* kNoFigure = "—";

class CPRResultScene {
  public:
    static constexpr const char* kModuleName = "Scene/CPRResultScene";
    static constexpr const char* kIdentifier = METER_RESULT_SCENE;
    static constexpr const char* kName = "CPRResultScene";

    enum class Panel { Detail, Chart };

    explicit CPRResultScene(App& app);

    void createSceneFnc(plat::Scene& scene, const plat::SceneEvent& event);
    void willEnterSceneFnc(plat::Scene& scene, const plat::SceneEvent& event);
    void didEnterSceneFnc(plat::Scene&, const plat::SceneEvent&) {}
    void willExitSceneFnc(plat::Scene& scene, const plat::SceneEvent& event);
    void didExitSceneFnc(plat::Scene&, const plat::SceneEvent&) {}
    void destroySceneFnc(plat::Scene&, const plat::SceneEvent&) {}
    bool backAction() { return false; }

    const SceneObjectPtr& scene() const { return scene_; }

    const ResultSceneParams& params() const { return params_; }
    const ResultFigures& figures() const { return figures_; }
    const ResultVerdict& verdict() const { return verdict_; }
    Panel activePanel() const { return active_; }
    bool switching() const { return switching_; }

  private:
    struct Toggle {
        plat::DisplayPtr off, on;
    };
    void buildHeader(plat::Group& view);
    void buildToggles(plat::Group& view, double x, double y);
    void buildRestart(plat::Group& view);
    void buildPanel(Panel panel);
    void buildDetail(plat::Group& panel);
    void buildBadge(plat::Group& panel, double x, double y, double ring, const char* icon,
                    const char* labelKey, const std::string& value, bool pass,
                    const std::string& under);
    void buildChart(plat::Group& panel);
    void switchTo(Panel panel);
    void showToggles();

    App& app_;
    plat::Platform& platform_;
    SceneObjectPtr scene_;
    GlobalFunction& text_;

    ResultSceneParams params_;
    ResultFigures figures_;
    ResultVerdict verdict_;
    Panel active_ = Panel::Detail;
    bool switching_ = false;
    plat::GroupPtr view_;
    plat::GroupPtr panelHolder_;  // keeps the active panel under the Restart button
    plat::GroupPtr panel_;
    Toggle detailToggle_, chartToggle_;
    double panelTop_ = 0, panelBottom_ = 0;
};

}  // namespace cpr
