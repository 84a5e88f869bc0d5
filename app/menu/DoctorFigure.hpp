// The animated medic shared by the main menu and the terms: eight frames of "doctor.png" looping
// once a second, paused and resumed every four seconds by a timer. Whether the last toggle paused
// it (`isMoving`) is one flag for the whole app, kept across visits and across both scenes, so
// the first toggle of a visit may resume a figure that is already playing.
#pragma once

#include <memory>

#include "app/core/App.hpp"
#include "platform/core/EventLoop.hpp"
#include "platform/display/DisplayObjects.hpp"

namespace cpr {

class DoctorFigure {
  public:
    static constexpr const char* kModuleName = "Scene/DoctorFigure";
    static constexpr double ANIMATION_TIME = 1000.0;           // ms, one pass of the eight frames
    static constexpr double kToggleTime = 4 * ANIMATION_TIME;  // ms
    static constexpr double kFrameSize = 750.0;                // sheet pixels
    static constexpr int kFrames = 8;
    static constexpr double kScale = 0.4;
    static constexpr double kX = 0.2, kY = 0.65;  // of the content width and height

    explicit DoctorFigure(App& app);

    struct Placed {
        std::shared_ptr<plat::Sprite> sprite;
        plat::TimerId timer = 0;
    };
    // Puts a playing figure into `view` and starts its toggle timer (bound to the figure).
    Placed place(plat::Group& view, const std::string& sheetPath);

    bool isMoving = false;

  private:
    plat::Platform& platform_;
};

}  // namespace cpr
