/*
 * Recorded readings are measured on one or several tracks side by side, each with its own scale,
 * signal chain and analyser. A reading passes through the session's resampler, whose callback
 * scales and steps the chains; each displacement that comes out goes to that track's analyser and,
 * if kept, its chart trace. Which scale was right may be known only at the end, so finishing picks
 * the track that matches the decided units. Finishing moves the checks and trace out of the track,
 * so a session gives its run once. The simulated run bypasses the resampler and drives a single
 * track from a replay clock.
 */
#include "Meter.hpp"

#include <algorithm>
#include <cmath>

#include "app/measure/SimRecording.hpp"

namespace cpr::meter {

namespace {

// The desktop simulator's display frames, on which its replay timer is served.
constexpr double kFramesPerSecond = 60.0;

// Just the exact text "ios" selects Ios; any other text, an empty one included, gives Other.
DevicePlatform platformOf(const MeterOptions& options) {
    return options.platform == "ios" ? DevicePlatform::Ios : DevicePlatform::Other;
}

// Every factor the reader can decide on: g or m/s², as the file has it or turned round
// (RecordingReader::finish computes them the same way, so they compare exactly).
std::vector<double> everyScale() {
    // Each negative scale follows its positive one, because a track can only borrow from a track
    // before it.
    const double metres = 1.0 / STANDARD_GRAVITY;
    return {1.0, -1.0, metres, -metres};
}

}  // namespace

// Needs width_ above zero and a time not before first_. With first_ 1000 and width_ 50, time 1120
// gives floor(2.4), span 2.
std::size_t ChartTrace::index(double time) const {
    return static_cast<std::size_t>(std::floor((time - first_) / width_));
}

// Until the first coarsening width_ is 0 and each point gets a bucket of its own; after that,
// points in the last bucket's span are merged into it.
void ChartTrace::add(double time, double displacement) {
    if (buckets_.empty()) first_ = time;
    last_ = time;
    if (width_ > 0 && !buckets_.empty()) {
        Bucket& b = buckets_.back();
        // Any time stored in a bucket lies in its span, so loT is enough to identify the span.
        if (index(time) == index(b.loT)) {
            ++b.count;
            if (displacement < b.lo) b.lo = displacement, b.loT = time;
            if (displacement > b.hi) b.hi = displacement, b.hiT = time;
            return;
        }
    }
    if (buckets_.size() == kMaxBuckets) {
        coarsen();
        // last_ already holds the new time, so the first width covers this point too. Were
        // kMaxBuckets 8, points at 0 to 70 ms would fill it; one at 80 makes the width 80 / 4 =
        // 20, leaves four buckets and opens a fifth. If there is still no room, the call coarsens
        // again.
        add(time, displacement);
        return;
    }
    buckets_.push_back({displacement, time, displacement, time, 1});
}

// Twice as wide spans (the first time: half as many spans as buckets over the trace so far),
// the buckets of each span merged into one.
void ChartTrace::coarsen() {
    // The lower bound keeps the width positive when all times are equal, since index() divides by
    // it.
    width_ = width_ > 0 ? 2 * width_
                        : std::max((last_ - first_) / static_cast<double>(kMaxBuckets / 2), 1e-9);
    // Merging is done in place: `out` never passes `i`, so no bucket is overwritten before it is
    // read.
    std::size_t out = 0;
    for (std::size_t i = 0; i < buckets_.size(); ++i) {
        const Bucket& b = buckets_[i];
        if (out > 0 && index(buckets_[out - 1].loT) == index(b.loT)) {
            Bucket& m = buckets_[out - 1];
            m.count += b.count;
            if (b.lo < m.lo) m.lo = b.lo, m.loT = b.loT;
            if (b.hi > m.hi) m.hi = b.hi, m.hiT = b.hiT;
        } else {
            buckets_[out++] = b;
        }
    }
    buckets_.resize(out);
}

MeterSession::MeterSession(const MeterOptions& options, bool converted)
    : MeterSession(options, converted ? std::vector<double>{1.0} : everyScale()) {}

MeterSession::MeterSession(const MeterOptions& options, double scale)
    : MeterSession(options, std::vector<double>{scale}) {}

// The resampler's callback holds `this`, so the session must stay at its address while it is fed.
MeterSession::MeterSession(const MeterOptions& options, const std::vector<double>& scales)
    : options_(options),
      resampler_([this](const ResampledReading& r) { resampled(r); }, options.rate) {
    tracks_.reserve(scales.size());
    for (double scale : scales) {
        Track& t =
            tracks_.emplace_back(Track{scale, -1, {}, Analyser(platformOf(options)), 0, {}, {}});
        for (std::size_t i = 0; i + 1 < tracks_.size(); ++i) {
            // The comparison is exact. With all four scales, tracks 1 and 3 mirror 0 and 2; a lone
            // track mirrors nothing.
            if (tracks_[i].scale == -scale) t.mirrorOf = static_cast<int>(i);
        }
        t.chain.setRate(options.rate);
        t.chain.start();
        t.analyser.reset();
        if (options.keepTrace) t.trace.emplace();
    }
    input_.chainRate = options.rate;
}

void MeterSession::accepted(Track& track, const MeterOptions& options, double displacement,
                            double nowMs, std::size_t readingIndex) {
    // The analyser takes the displacement first, so a check made below already includes it.
    track.analyser.add(displacement, nowMs);
    ++track.accepted;
    if (track.trace) track.trace->add(nowMs, displacement);
    // An interval of zero or less means no checks, and testing it first avoids a modulo by zero.
    // With 100, checks fall at the 100th and 200th accepted displacement of this track.
    if (options.checkInterval > 0 &&
        track.accepted % static_cast<std::size_t>(options.checkInterval) == 0) {
        track.checks.push_back(
            {readingIndex, track.analyser.latestRate(), track.analyser.latestDepthOutOfBand()});
    }
}

void MeterSession::resampled(const ResampledReading& r) {
    ++input_.resampled;
    if (tracks_.size() == 1) {
        Track& track = tracks_.front();
        const double s = track.scale;
        if (auto d = track.chain.step(r.x * s, r.y * s, r.z * s, r.dt)) {
            accepted(track, options_, *d, r.t * 1000.0, input_.readings);
        }
        return;
    }
    measure(r, input_.readings, false);
    measure(r, input_.readings, true);
}

void MeterSession::readings(std::span<const RecordedReading> batch) {
    for (const RecordedReading& r : batch)
        reading(r);
}

// The tracks of one unit (g, or m/s² when `metres`): a track and its turned-round twin.
void MeterSession::measure(const ResampledReading& r, std::size_t readingIndex, bool metres) {
    const double now = r.t * 1000.0;
    auto mine = [&](const Track& t) { return (std::abs(t.scale) != 1.0) == metres; };
    // From a reading with z exactly 0 on, negation is no longer relied on: the twin takes its
    // partner's chain turned round and steps it itself. This must come before the loop, while the
    // partner has not yet stepped this reading, or the twin would take it twice.
    if (r.z == 0) {
        for (Track& track : tracks_) {
            if (track.mirrorOf < 0 || !mine(track)) continue;
            track.chain = tracks_[static_cast<std::size_t>(track.mirrorOf)].chain;
            track.chain.turnRound();
            track.mirrorOf = -1;
        }
    }
    std::array<std::optional<double>, kTracks> out;
    for (std::size_t i = 0; i < tracks_.size(); ++i) {
        Track& track = tracks_[i];
        if (!mine(track)) continue;
        if (track.mirrorOf >= 0) {
            // The partner has a lower index and the same unit, so its result is already there;
            // when it gave none, the twin gives none.
            const auto& mirrored = out[static_cast<std::size_t>(track.mirrorOf)];
            if (mirrored) out[i] = -*mirrored;
        } else {
            const double s = track.scale;
            out[i] = track.chain.step(r.x * s, r.y * s, r.z * s, r.dt);
        }
        if (out[i]) accepted(track, options_, *out[i], now, readingIndex);
    }
}

void MeterSession::reading(const RecordedReading& r) {
    if (input_.readings == 0) input_.firstTime = r.t;
    input_.lastTime = r.t;
    // Counted before the resampler is fed, because resampled() uses the count as the reading index
    // of checks.
    ++input_.readings;
    resampler_.event(r.t, r.x, r.y, r.z);
}

MeterRun MeterSession::collect(Track& track, const MeterOptions& options) {
    MeterRun run;
    const Analyser& analyser = track.analyser;
    run.platform = options.platform;
    run.detail = analyser.summarise();
    run.anyValid = analyser.startTime().has_value();
    run.result = makeResultSceneParams(run.detail);
    run.figures = resultFigures(run.result);
    run.passes = judge(run.figures);
    run.longEnough = run.result.second >= kMinScoredSeconds;
    // A run whose figures all pass still fails overall when it is shorter than kMinScoredSeconds.
    run.overall = run.passes.overall && run.longEnough;
    run.halfWaveCount = analyser.halfWaveSums().size();
    if (options.keepHalfWaves) {
        const auto sums = analyser.halfWaveSums();
        const auto records = analyser.halfWaves();
        run.halfWaveSums.assign(sums.begin(), sums.end());
        run.halfWaves.assign(records.begin(), records.end());
    }
    run.pulseMinDepth = analyser.minDepth();
    run.pulseMaxDepth = analyser.maxDepth();
    run.depthPerCm = analyser.depthPerCm();
    run.checks = std::move(track.checks);
    run.trace = std::move(track.trace);
    run.input.accepted = track.accepted;
    return run;
}

MeterRun MeterSession::finish(const RecordingUnits& units) {
    auto chosen = std::find_if(tracks_.begin(), tracks_.end(),
                               [&](const Track& t) { return t.scale == units.scale; });
    // A session of one scale gives its only track whatever units are passed, so a caller that
    // guessed the scale must compare it first, as SettlingMeter does.
    if (chosen == tracks_.end()) chosen = tracks_.begin();
    MeterRun run = collect(*chosen, options_);
    // Assigning input_ would overwrite the track's own accepted count, so it is kept aside and put
    // back.
    const std::size_t accepted = run.input.accepted;
    run.input = input_;
    run.input.accepted = accepted;
    run.input.format = units.format;
    run.input.metresPerSecondSquared = units.metresPerSecondSquared;
    run.input.turnedRound = units.turnedRound;
    if (input_.readings > 1 && input_.lastTime > input_.firstTime) {
        // Intervals are counted, not readings: 101 readings over 1 s give 100 a second. With one
        // reading or no elapsed time the field is left as it was.
        run.input.readingsPerSecond =
            static_cast<double>(input_.readings - 1) / (input_.lastTime - input_.firstTime);
    }
    return run;
}

MeterRun analyse(const Recording& recording, const MeterOptions& options) {
    // The recording's values are taken as converted already, so the single scale is 1 and the unit
    // fields set below are only reported.
    MeterSession session(options, true);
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
    MeterSession session(options, true);
    MeterSession::Track& track = session.tracks_.front();
    const SimRecording recording = passRecording();
    ReplaySchedule schedule;
    schedule.start(0.0, track.chain.rate());
    const double dt = 1.0 / track.chain.rate();
    const double end = seconds * 1000.0;  // ms
    double now = 0;                       // ms
    double timerDue = schedule.period();  // ms
    std::uint64_t frames = 0;
    std::size_t samples = 0;
    while (now < end) {
        ++frames;
        now = std::max(now, static_cast<double>(frames) * 1000.0 / kFramesPerSecond);
        if (timerDue > now) continue;
        // The timer moves on one period per served frame, even if several have passed. With a 10
        // ms period, the frame at 16.7 ms serves the tick due at 10 and the one at 33.3 ms that
        // due at 20; the samples in between are caught up by the loop below.
        timerDue += schedule.period();
        for (std::uint64_t due = schedule.pending(now); due > 0; --due) {
            // The chain's write slot, read before the step, chooses the sample, so replay and
            // chain stay aligned.
            const auto position = static_cast<std::size_t>(track.chain.writeSlot());
            if (position >= recording.size()) break;
            schedule.take();
            const SimSample& s = recording[position];
            if (auto d = track.chain.step(s.x, s.y, s.z, dt)) {
                ++samples;
                // All samples run in one frame carry that frame's time, not their own due times.
                MeterSession::accepted(track, session.options_, *d, now, samples);
            }
        }
    }
    MeterRun run = MeterSession::collect(track, session.options_);
    run.input.format = "simulator";
    // Only steps that gave a displacement are counted here.
    run.input.readings = samples;
    run.input.resampled = samples;
    run.input.chainRate = track.chain.rate();
    run.input.readingsPerSecond = track.chain.rate();
    // The last frame is the first at or after the end, so this can exceed `seconds`: 0.01 s ends
    // at about 0.0167.
    run.input.lastTime = now / 1000.0;
    return run;
}

}  // namespace cpr::meter
