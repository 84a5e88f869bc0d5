// A motion sensor's raw readings in the meter's terms: axes in g with z near -1 g screen-up,
// each reading timed on the loop clock, and the readings no sensor gives set aside and counted.
//
// The platform hands over what the sensor gives: the values in the unit it names, the
// interval in seconds, milliseconds or a unit to be judged (browsers differ: an interval of 1
// or more is milliseconds, no sensor reports once a second or slower), the sensor's own time
// stamp, and when the reading arrived. From these:
// - the direction of the axes by the one rule of AxisDirection, judged on the first readings
//   and kept once clear (a phone turned over for a moment is still the same sensor);
// - the time line. A reading is taken one interval after the one before (without an
//   interval, one period of the events' own spacing, read from the frames they come in), but
//   never later than it can have been by the stamps of its frame, never more than kMaxBehind
//   before that, and right at it when the events before it were dropped. A browser stamps an
//   event when it dispatches it: a busy page's events, handed over late in one frame, carry
//   stamps of their delivery, milliseconds apart, the last soon after the sensor took it.
//   Each event after a reading in its frame was taken at least its step after it and no later
//   than its own stamp, so the lowest of those stamps less the steps before them bounds the
//   reading: a frame spreads back over the time it was taken in instead of each event counting
//   as a period later, and a page late in handing events over does not move them. A frame
//   whose stamps came much later after the frame before than its events fill follows events
//   the browser dropped while the page was stalled: the gap is real, and the analyser sees it
//   (a long stall is a pause). An absurd interval is cut to the stamps' bound. A fixed interval
//   that is not the events' spacing (Chromium says 16 ms and fires every 16.67) is judged
//   against the stamps of the events that came on time over kSpacingBaseline events and
//   replaced by their spacing, and the time line makes up for the events before, kCatchUp of
//   a step at a time.
//   The stamps are put onto the loop clock by the first event's arrival; without stamps the
//   arrival stands in for them.
// - events without values (a sensor starting, a browser giving null) are skipped and counted;
//   a reading that no sensor can give (not finite, beyond kMaxPlausibleG) likewise.
// - gravity: the meter needs it in the readings. Values that carry none show in their mean,
//   which is gravity itself (about 1 g) for a phone lying still or compressing and near 0
//   without it: over the latest kGravityWindow real readings, never one reading (a brisk push
//   takes a reading near 0 g). A long run of events without values (kEmptyForNoGravity) says
//   the same. A moment's loss is not: the judgement clears with the first real readings.
//
// Nothing is allocated, and the work per reading is fixed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "app/measure/AxisDirection.hpp"

namespace cpr {

constexpr double kStandardGravityMs2 = 9.80665;  // m/s² per g

enum class MotionUnit { G, MetresPerSecondSquared };
enum class MotionIntervalUnit { Seconds, Milliseconds, Judged };

struct RawMotion {
    double x = 0, y = 0, z = 0;  // in `unit`
    MotionUnit unit = MotionUnit::G;
    bool hasValues = true;  // false: the event carried no reading
    double interval = 0;    // in `intervalUnit`; none when not a positive finite number
    MotionIntervalUnit intervalUnit = MotionIntervalUnit::Seconds;
    double stamp = 0;       // ms, the sensor's time stamp on its own clock
    bool hasStamp = false;  // false: the arrival stands in for it
    double arrival = 0;     // ms, loop time when the reading came
};

struct NormalisedMotion {
    enum class Kind { Reading, Empty, Implausible, WithoutGravity } kind = Kind::Reading;
    double x = 0, y = 0, z = 0;  // g, the meter's axes
    double time = 0;             // ms on the loop clock: when the sensor took it
    // s since the reading before that was delivered (the whole gap after skipped events)
    double dt = 0;
};

class MotionNormaliser {
  public:
    static constexpr int kJudgedAfter = 30;         // readings before the direction is kept
    static constexpr int kGravityWindow = 64;       // readings whose mean is gravity
    static constexpr double kNoGravityBelow = 0.3;  // g: a mean below carries no gravity
    static constexpr int kEmptyForNoGravity = 120;  // events without values in a row
    static constexpr double kDropMargin = 50.0;     // ms a frame's gap exceeds what it fills by
    static constexpr double kMaxBehind = 5000.0;    // ms a reading may be taken before its stamp
    static constexpr int kSpacingSample = 60;       // events to find one on time in
    static constexpr int kSpacingBaseline = 300;    // events that judge a fixed interval
    static constexpr double kCatchUp = 0.05;        // of a step, while making up for it
    static constexpr double kStallGap = 250.0;      // ms: a longer gap is no part of the spacing
    static constexpr int kSpacingGroups = 16;       // groups the events' spacing is read from
    static constexpr double kFirstPeriod = 1000.0 / 60.0;  // ms, before the spacing is known

