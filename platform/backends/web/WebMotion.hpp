// The motion sensor's glue: the page listens to devicemotion only while someone reads the
// accelerometer (a run is measuring) and the page is shown, and keeps the screen awake as long:
// a phone lying on a manikin is not touched. Each event the page reports (cpr_motion) becomes
// a raw reading (MotionEvents), with its arrival on the loop's clock; the meter judges the
// sensor from the readings. The page's security and permission set the MotionStatus.
#pragma once

#include "platform/backends/web/MotionEvents.hpp"

namespace plat {
class Platform;
}

namespace plat::web {

class PageMotion {
  public:
    // When the backend is attached: where the browser asks the user before it gives motion
    // events, it asks inside a tap, so the first tap in the app (the one that also starts the
    // sound) asks.
    void attach(Platform& platform);
    // Once a frame, after the input: listens while wanted.
    void follow(Platform& platform, bool pageHidden);
    void detach();

    void event(Platform& platform, const MotionEvent& event, double loopTime);
    void permission(Platform& platform, int state);

  private:
    bool on_ = false;
};

}  // namespace plat::web
