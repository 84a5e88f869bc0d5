/*
 * Links the motion chain to the analyser for a run: each value is added to the analysis and then
 * passed to the caller's callback. The results stay readable after stopCPR, which only stops the
 * readings, until the next startCPR resets them.
 */
#include "app/meter/CPRDataHandler.hpp"

#include "app/meter/CPRDetect.hpp"
#include "app/store/SaveData.hpp"

namespace cpr {

namespace {

DevicePlatform platformOf(App& app) {
    return app.platform().device().platform == "ios" ? DevicePlatform::Ios : DevicePlatform::Other;
}

}  // namespace

CPRDataHandler::CPRDataHandler(App& app) : app_(app), analyser_(platformOf(app)) {
    app.require<CPRDetect>();
}

void CPRDataHandler::startCPR(Callback callback) {
    analyser_.reset();
    callback_ = std::move(callback);
    app_.require<CPRDetect>().start([this](double x, double time, std::optional<double> interval) {
        handleSample(x, time, interval);
    });
}

void CPRDataHandler::stopCPR() {
    app_.require<CPRDetect>().stop();
}

void CPRDataHandler::handleSample(double x, double time, std::optional<double> interval) {
    // The analysis comes first, so a callback that asks for latestRate or the depth check gets an
    // answer that includes this sample.
    analyser_.add(x, time);
    if (callback_) callback_(x, interval);
}

plat::Value CPRDataHandler::rawData() const {
    const auto sums = analyser_.halfWaveSums();
    const auto records = analyser_.halfWaves();
    auto list = plat::Table::make();
    list->items().reserve(sums.size());
    // The two lists run in parallel: entry i of both belongs to the same half-wave.
    for (std::size_t i = 0; i < sums.size(); ++i) {
        list->push(plat::Table::object({{"data", sums[i]},
                                        {"startTime", records[i].startTime},
                                        {"endTime", records[i].endTime}}));
    }
    return list;
}

DetailResult CPRDataHandler::getDetailResult() {
    DetailResult result = summarise();
    app_.require<SaveData>().save(kRawDataFile, plat::Directory::Document, rawData());
    return result;
}

}  // namespace cpr
