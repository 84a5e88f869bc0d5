// What is known of the motion sensor beyond its readings, for a screen that must tell the
// user why no measurement can come: readings that carry no gravity (the meter cannot work
// without it; the meter judges that from a run's readings and says it here), a sensor the
// user refused, or a page that is not secure enough to be given motion events at all (the
// platform's own knowledge). Desktop and headless backends never change it from Unknown.
#pragma once

namespace plat {

class Platform;

enum class MotionState {
    Unknown,     // no reading yet
    Delivering,  // readings with gravity arrive
    NoGravity,   // readings arrive, but without gravity
    Refused,     // the user did not allow motion events
    Insecure,    // the page is not secure: the browser gives no motion events
};

class MotionStatus {
  public:
    explicit MotionStatus(Platform&) {}
    MotionState state() const { return state_; }
    void set(MotionState state) { state_ = state; }
    bool usable() const {
        return state_ == MotionState::Unknown || state_ == MotionState::Delivering;
    }

  private:
    MotionState state_ = MotionState::Unknown;
};

}  // namespace plat
