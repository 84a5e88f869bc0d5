/*
 * Runs a compression measurement on top of CPRDetect and keeps its half-waves for live checks, a
 * summary and a saved file. startCPR() clears the run state and hooks handleSample() to the
 * detector; a sample then passes through segment() and, when a half-wave ends, closeHalfWave(),
 * before the caller's callback sees it. Stopping leaves the lists in place, so results can be read
 * until the next start. Entries in pulses_ count from 1, while sums_ and records_ are indexed from
 * 0.
 */
#include "app/measure/CPRDataHandler.hpp"

#include <cmath>

#include "app/measure/CPRDetect.hpp"
#include "app/store/SaveData.hpp"

namespace cpr {

CPRDataHandler::CPRDataHandler(App& app) : app_(app) {
    const bool iOS = app.platform().device().platform == "ios";
    minDepth_ = iOS ? PULSE_MIN_DEPTH_IOS : PULSE_MIN_DEPTH_OTHER;
    depthCmDivisor_ = iOS ? DEPTH_CM_DIVISOR_IOS : DEPTH_CM_DIVISOR_OTHER;
    plat::Platform& platform = app.platform();
    // The capture refers to the platform object itself, not to the local name, so the clock works
    // after the constructor for as long as the platform lives.
    clock_ = [&platform] { return platform.now(); };
    sums_.reserve(kHalfWaveReserve);
    records_.reserve(kHalfWaveReserve);
    pulses_.reserve(kHalfWaveReserve / 2);
}

// State is cleared before the detector starts, so the first sample meets empty lists. The function
// handed over holds `this`: the handler must outlive the run.
void CPRDataHandler::startCPR(Callback callback) {
    startTime_.reset();
    stopTime_.reset();
    openTime_.reset();
    runningSum_ = 0;
    sums_.clear();
    records_.clear();
    pulses_.clear();
    callback_ = std::move(callback);
    app_.require<CPRDetect>().start(
        [this](double x, std::optional<double> interval) { handleSample(x, interval); });
}

void CPRDataHandler::stopCPR() {
    app_.require<CPRDetect>().stop();
}

void CPRDataHandler::handleSample(double x, std::optional<double> interval) {
    const double now = clock_();
    segment(x, now);
    if (std::abs(x) > validThres_) {
        if (!startTime_) startTime_ = now;
        stopTime_ = now;
    }
    // Called last, so a callback that asks for the rate or depth check already sees a half-wave
    // closed by this sample.
    if (callback_) callback_(x, interval);
}

void CPRDataHandler::segment(double x, double now) {
    const double t = validThres_;
    if (std::abs(x) > t && !openTime_) openTime_ = now;
    // A sum of zero or less is treated as the negative side, so in-band values keep replacing the
    // sum until an excursion begins.
    const bool ends = runningSum_ > 0 ? x < t : x > -t;
    if (ends) {
        if (openTime_) closeHalfWave(now);
        runningSum_ = x;
    } else {
        runningSum_ += x;
    }
}

void CPRDataHandler::closeHalfWave(double now) {
    sums_.push_back(runningSum_);
    const std::size_t i = sums_.size();
    // Here i is the 1-based number of the new record: its own sum is at i - 1 and the push before
    // it at i - 2.
    const bool complete = i > 1 && sums_[i - 1] < 0 && sums_[i - 2] > 0;
    records_.push_back({*openTime_, now, complete});
    if (complete) pulses_.push_back(i);
    openTime_.reset();
}

RateCheck CPRDataHandler::getLastestPulseRate() const {
    // The walk back over the records, done on the pulse index: `newest` is the start of the
    // record before the last one visited while one pulse has been counted, which lies between
    // the newest pulse and the one before it; `oldest` is the push start of pulse N + 1.
    const double n = pulseCountRate_;
    const double needed = n + 1;
    // Refuses a fractional or too small count and a run with fewer than N + 1 pulses, so the
    // indices below stay within pulses_.
    if (needed < 2 || needed != std::floor(needed) ||
        needed > static_cast<double>(pulses_.size())) {
        return {0, std::nullopt};
    }
    const std::size_t count = pulses_.size();
    const std::size_t newestPulse = pulses_[count - 1];
    const std::size_t secondPulse = pulses_[count - 2];
    const std::size_t lastVisited = newestPulse - 2 > secondPulse ? secondPulse + 1 : newestPulse;
    const double newest = records_[lastVisited - 2].startTime;
    const std::size_t oldestPulse = pulses_[count - static_cast<std::size_t>(needed)];
    const double oldest = records_[oldestPulse - 2].startTime;
    // With N = 5, a newest start at 2750 ms and an oldest at 0 give 2750 / 5 = 550 ms, in range
    // under the default limits of 500 and 600.
    const double period = (newest - oldest) / n;
    if (period > maxAveragePeriod_) return {1, period};
    if (period < minAveragePeriod_) return {-1, period};
    return {0, period};
}

bool CPRDataHandler::isLatestdepthInRange() const {
    double counted = 0;
    bool result = true;
    for (std::size_t i = pulses_.size(); i > 0; --i) {
        counted += 1;
        const double d = sums_[pulses_[i - 1] - 2];
        // One push inside the band settles the answer, so the walk stops early.
        if (minDepth_ < d && d < maxDepth_) {
            result = false;
            break;
        }
        if (counted >= pulseCountDepth_) break;
    }
    return counted >= pulseCountDepth_ ? result : false;
}

DetailResult CPRDataHandler::summarise() const {
    DetailResult r;
    r.totalPlayTime = stopTime_.value_or(0) - startTime_.value_or(0);
    double depthTotal = 0;
    std::optional<double> later;
    for (std::size_t i = pulses_.size(); i > 0; --i) {
        const std::size_t k = pulses_[i - 1];
        const double ret = sums_[k - 1];
        const double push = sums_[k - 2];
        ++r.totalPulse;
        depthTotal += push;
        if (push > maxDepth_) {
            ++r.tooDeepCount;
        } else if (push < minDepth_) {
            ++r.tooNarrowCount;
        } else {
            ++r.correctDepthCount;
        }
        // The return's sum is negative, so this is what it failed to undo: a push of 22 and a
        // return of -20 leave 2, below the default 4, and count as correct.
        if (ret + push < recoilMaxDiff_) ++r.correctRecoilCount;
        // The walk runs from newest to oldest, so `later` is the push start of the following
        // pulse. A gap of 4000 ms is added whole, not just the part above 3000.
        if (later && *later - records_[k - 1].endTime > PAUSE_MIN_GAP) {
            r.fractionTime += *later - records_[k - 1].endTime;
        }
        later = records_[k - 2].startTime;
    }
    if (r.totalPulse > 0) {
        r.averagePulseRate = r.totalPlayTime / r.totalPulse;
        r.averageDepth = (depthTotal / r.totalPulse) / depthCmDivisor_ - DEPTH_CM_OFFSET;
    }
    return r;
}

plat::Value CPRDataHandler::rawData() const {
    auto list = plat::Table::make();
    list->items().reserve(sums_.size());
    // closeHalfWave() appends to both lists and startCPR() clears both, so one index serves them.
    for (std::size_t i = 0; i < sums_.size(); ++i) {
        list->push(plat::Table::object({{"data", sums_[i]},
                                        {"startTime", records_[i].startTime},
                                        {"endTime", records_[i].endTime}}));
    }
    return list;
}

DetailResult CPRDataHandler::getDetailResult() {
    DetailResult result = summarise();
    app_.require<SaveData>().save(kRawDataFile, plat::Directory::Document, rawData());
    return result;
}

}  // namespace cpr
