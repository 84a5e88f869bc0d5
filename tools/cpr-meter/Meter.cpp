#include "Meter.hpp"

#include <filesystem>

#include "app/core/App.hpp"
#include "app/measure/CPRDetect.hpp"
#include "platform/backends/headless/HeadlessBackend.hpp"
#include "platform/core/Platform.hpp"

namespace cpr::meter {

namespace {

// A platform that writes nothing: the tool only reads.
plat::PlatformOptions toolPlatform(const MeterOptions& options, const char* environment) {
    plat::PlatformOptions p;
    p.resourceDir = CPR_ASSETS_DIR;
    p.documentDir = std::filesystem::temp_directory_path();
    p.temporaryDir = std::filesystem::temp_directory_path();
    p.device.platform = options.platform;
    p.device.environment = environment;
    return p;
}

AppOptions toolApp() {
    AppOptions o;
    o.settings = plat::Table::make();
    return o;
}

void collect(MeterRun& run, CPRDataHandler& handler) {
    run.detail = handler.summarise();
    run.anyValid = handler.getCPRStartStopTime().first.has_value();
    run.result = makeResultSceneParams(run.detail);
    run.figures = resultFigures(run.result);
    run.passes = judge(run.figures);
    auto waves = handler.getWaveResult();
    run.halfWaveSums = waves.sums;
    run.halfWaves = waves.records;
    run.pulseMinDepth = handler.pulseMinDepth();
    run.pulseMaxDepth = PULSE_MAX_DEPTH;
}

// The consumer of the analyser: counts accepted readings, takes the live checks and keeps
// the trace when asked.
struct Consumer {
    MeterRun& run;
    CPRDataHandler& handler;
    const MeterOptions& options;
    const double& now;
    const std::size_t& readingIndex;

    void operator()(double displacement, std::optional<double>) const {
        ++run.accepted;
        if (options.keepTrace) run.trace.push_back({now, displacement});
        if (options.checkInterval > 0 &&
            run.accepted % static_cast<std::size_t>(options.checkInterval) == 0) {
            run.checks.push_back(
                {readingIndex, handler.getLastestPulseRate(), handler.isLatestdepthInRange()});
        }
    }
};

}  // namespace

MeterRun analyse(const Recording& recording, const MeterOptions& options) {
    plat::Platform platform(std::make_unique<plat::HeadlessBackend>(),
                            toolPlatform(options, "device"));
    App app(platform, toolApp());
    MeterRun run;
    run.format = recording.format;
    run.metresPerSecondSquared = recording.metresPerSecondSquared;
    run.turnedRound = recording.turnedRound;
    run.readings = recording.readings.size();

    auto& detect = app.require<CPRDetect>();
    detect.setFreq(options.rate);
    auto& handler = app.require<CPRDataHandler>();
    double now = 0;
    std::size_t readingIndex = 0;
    handler.setClock([&now] { return now; });
    if (options.checkInterval > 0)
        run.checks.reserve(
            recording.readings.size() / static_cast<std::size_t>(options.checkInterval) + 1);
    if (options.keepTrace) run.trace.reserve(recording.readings.size());
    handler.startCPR(Consumer{run, handler, options, now, readingIndex});

    const auto& rows = recording.readings;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double interval = i == 0 ? 1.0 / detect.freq() : rows[i].t - rows[i - 1].t;
        now = rows[i].t * 1000.0;
        readingIndex = i + 1;
        detect.feed({rows[i].x, rows[i].y, rows[i].z, interval, now});
    }
    handler.stopCPR();
    collect(run, handler);
    return run;
}

MeterRun simulate(double seconds, const MeterOptions& options) {
    plat::Platform platform(std::make_unique<plat::HeadlessBackend>(),
                            toolPlatform(options, "simulator"));
    App app(platform, toolApp());
    MeterRun run;
    run.format = "simulator";
    auto& detect = app.require<CPRDetect>();
    detect.setFreq(options.rate);
    auto& handler = app.require<CPRDataHandler>();
    double now = 0;
    std::size_t readingIndex = 0;
    handler.setClock([&platform, &now, &readingIndex] {
        now = platform.now();
        ++readingIndex;
        return now;
    });
    handler.startCPR(Consumer{run, handler, options, now, readingIndex});
    platform.advance(seconds * 1000.0);
    handler.stopCPR();
    run.readings = readingIndex;
    collect(run, handler);
    return run;
}

}  // namespace cpr::meter
