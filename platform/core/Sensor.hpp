// The motion sensor: raw accelerometer readings at a settable rate, as the sensor gives them.
//
// A source (the device driver, a recording fed by --motion, a test) queues readings with the
// loop time at which they arrive; each is delivered to the subscribers in the sensor phase of
// the first frame at or after that time, in order. A reading carries what the sensor said and
// nothing judged: its values in the unit it names (or none, for an event without them), its
// interval in the unit the sensor uses, and its own time stamp where it has one; the meter
// makes them its own. Delivery allocates nothing once the queue has grown to its working size.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace plat {

class EventLoop;

enum class AccelUnit { G, MetresPerSecondSquared };
// Browsers give the interval in seconds or in milliseconds: Unknown leaves it to be judged.
enum class IntervalUnit { Seconds, Milliseconds, Unknown };

struct AccelReading {
    double x = 0.0, y = 0.0, z = 0.0;  // in `unit`
    double interval = 0.0;             // since the previous reading; 0 when not given
    double time = 0.0;                 // loop time of arrival, ms
    AccelUnit unit = AccelUnit::G;
    IntervalUnit intervalUnit = IntervalUnit::Seconds;
    bool hasValues = true;  // false: the event carried no reading
    bool hasStamp = false;  // whether `stamp` is the sensor's
    double stamp = 0.0;     // ms, the sensor's time stamp on its own clock
};

class Accelerometer {
  public:
    using Listener = std::function<void(const AccelReading&)>;
    static constexpr double kMinRate = 10.0, kMaxRate = 100.0;  // readings per second

    explicit Accelerometer(EventLoop& loop);
    ~Accelerometer();
    Accelerometer(const Accelerometer&) = delete;
    Accelerometer& operator=(const Accelerometer&) = delete;

    void setRate(double perSecond);
    double rate() const { return rate_; }

    std::uint64_t subscribe(Listener listener);
    void unsubscribe(std::uint64_t id);
    bool hasSubscribers() const;

    // Queue a reading for delivery at reading.time.
    void feed(const AccelReading& reading);
    std::size_t pending() const { return queue_.size() - head_; }
    // While a listener is served: the readings delivered after this one in the same frame (a
    // source's events that came together arrive together).
    std::span<const AccelReading> following() const;
    void clearPending();

  private:
    void deliver(double now);

    EventLoop& loop_;
    std::uint64_t service_ = 0;
    double rate_ = kMaxRate;
    std::uint64_t nextId_ = 1;
    struct Subscriber {
        std::uint64_t id;
        Listener fn;
        bool dead;
    };
    std::vector<Subscriber> listeners_;
    bool delivering_ = false;
    double deliveringUntil_ = 0;  // loop time of the frame being served
    std::vector<AccelReading> queue_;
    std::size_t head_ = 0;
};

}  // namespace plat
