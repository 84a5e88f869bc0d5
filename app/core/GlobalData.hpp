// App-wide constants: scene transitions, sound channels and fade times.
//
// Transitions are records (tables) of an effect and a time in ms, handed to go-to-scene; a
// caller that adds parameters deep-copies the shared record first.
#pragma once

#include "app/core/App.hpp"
#include "platform/core/Value.hpp"

namespace cpr {

class GlobalData {
  public:
    static constexpr const char* kModuleName = "Global/GlobalData";
    explicit GlobalData(App& app);

    static constexpr double kTransitionTime = 400.0;  // ms

    // {effect = "slideLeft" | "slideRight" | "crossFade" | "fade", time = 400}
    plat::TablePtr SLIDE_LEFT;
    plat::TablePtr SLIDE_RIGHT;
    plat::TablePtr CROSS_FADE;
    plat::TablePtr FADE;

    static constexpr int BEAT_SOUND_CHANNEL = 1;
    static constexpr int REMIND_SOUND_CHANNEL = 2;
    static constexpr int TIME_PASS_SOUND_CHANNEL = 3;
    static constexpr int BG_SOUND_CHANNEL = 4;
    static constexpr int GUIDE_SOUND_CHANNEL = 5;

    // Both are milliseconds despite their names.
    static constexpr double FADE_IN_SECOND = 2000.0;
    static constexpr double FADE_OUT_SECOND = 2000.0;
};

}  // namespace cpr
