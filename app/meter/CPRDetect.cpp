/*
 * Carries motion readings to one callback by two routes that meet in step(). A sensor reading goes
 * through feed(), the normaliser and the resampler, whose own callback calls step(); a replayed
 * sample goes there straight from the timer. start() sets up the chain, the resampler and the time
 * base for a run, and release() ends both routes, so a new run needs a stop() first.
 */
#include "app/meter/CPRDetect.hpp"

#include <algorithm>

#include "app/core/Debug.hpp"
#include "app/meter/SimData.hpp"
#include "platform/system/MotionStatus.hpp"

namespace cpr {

namespace {

RawMotion rawOf(const plat::AccelReading& r) {
    RawMotion raw;
    raw.x = r.x;
    raw.y = r.y;
    raw.z = r.z;
    raw.unit = r.unit == plat::AccelUnit::MetresPerSecondSquared
                   ? MotionUnit::MetresPerSecondSquared
                   : MotionUnit::G;
    raw.hasValues = r.hasValues;
    raw.interval = r.interval;
    switch (r.intervalUnit) {
        case plat::IntervalUnit::Seconds:
            raw.intervalUnit = MotionIntervalUnit::Seconds;
            break;
        case plat::IntervalUnit::Milliseconds:
            raw.intervalUnit = MotionIntervalUnit::Milliseconds;
            break;
        case plat::IntervalUnit::Unknown:
            raw.intervalUnit = MotionIntervalUnit::Judged;
            break;
    }
    raw.stamp = r.stamp;
    raw.hasStamp = r.hasStamp;
    raw.arrival = r.time;
    return raw;
}

}  // namespace

CPRDetect::CPRDetect(App& app) : app_(app), resampler_(nullptr) {}

CPRDetect::~CPRDetect() {
    // Modules loaded after this one (the debug log among them) are gone by now.
    release();
}

bool CPRDetect::start(Callback callback) {
    if (running_) return false;
    chain_.start();
    // Built anew for each run, because setFreq may have changed the rate since the last one.
    resampler_ = Resampler(
        [this](const ResampledReading& r) {
            // r.t is in seconds from the run's first reading: with firstTime_ = 5000 ms and r.t =
            // 0.25 the value is timed 5250 ms.
            step(r.x, r.y, r.z, r.dt, firstTime_.value_or(0) + r.t * 1000.0, r.dt);
        },
        chain_.rate());
    normaliser_.reset();
    firstTime_.reset();
    running_ = true;
    callback_ = std::move(callback);
    plat::Platform& platform = app_.platform();
    if (platform.device().isSimulator()) {
        startReplay();
    } else {
        // Whether this run's readings carry gravity is for them to show.
        auto& status = platform.get<plat::MotionStatus>();
        // The last run's verdict must not stand for this one; other states, Insecure among them,
        // are kept.
        if (status.state() == plat::MotionState::NoGravity) status.set(plat::MotionState::Unknown);
        plat::Accelerometer& sensor = platform.accelerometer();
        sensor.setRate(chain_.rate());
        sensorSubscription_ = sensor.subscribe(
            [this, &sensor](const plat::AccelReading& r) { feed(r, sensor.following()); });
    }
    return true;
}

void CPRDetect::stop() {
    // Has to precede release(), which clears the two fields tested here. A replay has no
    // subscription and logs nothing.
    if (running_ && sensorSubscription_) {
        app_.debug().debugLog("CPRDetect readings set aside", "without values",
                              static_cast<double>(normaliser_.emptyCount()), "implausible",
                              static_cast<double>(droppedReadings()), "without gravity",
                              static_cast<double>(normaliser_.withoutGravityCount()));
    }
    release();
}

// Clearing each handle after use makes a second call harmless, as when the destructor follows
// stop().
void CPRDetect::release() {
    running_ = false;
    if (replayTimer_) app_.platform().loop().cancelTimer(*replayTimer_);
    replayTimer_.reset();
    if (sensorSubscription_) app_.platform().accelerometer().unsubscribe(*sensorSubscription_);
    sensorSubscription_.reset();
}

std::optional<double> CPRDetect::setFreq(double rate) {
    // The resampler, the sensor and the replay schedule took the rate at start(), so it must not
    // change under them.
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

void CPRDetect::feed(const plat::AccelReading& reading,
                     std::span<const plat::AccelReading> following) {
    // With 300 readings following, 256 are passed on and the last argument is false, which tells
    // the normaliser that the list was cut.
    const std::size_t count = std::min(following.size(), following_.size());
    for (std::size_t i = 0; i < count; ++i)
        following_[i] = rawOf(following[i]);
    const NormalisedMotion m =
        normaliser_.add(rawOf(reading), std::span<const RawMotion>(following_.data(), count),
                        count == following.size());
    tellMotionState(m);
    if (m.kind != NormalisedMotion::Kind::Reading) return;
    // Set before the resampler runs, because its callback adds this time to each reading it makes.
    if (!firstTime_) firstTime_ = m.time;
    resampler_.eventAfter(m.dt, m.x, m.y, m.z);
}

void CPRDetect::tellMotionState(const NormalisedMotion& reading) {
    auto& status = app_.platform().get<plat::MotionStatus>();
    if (status.state() == plat::MotionState::Insecure) return;
    // Missing gravity outranks a usable reading; a reading set aside for another reason leaves the
    // state as it was.
    if (normaliser_.noGravity()) {
        status.set(plat::MotionState::NoGravity);
    } else if (reading.kind == NormalisedMotion::Kind::Reading) {
        status.set(plat::MotionState::Delivering);
    }
}

void CPRDetect::step(double x, double y, double z, double dt, double time,
                     std::optional<double> reported) {
    const std::optional<double> displacement = chain_.step(x, y, z, dt);
    if (displacement && callback_) callback_(*displacement, time, reported);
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
        const auto position = static_cast<std::size_t>(chain_.writeSlot());
        if (position >= replay_.size()) return;  // a recording shorter than the ring
        schedule_.take();
        const SimSample& sample = replay_[position];
        // At a rate of 50 each sample has a dt of 0.02 s however late the tick comes; samples
        // caught up in one tick share its time.
        step(sample.x, sample.y, sample.z, dt, now, std::nullopt);
    }
}

}  // namespace cpr
