/*
 * Each value given to add() extends the running half-wave or closes it; closing stores its sum and
 * times at the same index of two lists and, if it completes a compression, adds that index to a
 * third. The live checks and the summary work back from the newest pulse, whose index names the
 * return, with the push one place before it. reset() starts a new run but keeps the thresholds.
 */
#include "app/measure/Analyser.hpp"

#include <cmath>

namespace cpr {

Analyser::Analyser(DevicePlatform platform)
    : minDepth_(platform == DevicePlatform::Ios ? kMinDepthIos : kMinDepthOther),
      depthPerCm_(platform == DevicePlatform::Ios ? kDepthPerCmIos : kDepthPerCmOther) {
    sums_.reserve(kHalfWaveReserve);
    records_.reserve(kHalfWaveReserve);
    // A pulse takes two half-waves, so its index needs at most half the records' room.
    pulses_.reserve(kHalfWaveReserve / 2);
}

void Analyser::reset() {
    startTime_.reset();
    stopTime_.reset();
    openTime_.reset();
    runningSum_ = 0;
    sums_.clear();
    records_.clear();
    pulses_.clear();
}

void Analyser::add(double x, double now) {
    segment(x, now);
    if (std::abs(x) > validThreshold_) {
        if (!startTime_) startTime_ = now;
        stopTime_ = now;
    }
}

void Analyser::segment(double x, double now) {
    const double t = validThreshold_;
    if (std::abs(x) > t && !openTime_) openTime_ = now;
    // The sign of the running sum tells which side the half-wave is on. With a threshold of 0.5,
    // the values 0.2, 3, 5, 0.1 close a half-wave of 8.2 at the last one, and 0.1 begins the next
    // sum.
    const bool ends = runningSum_ > 0 ? x < t : x > -t;
    if (ends) {
        if (openTime_) closeHalfWave(now);
        runningSum_ = x;
    } else {
        runningSum_ += x;
    }
}

void Analyser::closeHalfWave(double now) {
    sums_.push_back(runningSum_);
    const std::size_t i = sums_.size() - 1;
    const bool complete = i > 0 && sums_[i] < 0 && sums_[i - 1] > 0;
    records_.push_back({*openTime_, now, complete});
    if (complete) pulses_.push_back(i);
    openTime_.reset();
}

RateCheck Analyser::latestRate() const {
    // The walk back over the records, done on the pulse index: `newest` is the start of the
    // record before the last one visited while one pulse has been counted, which lies between
    // the newest pulse and the one before it; `oldest` is the push start of pulse N + 1.
    const double n = pulsesForRate_;
    const double needed = n + 1;
    if (needed < 2 || needed != std::floor(needed) ||
        needed > static_cast<double>(pulses_.size())) {
        return {RateVerdict::InRange, std::nullopt};
    }
    const std::size_t count = pulses_.size();
    const std::size_t newestPulse = pulses_[count - 1];
    const std::size_t secondPulse = pulses_[count - 2];
    // Pulses lie at least two records apart, so the subtraction cannot wrap. With pulses at 9 and
    // 11, the start of record 10, the newest push, is used.
    const std::size_t lastVisited = newestPulse - 2 > secondPulse ? secondPulse + 1 : newestPulse;
    const double newest = records_[lastVisited - 1].startTime;
    const std::size_t oldestPulse = pulses_[count - static_cast<std::size_t>(needed)];
    const double oldest = records_[oldestPulse - 1].startTime;
    // With N = 5, six push starts span five periods: from 0 to 2750 ms the mean is 550 ms, within
    // the default 500 to 600.
    const double period = (newest - oldest) / n;
    if (period > maxMeanPeriod_) return {RateVerdict::TooSlow, period};
    if (period < minMeanPeriod_) return {RateVerdict::TooFast, period};
    return {RateVerdict::InRange, period};
}

bool Analyser::latestDepthOutOfBand() const {
    double counted = 0;
    bool result = true;
    for (std::size_t i = pulses_.size(); i > 0; --i) {
        counted += 1;
        const double d = sums_[pulses_[i - 1] - 1];
        if (minDepth_ < d && d < maxDepth_) {
            result = false;
            break;
        }
        if (counted >= pulsesForDepth_) break;
    }
    return counted >= pulsesForDepth_ ? result : false;
}

std::optional<bool> Analyser::latestRecoilFull() const {
    if (pulses_.empty()) return std::nullopt;
    const std::size_t k = pulses_.back();
    // The return's sum is negative, so this is what is left of the push: 20 and -17 leave 3, under
    // the default limit of 4, which is full recoil.
    return sums_[k] + sums_[k - 1] < recoilMaxDiff_;
}

DetailResult Analyser::summarise() const {
    DetailResult r;
    r.totalPlayTime = stopTime_.value_or(0) - startTime_.value_or(0);
    double depthTotal = 0;
    std::optional<double> later;
    for (std::size_t i = pulses_.size(); i > 0; --i) {
        const std::size_t k = pulses_[i - 1];  // the return; its push is k - 1
        const double ret = sums_[k];
        const double push = sums_[k - 1];
        ++r.totalPulse;
        depthTotal += push;
        // A push exactly on an edge counts as correct here, while latestDepthOutOfBand counts it
        // as outside.
        if (push > maxDepth_) {
            ++r.tooDeepCount;
        } else if (push < minDepth_) {
            ++r.tooNarrowCount;
        } else {
            ++r.correctDepthCount;
        }
        if (ret + push < recoilMaxDiff_) ++r.correctRecoilCount;
        if (later && *later - records_[k].endTime > kPauseMinGapMs) {
            // The whole gap counts, not just the part over the limit: a gap of 4000 ms adds 4000.
            r.fractionTime += *later - records_[k].endTime;
        }
        later = records_[k - 1].startTime;
    }
    if (r.totalPulse > 0) {
        r.averagePulseRate = r.totalPlayTime / r.totalPulse;
        // At 5.8 per cm a mean push of 23.2 gives 4, and subtracting the offset of -2 makes it 6
        // cm.
        r.averageDepth = (depthTotal / r.totalPulse) / depthPerCm_ - kDepthCmOffset;
    }
    return r;
}

}  // namespace cpr
