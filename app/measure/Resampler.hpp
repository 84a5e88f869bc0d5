// Readings at the chain's rate from accelerometer events that come at their own rate.
//
// Phones deliver motion events at about 60 a second, unevenly, and some faster; the chain and
// the analyser are built for a fixed rate. The resampler delivers a reading at every multiple
// of the period after the first event, each interpolated linearly between the two events
// around it, with dt of one period, so that a run's figures do not depend on the event rate.
// A gap between events longer than the chain's interval guard is not bridged: the event
// after it goes out with the whole gap as its interval (so the chain drops it, as it drops a
// late reading), and the readings start again from it. Nothing is allocated per event.
//
// Events that already come one period apart pass through unchanged, values and interval, so
// that a source at the chain's rate (the desktop, a test) measures exactly as without it: a
// reading that falls within kOnEvent of an event is that event, and the readings that follow
// are timed from it, which also keeps rounding in the events' times from drifting them.
#pragma once

#include <cstdint>
#include <functional>

#include "app/measure/SignalChain.hpp"

namespace cpr {

struct ResampledReading {
    double t;        // s, on the events' clock
    double x, y, z;  // g
    double dt;       // s since the reading before
};

class Resampler {
  public:
    using Sink = std::function<void(const ResampledReading&)>;

    static constexpr double kOnEvent = 1e-6;  // s

    explicit Resampler(Sink sink, double rate = kDefaultRate);

    // Forgets the events so far: the next event is the first.
    void reset();
    // One event (time in s, axes in g). An event not later than the one before is ignored.
    void event(double t, double x, double y, double z);
    // One event given by its interval since the event before (s), as sensors report them; the
    // first event's interval goes out with it.
    void eventAfter(double interval, double x, double y, double z);
    double rate() const { return rate_; }

  private:
    void emit(double t, double x, double y, double z, double dt);
    void first(double t, double x, double y, double z, double dt);
    void after(double span, double x, double y, double z);

    Sink sink_;
    double rate_;
    double period_;  // s
    double maxGap_;  // s
    bool started_ = false;
    double ahead_ = 0;      // s from the last event to the next reading
    bool onEvent_ = false;  // the last reading was the last event itself
    double lastT_ = 0, lastX_ = 0, lastY_ = 0, lastZ_ = 0;
};

}  // namespace cpr
