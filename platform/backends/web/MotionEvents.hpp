// The browser's devicemotion events as the platform's accelerometer readings.
//
// accelerationIncludingGravity comes in m/s² and becomes g. Browsers differ, and each
// difference is read from the events themselves, as cpr-meter reads it from files:
// - the direction of the axes: the meter's convention has z near -1 g with the screen up at
//   rest; a browser whose gravity points the other way (z near +1 g) has its axes turned
//   round, and all three are negated. The direction is judged from the mean z of the first
//   events and kept once it is clear.
// - the unit of `interval`: some give seconds, some milliseconds; an interval of 1 or more is
//   taken as milliseconds (no sensor reports once a second or slower, none a thousand times
//   a second or faster). Without an interval, the time between the events' time stamps.
// - a fixed `interval` that is not the events' spacing (Chromium reports 16 ms and fires every
//   16.67 ms): the meter times its readings by their intervals, so an interval that stays the
//   same over the first kSpacingBaseline events is held against their time stamps and
//   replaced by the spacing they show when it is clearly another. The spacing is read from
//   the events that came on time (the lowest stamps against the reported clock, early and
//   late), so a busy page's stalls and bursts of late events do not move it.
// - events without gravity: null (or not numbers, or all three exactly 0) give no reading,
//   and after a few such events the state says so. Values that are only the motion without
//   gravity show in their mean: over the latest kGravityWindow events it is gravity itself
//   (about 1 g) for a phone lying still or compressing, and near 0 without it. One reading is
//   never judged by its own magnitude: a brisk compression's push takes it near 0 g.
#pragma once

#include <array>
#include <optional>

#include "platform/core/Sensor.hpp"
#include "platform/system/MotionStatus.hpp"

namespace plat::web {

struct MotionEvent {
    double x = 0, y = 0, z = 0;  // m/s², as the browser gives them
    bool hasGravity = true;      // false: accelerationIncludingGravity was null
    double interval = 0;         // as the browser gives it: s or ms; 0 when absent
    double timeStamp = 0;        // ms, the event's time stamp
};

class MotionConverter {
  public:
    static constexpr double kStandardGravity = 9.80665;  // m/s² per g
    static constexpr int kJudgedAfter = 30;              // events before the direction is kept
    static constexpr int kNoGravityAfter = 5;            // events without values before it is said
    static constexpr int kGravityWindow = 64;            // events whose mean is gravity
    static constexpr double kNoGravityBelow = 0.3;       // g: a mean below carries no gravity
    static constexpr int kSpacingSample = 60;            // events to find one on time in
    static constexpr int kSpacingBaseline = 300;         // events that judge a fixed interval

    // The reading for an event arriving at loop time `loopTime` (ms); nothing without gravity.
    std::optional<AccelReading> convert(const MotionEvent& event, double loopTime);
    MotionState state() const { return state_; }
    bool turnedRound() const { return turnedRound_; }
    bool intervalInMilliseconds() const { return unitKnown_ && milliseconds_; }
    void reset();
    // Listening again after the page was hidden while a run measured: everything is judged
    // afresh, but the first reading's interval spans the whole time since the last one, so
    // that the meter, which times its readings by their intervals, sees the gap as a pause.
    void resumeSameRun();

  private:
    double intervalSeconds(const MotionEvent& event);
    // Whether the latest events' mean carries gravity (true until the window is full).
    bool gravityInWindow(double x, double y, double z);
    // One more event's time stamp (s) against the reported interval (s).
    void judgeSpacing(double stamp, double reported);

    MotionState state_ = MotionState::Unknown;
    int withoutGravity_ = 0;
    std::array<std::array<double, 3>, kGravityWindow> window_{};
    int windowFilled_ = 0;
    int windowNext_ = 0;
    int judged_ = 0;
    double zSum_ = 0;
    bool directionKept_ = false;
    bool turnedRound_ = false;
    bool unitKnown_ = false;
    bool milliseconds_ = false;
    double lastStamp_ = -1;
    struct Lowest {
        int at = -1;          // event
        double residual = 0;  // s: its stamp less its count of reported intervals
    };
    Lowest first_, last_;
    int spaced_ = 0;  // events with the same reported interval
    double firstReported_ = 0;
    bool spacingJudged_ = false;
    double spacing_ = 0;         // s: the events' spacing where it replaces the reported interval
    double lastReadingAt_ = -1;  // loop time, ms
    bool spanGap_ = false;
};

}  // namespace plat::web