    // Forgets everything: the next reading is the first of a run.
    void reset() { *this = MotionNormaliser{}; }
    // One reading; `following` are the readings handed over after it in the same frame (they
    // tell how long before its stamp it was taken, and the last of a frame has none); `all`
    // false when more were handed over than `following` holds.
    NormalisedMotion add(const RawMotion& reading, std::span<const RawMotion> following = {},
                         bool all = true);

    bool noGravity() const { return noGravityWindow_ || empty_ >= kEmptyForNoGravity; }
    bool gravitySeen() const { return gravitySeen_; }
    bool turnedRound() const { return turnedRound_; }
    bool intervalInMilliseconds() const { return intervalUnitKnown_ && milliseconds_; }
    std::uint64_t emptyCount() const { return emptyCount_; }
    std::uint64_t implausibleCount() const { return implausibleCount_; }
    std::uint64_t withoutGravityCount() const { return withoutGravityCount_; }

  private:
    double stampOf(const RawMotion& reading);  // ms on the loop clock
    std::optional<double> intervalMs(const RawMotion& reading);
    double stepOf(const RawMotion& reading) const;  // ms: its interval, or the spacing
    double mapped(const RawMotion& reading) const;  // its stamp on the loop clock, once known
    // ms on the loop clock: the latest a reading stamped `stamp` can have been taken, by the
    // readings handed over after it; tight when they are all known.
    struct Bound {
        double at = 0;
        double rest = 0;  // ms: the steps of the readings after it
        bool tight = false;
    };
    Bound boundOf(double stamp, std::span<const RawMotion> following, bool all) const;
    double spacing() const;  // ms, the events' own
    void newGroup(double gap);
    // One more event's stamp (ms) against the fixed interval it reports (ms).
    void judgeSpacing(double stamp, double reported);
    bool gravityInWindow(double x, double y, double z);

    // Time line
    bool started_ = false;
    double time_ = 0;          // ms, of the event before
    double lastStamp_ = 0;     // ms, of the event before, on the loop clock
    bool frameEnded_ = false;  // the event before was the last handed over in its frame
    double frameFrom_ = 0;     // ms: the last stamp of the frame before, on the loop clock
    double frameSteps_ = 0;    // ms: the steps of this frame's events so far
    bool offsetKnown_ = false;
    double offset_ = 0;  // ms: loop clock less the sensor's, at the first event
    bool intervalUnitKnown_ = false;
    bool milliseconds_ = false;
    // The spacing: each frame's events were taken in the gap before its last stamp.
    struct Group {
        double gap = 0;  // ms from the group before
        int events = 0;
    };
    Group group_;  // the group being handed over
    std::array<Group, kSpacingGroups> groups_{};
    int groupNext_ = 0;
    double groupGaps_ = 0;
    int groupEvents_ = 0;
    // A fixed interval that is not the events' spacing gives way to the spacing.
    struct Lowest {
        int at = -1;          // event
        double residual = 0;  // ms: its stamp less its count of reported intervals
    };
    Lowest first_, last_;
    int spaced_ = 0;  // events with the same reported interval
    double firstReported_ = 0;
    bool spacingJudged_ = false;
    double spacing_ = 0;  // ms: the events' spacing where it replaces the reported interval
    double behind_ = 0;   // ms the time line still has to make up for the interval before
    // The reading delivered last
    bool delivered_ = false;
    double deliveredTime_ = 0;
    bool previousDelivered_ = false;  // the event before was the reading delivered last

    // Values
    AxisDirection direction_;
    bool directionKept_ = false;
    bool turnedRound_ = false;
    std::array<std::array<double, 3>, kGravityWindow> window_{};
    int windowFilled_ = 0, windowNext_ = 0;
    bool noGravityWindow_ = false;
    bool gravitySeen_ = false;
    int empty_ = 0;  // events without values in a row
    std::uint64_t emptyCount_ = 0, implausibleCount_ = 0, withoutGravityCount_ = 0;
};

}  // namespace cpr
