// What a full history costs: reading the store's enciphered file of kHistoryLimit records,
// appending to it as a result screen does, and opening the history screen on it (reading, the
// list's rows, the trends) as a tap on the menu's button does. The screen should open within
// 100 ms.
#include <benchmark/benchmark.h>

#include <memory>

#include "ShippedSettings.hpp"
#include "TestPlatform.hpp"
#include "app/core/App.hpp"
#include "app/history/History.hpp"
#include "app/history/HistoryScene.hpp"
#include "app/store/SaveData.hpp"
#include "app/trainer/Startup.hpp"
#include "platform/display/SceneManager.hpp"

namespace {

struct FullHistory {
    FullHistory() {
        cpr::startUp(app);
        p->advance(2500);  // past the splash, on the menu
        auto& history = app.require<cpr::History>();
        cpr::ResultSceneParams run;
        run.second = 60;
        run.averagePulseRate = 0.5;
        run.totalCompressCount = 110;
        run.passPeak = 100;
        run.recoilPass = 105;
        run.averageDepth = 5.4;
        auto records = plat::Table::make();
        for (std::size_t i = 0; i < cpr::kHistoryLimit; ++i) {
            records->push(i % 5 == 4 ? toValue(history.quizRecord({20, 26, 13, true, {3, 7, 12}}))
                                     : toValue(history.meterRecord(run)));
        }
        app.require<cpr::SaveData>().save(cpr::kHistoryFile,
                                          plat::Table::object({{"records", records}}));
    }
    testing_support::TestPlatform p{testing_support::device("device")};
    cpr::App app{*p, cpr::AppOptions{{}, testing_support::shippedSettings()}};
};

void BM_LoadFullHistory(benchmark::State& state) {
    FullHistory f;
    auto& history = f.app.require<cpr::History>();
    for (auto _ : state) {
        cpr::HistoryList list = history.load();
        if (list.records.size() != cpr::kHistoryLimit) state.SkipWithError("records lost");
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BM_LoadFullHistory)->Unit(benchmark::kMillisecond);

// What the result screens add to their build: one record appended to a full history (read,
// the oldest dropped, enciphered and written atomically).
void BM_AppendToFullHistory(benchmark::State& state) {
    FullHistory f;
    auto& history = f.app.require<cpr::History>();
    const cpr::HistoryRecord record = history.quizRecord({20, 26, 13, true, {3, 7, 12}});
    for (auto _ : state) {
        if (!history.append(record)) state.SkipWithError("the record was not kept");
    }
}
BENCHMARK(BM_AppendToFullHistory)->Unit(benchmark::kMillisecond);

void BM_OpenHistoryScreen(benchmark::State& state) {
    FullHistory f;
    auto& scenes = f.p->get<plat::SceneManager>();
    for (auto _ : state) {
        scenes.gotoScene(cpr::HistoryScene::kIdentifier);
        f.p->frame();
        if (scenes.currentSceneId() != cpr::HistoryScene::kIdentifier) {
            state.SkipWithError("the history screen did not open");
        }
        state.PauseTiming();
        scenes.gotoScene("Scene.MainScene");
        f.p->frame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenHistoryScreen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
