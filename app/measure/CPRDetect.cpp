/*
 * Integrates acceleration twice into a displacement value and hands it to the consumer, reading by
 * reading. start() picks the source: the accelerometer reaches step() through feed(), the
 * recording through a timer and replayDue(). step() works from the previous slot of the ring and
 * the slot it writes, so a run needs only its first slot seeded. The rate is fixed during a run
 * because the drop limit and the replay timing derive from it.
 */
#include "app/measure/CPRDetect.hpp"

#include <cmath>
#include <string>

#include "app/core/Debug.hpp"
#include "app/measure/SimData.hpp"

namespace cpr {

namespace {

// Timer and frame times are sums of fractional periods; a sample due exactly at a tick must
// not slip to the next one by rounding.
constexpr double kDueSlack = 1e-6;  // periods

double signedResultant(double x, double y, double z) {
    double r = std::sqrt(x * x + y * y + z * z);
    return z < 0 ? -r : r;
}

}  // namespace

CPRDetect::CPRDetect(App& app) : app_(app) {}

// The timer and the sensor subscription hold `this`, so both must be cancelled before the object
// goes.
CPRDetect::~CPRDetect() {
    stop();
}

bool CPRDetect::start(Callback callback) {
    if (running_) return false;
    writeSlot_ = 1;
    // Zero marks that no reading has come yet and makes step() seed the filters, so the old ring
    // contents need no clearing.
    previousSlot_ = 0;
    running_ = true;
    callback_ = std::move(callback);
    // Worked out at every start, as the rate may have changed between runs: 4 / 100 gives 0.04 s.
    maxInterval_ = CPR_MAX_INTERVAL_PERIODS / freq_;
    plat::Platform& platform = app_.platform();
    if (platform.device().isSimulator()) {
        startReplay();
    } else {
        platform.accelerometer().setRate(freq_);
        sensorSubscription_ =
            platform.accelerometer().subscribe([this](const plat::AccelReading& r) { feed(r); });
    }
    return true;
}

void CPRDetect::stop() {
    // Cleared first, and tested by the loop in replayDue(), so a stop from within the callback
    // ends the catch-up. Repeated stops do no harm, as the ids are reset.
    running_ = false;
    if (replayTimer_) app_.platform().loop().cancelTimer(*replayTimer_);
    replayTimer_.reset();
    if (sensorSubscription_) app_.platform().accelerometer().unsubscribe(*sensorSubscription_);
    sensorSubscription_.reset();
}

std::optional<double> CPRDetect::setFreq(double rate) {
    if (running_ || rate < CPR_MIN_FREQ || rate > CPR_MAX_FREQ) return std::nullopt;
    freq_ = rate;
    return freq_;
}

void CPRDetect::setBeta(double beta) {
    beta_ = beta;
    app_.debug().debugLog("CPRDetect beta", beta);
}

void CPRDetect::setAlphaVel(double alpha) {
    alphaVel_ = alpha;
    app_.debug().debugLog("CPRDetect alphaVel", alpha);
}

void CPRDetect::setAlphaDisp(double alpha) {
    alphaDisp_ = alpha;
    app_.debug().debugLog("CPRDetect alphaDisp", alpha);
}

void CPRDetect::step(double x, double y, double z, double dt, std::optional<double> reported) {
    // A dropped reading leaves the slots untouched and does not reach the callback.
    if (dt > maxInterval_) return;
    const int s = writeSlot_ - 1;
    rawX_[s] = x;
    rawY_[s] = y;
    rawZ_[s] = z;
    const double r = signedResultant(x, y, z);
    if (previousSlot_ == 0) {
        // Starting gravity at the first magnitude avoids a false jump; the first output is 0.
        gravity_[s] = r;
        dynamic_[s] = velocity_[s] = highVel_[s] = disp_[s] = highDisp_[s] = 0.0;
    } else {
        const int p = previousSlot_ - 1;
        // From rest at gravity 1, r = 1.1 and dt = 0.01 with default weights give gravity 1.001, a
        // = 99, velocity 0.495 and highVel 0.4455.
        gravity_[s] = (1.0 - beta_) * gravity_[p] + beta_ * r;
        dynamic_[s] = r - gravity_[s];
        const double a = CPR_ACCEL_SCALE * dynamic_[s];
        const double aPrev = CPR_ACCEL_SCALE * dynamic_[p];
        velocity_[s] = velocity_[p] + (a + aPrev) * dt / 2.0;
        highVel_[s] = alphaVel_ * (highVel_[p] + velocity_[s] - velocity_[p]);
        disp_[s] = disp_[p] + (highVel_[s] + highVel_[p]) * dt / 2.0;
        highDisp_[s] = alphaDisp_ * (highDisp_[p] + disp_[s] - disp_[p]);
    }
    previousSlot_ = writeSlot_;
    writeSlot_ = writeSlot_ == CPR_RING_SIZE ? 1 : writeSlot_ + 1;
    if (callback_) callback_(highDisp_[s], reported);
}

void CPRDetect::startReplay() {
    plat::EventLoop& loop = app_.platform().loop();
    replayStart_ = loop.now();
    replayed_ = 0;
    replay_ = app_.require<SimData>().recording();
    replayTimer_ = loop.performWithDelay(
        1000.0 / freq_, [this](const plat::TimerEvent& e) { replayDue(e.time); }, plat::kForever);
}

void CPRDetect::replayDue(double now) {
    const double period = 1000.0 / freq_;  // ms
    // Counted from the start of the run, so late ticks catch up: at 100 per second, ticks at 16
    // and 33 ms make 1 and then 3 samples due.
    const auto due =
        static_cast<std::uint64_t>(std::floor((now - replayStart_) / period + kDueSlack));
    const double dt = 1.0 / freq_;
    // The consumer may stop the run from inside a step.
    while (running_ && replayed_ < due) {
        // The write slot wraps after CPR_RING_SIZE, so a long enough recording repeats from its
        // first sample.
        const auto position = static_cast<std::size_t>(writeSlot_ - 1);
        if (position >= replay_.size()) return;  // a recording shorter than the ring
        ++replayed_;
        const SimSample& sample = replay_[position];
        step(sample.x, sample.y, sample.z, dt, std::nullopt);
    }
}

}  // namespace cpr
