#include <benchmark/benchmark.h>

#include "world/street_life.h"

namespace {

// One frame of the open city's street life: the world's per-frame settings, the clock step
// and the figures it hands over for layering.
void BM_StreetLifeFrame(benchmark::State& state) {
    CityStreetLife life;
    double minute = 480.0;
    for (auto _ : state) {
        minute += 0.075;  // 4.5 game minutes a second at 60 frames a second
        if (minute >= 1320.0) minute = 480.0;
        life.update_life(minute, false, true, {1630, 843});
        life.process(1.0 / 60.0);
        auto figures = life.figures();
        benchmark::DoNotOptimize(figures.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StreetLifeFrame);

}  // namespace
