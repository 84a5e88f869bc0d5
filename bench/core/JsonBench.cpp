/*
 * Times the JSON decoder and encoder on flat objects of 100 to 100,000 members, a table under sets
 * and removals, and the refusal of deeply nested text. The sized runs report items per second, so
 * a cost that grows faster than the input shows as a falling rate from one size to the next.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "platform/core/Value.hpp"

namespace {

// Writes members with distinct keys, so none replaces another: 3 gives
// {"key0":0,"key1":1,"key2":2}, and 0 gives {}.
std::string objectOf(std::int64_t members) {
    std::string text = "{";
    for (std::int64_t i = 0; i < members; ++i) {
        if (i) text += ',';
        text += "\"key" + std::to_string(i) + "\":" + std::to_string(i);
    }
    return text + "}";
}

// Time per member should not grow with the object (it grew linearly when every member was
// looked for by a search).
void BM_DecodeObjectOfManyMembers(benchmark::State& state) {
    const std::string text = objectOf(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(plat::fromJson(text));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DecodeObjectOfManyMembers)
    ->RangeMultiplier(10)
    ->Range(100, 100000)
    ->Unit(benchmark::kMillisecond);

void BM_EncodeObjectOfManyMembers(benchmark::State& state) {
    // Decoded once before the loop, so that the encoder alone is timed. The dereference relies on
    // the text being valid JSON.
    const plat::Value value = *plat::fromJson(objectOf(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(plat::toJson(value));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EncodeObjectOfManyMembers)
    ->RangeMultiplier(10)
    ->Range(100, 100000)
    ->Unit(benchmark::kMillisecond);

void BM_SetGetRemoveInALargeTable(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto table = plat::Table::make();
        for (int i = 0; i < n; ++i)
            table->set("k" + std::to_string(i), i);
        // Removes the even keys, half of the table, so k1 below is a key that survives.
        for (int i = 0; i < n; i += 2)
            table->remove("k" + std::to_string(i));
        benchmark::DoNotOptimize(table->get("k1"));
        benchmark::DoNotOptimize(table->entries().size());
    }
    // An item is one key inserted; its share of the removals is included in its time.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SetGetRemoveInALargeTable)
    ->RangeMultiplier(10)
    ->Range(100, 100000)
    ->Unit(benchmark::kMillisecond);

// A hostile text nested 40,000 deep is refused at the limit, in about the time of reading
// the first levels.
void BM_RefuseDeepNesting(benchmark::State& state) {
    // The brackets balance, so depth is the reason for refusal and not a missing end.
    const std::string text = std::string(40000, '[') + std::string(40000, ']');
    for (auto _ : state)
        benchmark::DoNotOptimize(plat::decodeJson(text));
}
BENCHMARK(BM_RefuseDeepNesting)->Unit(benchmark::kMicrosecond);

}  // namespace
