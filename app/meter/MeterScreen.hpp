// What the two meter screens share: their scene identifiers and the way their modules connect
// to the scene frame, the panel and the home button they both show, the clock's text, the
// pulsing of a picture, and ResultSceneParams as scene parameters.
#pragma once

#include <memory>
#include <string>

#include "app/core/App.hpp"
#include "app/measure/CPRResult.hpp"
#include "app/shell/SceneFooterFile.hpp"
#include "platform/core/Tween.hpp"
#include "platform/core/Value.hpp"
#include "platform/display/DisplayObjects.hpp"
#include "platform/display/SceneManager.hpp"

namespace cpr {

constexpr const char* METER_START_SCENE = "Scene.CPRStartScene";
constexpr const char* METER_RESULT_SCENE = "Scene.CPRResultScene";

constexpr double METER_PANEL_WIDTH = 0.94;   // of the content width
constexpr double METER_PANEL_HEIGHT = 0.92;  // of the content height
constexpr double METER_PANEL_DROP = 8;       // content units below the centre

// Milliseconds to whole tenths of a second, halves upward.
long long tenthsOf(double ms);
// Seconds from tenths, with one decimal; a whole number without a decimal point ("60").
std::string secondsText(long long tenths);

// The meter screens' panel "bg.png"; answers its box in content units.
plat::Rect placeMeterPanel(App& app, plat::Group& view);
// The meter screens' home button: the leave alert ("Warning", in the app's language); its first
// button goes to the main menu.
void confirmGoHome(App& app);
// An endless pulse of an object's scale between 1 and `scale`, `time` ms each way; the id
// slot always holds the running half so it can be cancelled.
void pulseForever(App& app, const plat::DisplayPtr& object, double scale, double time,
                  std::shared_ptr<plat::TweenId> running);

// Connects a meter screen module to the scene frame (connectScene). Both meter screens use
// the shared images of "Images/Common/", their own of "Images/Cpr/" and the theme folder.
template <class M>
SceneObjectPtr connectMeterScene(App& app, M& module, bool hasBars) {
    return connectScene(
        app, module,
        {.RES_DIR = "Images/Common/", .DOC_DIR = "Images/Cpr/", .THEME_DIR = "Images/Theme/"},
        hasBars);
}

// ResultSceneParams as scene parameters (a table with the record's field names) and back.
plat::Value resultParamsToValue(const ResultSceneParams& params);
ResultSceneParams resultParamsFromValue(const plat::Value& value);

}  // namespace cpr
