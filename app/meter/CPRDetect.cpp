/*
 * Runs the signal chain from one of two sources, chosen at the start of a run: live accelerometer
 * readings, which pass through feed() and the resampler, or a recording that a timer replays. Both
 * paths meet in step(), which calls the consumer when the chain yields a value. Rate, resampler
 * and replay schedule have to agree, so the rate is fixed while a run is on.
 */
#include "app/meter/CPRDetect.hpp"

#include <cmath>

#include "app/core/Debug.hpp"
#include "app/meter/SimData.hpp"

namespace cpr {

CPRDetect::CPRDetect(App& app) : app_(app), resampler_(nullptr) {}

CPRDetect::~CPRDetect() {
    // The timer and the sensor subscription hold callbacks that capture this, so they must be gone
    // before the object is.
    stop();
}

bool CPRDetect::start(Callback callback) {
    if (running_) return false;
    chain_.start();
    // A fresh resampler for each run carries no leftover readings over and picks up a rate changed
    // since the last run.
    resampler_ = Resampler(
        [this](const ResampledReading& r) {
            // r.t is in seconds and the time line in ms: a first arrival at 5000 and an r.t of
            // 0.02 give 5020. It is set before step(), so the consumer can ask for readingTime()
            // from inside its callback.
            readingTime_ = firstArrival_.value_or(0) + r.t * 1000.0;
            step(r.x, r.y, r.z, r.dt, r.dt);
        },
        chain_.rate());
    carriedInterval_ = 0;
    firstArrival_.reset();
    readingTime_.reset();
    implausibleEvents_ = 0;
    running_ = true;
    callback_ = std::move(callback);
    plat::Platform& platform = app_.platform();
    if (platform.device().isSimulator()) {
        startReplay();
    } else {
        platform.accelerometer().setRate(chain_.rate());
        sensorSubscription_ =
            platform.accelerometer().subscribe([this](const plat::AccelReading& r) { feed(r); });
    }
    return true;
}

void CPRDetect::stop() {
    // Cleared first, since replayDue() checks it between samples. Calling stop() again is harmless
    // to the bookkeeping: both ids are empty by then.
    running_ = false;
    if (replayTimer_) app_.platform().loop().cancelTimer(*replayTimer_);
    replayTimer_.reset();
    if (sensorSubscription_) app_.platform().accelerometer().unsubscribe(*sensorSubscription_);
    sensorSubscription_.reset();
}

std::optional<double> CPRDetect::setFreq(double rate) {
    if (running_) return std::nullopt;
    return chain_.setRate(rate);
}

void CPRDetect::setBeta(double beta) {
    chain_.setBeta(beta);
    app_.debug().debugLog("CPRDetect beta", beta);
}

void CPRDetect::setAlphaVel(double alpha) {
    chain_.setAlphaVel(alpha);
    app_.debug().debugLog("CPRDetect alphaVel", alpha);
}

void CPRDetect::setAlphaDisp(double alpha) {
    chain_.setAlphaDisp(alpha);
    app_.debug().debugLog("CPRDetect alphaDisp", alpha);
}

void CPRDetect::feed(const plat::AccelReading& reading) {
    if (!plausibleReading(reading.x, reading.y, reading.z, reading.interval)) {
        ++implausibleEvents_;
        // Two dropped readings of 0.01 s followed by a good one of 0.01 s give the good one an
        // interval of 0.03 s. An interval that is not finite or not positive is left out, because
        // one NaN would spoil the sum.
        if (std::isfinite(reading.interval) && reading.interval > 0)
            carriedInterval_ += reading.interval;
        return;
    }
    const double interval = reading.interval + carriedInterval_;
    carriedInterval_ = 0;
    // Has to come before the resampler is fed, whose callback adds its own time to this value.
    if (!firstArrival_) firstArrival_ = reading.time;
    resampler_.eventAfter(interval, reading.x, reading.y, reading.z);
}

double CPRDetect::readingTime() const {
    return readingTime_.value_or(app_.platform().now());
}

void CPRDetect::step(double x, double y, double z, double dt, std::optional<double> reported) {
    const std::optional<double> displacement = chain_.step(x, y, z, dt);
    if (displacement && callback_) callback_(*displacement, reported);
}

void CPRDetect::startReplay() {
    plat::EventLoop& loop = app_.platform().loop();
    schedule_.start(loop.now(), chain_.rate());
    replay_ = app_.require<SimData>().recording();
    replayTimer_ = loop.performWithDelay(
        schedule_.period(), [this](const plat::TimerEvent& e) { replayDue(e.time); },
        plat::kForever);
}

void CPRDetect::replayDue(double now) {
    const double dt = 1.0 / chain_.rate();
    // The consumer may stop the run from inside a step.
    for (std::uint64_t due = schedule_.pending(now); running_ && due > 0; --due) {
        // Read again for each sample, as step() works on the chain in between.
        const auto position = static_cast<std::size_t>(chain_.writeSlot());
        if (position >= replay_.size()) return;  // a recording shorter than the ring
        schedule_.take();
        const SimSample& sample = replay_[position];
        step(sample.x, sample.y, sample.z, dt, std::nullopt);
    }
}

}  // namespace cpr
