/*
 * Passes each reading to the signal chain with the time since the one before; a reading that
 * yields a displacement goes through accepted() to the analyser, the trace and the live checks.
 * collect() then turns the analyser's state into figures and a verdict. A recording enters through
 * reading() and leaves through finish(), while simulate() drives the chain itself on a simulated
 * frame clock and shares the rest. Summing up moves the run out of the session, so it is done
 * once, after the last reading.
 */
#include "Meter.hpp"

#include "app/measure/SimRecording.hpp"

namespace cpr::meter {

namespace {

// The desktop simulator's display frames, on which its replay timer is served.
constexpr double kFramesPerSecond = 60.0;

DevicePlatform platformOf(const MeterOptions& options) {
    return options.platform == "ios" ? DevicePlatform::Ios : DevicePlatform::Other;
}

}  // namespace

MeterSession::MeterSession(const MeterOptions& options)
    : options_(options), analyser_(platformOf(options)) {
    if (options.keepTrace && options.chartSpan) {
        run_.chartTrace.emplace(options.chartSpan->first, options.chartSpan->second);
    }
    chain_.setRate(options.rate);
    chain_.start();
    analyser_.reset();
}

void MeterSession::accepted(double displacement, double nowMs, std::size_t readingIndex) {
    analyser_.add(displacement, nowMs);
    ++run_.accepted;
    if (run_.chartTrace) {
        run_.chartTrace->add(nowMs, displacement);
    } else if (options_.keepTrace) {
        run_.trace.push_back({nowMs, displacement});
    }
    // The interval is tested first, since 0 would make the remainder a division by zero. With 50,
    // checks follow accepted readings 50, 100, 150, and the analyser already holds the current
    // one.
    if (options_.checkInterval > 0 &&
        run_.accepted % static_cast<std::size_t>(options_.checkInterval) == 0) {
        run_.checks.push_back(
            {readingIndex, analyser_.latestRate(), analyser_.latestDepthOutOfBand()});
    }
}

void MeterSession::reading(const RecordedReading& r) {
    // The first reading has no predecessor and gets the nominal period, 0.01 s at 100 Hz.
    // previousT_ moves on even when the chain yields nothing, so the next interval is counted from
    // that reading, not from the last accepted one.
    const double interval = run_.readings == 0 ? 1.0 / chain_.rate() : r.t - previousT_;
    previousT_ = r.t;
    ++run_.readings;
    const double now = r.t * 1000.0;
    if (auto displacement = chain_.step(r.x, r.y, r.z, interval)) {
        accepted(*displacement, now, run_.readings);
    }
}

MeterRun MeterSession::collect() {
    MeterRun run = std::move(run_);
    run.detail = analyser_.summarise();
    run.anyValid = analyser_.startTime().has_value();
    run.result = makeResultSceneParams(run.detail);
    run.figures = resultFigures(run.result);
    run.passes = judge(run.figures);
    run.halfWaveCount = analyser_.halfWaveSums().size();
    if (options_.keepHalfWaves) {
        const auto sums = analyser_.halfWaveSums();
        const auto records = analyser_.halfWaves();
        run.halfWaveSums.assign(sums.begin(), sums.end());
        run.halfWaves.assign(records.begin(), records.end());
    }
    run.pulseMinDepth = analyser_.minDepth();
    run.pulseMaxDepth = analyser_.maxDepth();
    return run;
}

MeterRun MeterSession::finish(const RecordingUnits& units) {
    MeterRun run = collect();
    run.format = units.format;
    run.metresPerSecondSquared = units.metresPerSecondSquared;
    run.turnedRound = units.turnedRound;
    return run;
}

MeterRun analyse(const Recording& recording, const MeterOptions& options) {
    MeterSession session(options);
    for (const RecordedReading& r : recording.readings)
        session.reading(r);
    RecordingUnits units;
    units.format = recording.format;
    units.metresPerSecondSquared = recording.metresPerSecondSquared;
    units.turnedRound = recording.turnedRound;
    return session.finish(units);
}

MeterRun simulate(double seconds, const MeterOptions& options) {
    // The replay as the simulator runs it: a repeating timer of one period, served at most
    // once per display frame, each tick running every sample due by the frame's time.
    MeterSession session(options);
    const SimRecording recording = passRecording();
    ReplaySchedule schedule;
    schedule.start(0.0, session.chain_.rate());
    const double dt = 1.0 / session.chain_.rate();
    const double end = seconds * 1000.0;  // ms
    double now = 0;                       // ms
    double timerDue = schedule.period();  // ms
    std::uint64_t frames = 0;
    while (now < end) {
        ++frames;
        // Frame times come from the frame count, not from a running sum, so rounding errors do not
        // build up.
        now = std::max(now, static_cast<double>(frames) * 1000.0 / kFramesPerSecond);
        if (timerDue > now) continue;
        // The due time moves on by one period, not to the frame's time. With a 10 ms period it
        // falls behind the 16.7 ms frames, so each frame ticks once and pending() gives the
        // samples to catch up on.
        timerDue += schedule.period();
        for (std::uint64_t due = schedule.pending(now); due > 0; --due) {
            const auto position = static_cast<std::size_t>(session.chain_.writeSlot());
            if (position >= recording.size()) break;
            schedule.take();
            const SimSample& s = recording[position];
            if (auto d = session.chain_.step(s.x, s.y, s.z, dt)) {
                // Only samples that yield a displacement are counted here, so readings equals
                // accepted; samples run in one frame share its time.
                ++session.run_.readings;
                session.accepted(*d, now, session.run_.readings);
            }
        }
    }
    MeterRun run = session.collect();
    run.format = "simulator";
    return run;
}

}  // namespace cpr::meter
