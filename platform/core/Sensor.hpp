// The motion sensor: raw accelerometer readings in g at a settable rate.
//
// A source (the device driver, a recording fed by --motion, a test) queues readings with the
// loop time at which they arrive; each is delivered to the subscribers in the sensor phase of
// the first frame at or after that time, in order, with its interval since the previous
// reading in seconds. Delivery allocates nothing once the queue has grown to its working size.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace plat {

class EventLoop;

struct AccelReading {
    double x = 0.0, y = 0.0, z = 0.0;  // g
    double interval = 0.0;             // s since the previous reading
    double time = 0.0;                 // loop time of arrival, ms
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
    std::vector<AccelReading> queue_;
    std::size_t head_ = 0;
};

}  // namespace plat
