#include "app/measure/CPRResult.hpp"

#include <cmath>

namespace cpr {

double roundHalfUp(double value) {
    return std::floor(value + 0.5);
}

double roundToTenths(double ms) {
    return roundHalfUp(ms / 100.0) / 10.0;
}

ResultSceneParams makeResultSceneParams(const DetailResult& d, std::vector<double> highPassData) {
    ResultSceneParams p;
    p.highPassData = std::move(highPassData);
    p.averagePulseRate = roundToTenths(d.averagePulseRate);
    p.second = roundToTenths(d.totalPlayTime);
    p.totalCompressCount = d.totalPulse;
    p.totalPauseTime = roundToTenths(d.fractionTime);
    p.passPeak = d.correctDepthCount;
    p.recoilPass = d.correctRecoilCount;
    p.tooDeepCount = d.tooDeepCount;
    p.tooNCount = d.tooNarrowCount;
    p.averageDepth = d.averageDepth;
    return p;
}

ResultFigures resultFigures(const ResultSceneParams& p) {
    ResultFigures f;
    if (p.second > 0) {
        f.rate = roundHalfUp(p.totalCompressCount / p.second * 60);
        f.pause = roundHalfUp(p.totalPauseTime / p.second * 100);
    }
    if (p.totalCompressCount > 0) {
        const double count = p.totalCompressCount;
        f.recoil = roundHalfUp(p.recoilPass / count * 100);
        f.depth = roundHalfUp(p.passPeak / count * 100);
    }
    return f;
}

ResultVerdict judge(const ResultFigures& f) {
    ResultVerdict v;
    v.rate = f.rate && *f.rate > RESULT_RATE_MIN && *f.rate < RESULT_RATE_MAX;
    v.pause = f.pause && *f.pause < RESULT_PAUSE_MAX;
    v.recoil = f.recoil && *f.recoil >= RESULT_RECOIL_MIN;
    v.depth = f.depth && *f.depth >= RESULT_DEPTH_MIN;
    v.overall = v.rate && v.pause && v.recoil && v.depth;
    return v;
}

}  // namespace cpr
