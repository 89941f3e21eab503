// The world's share of one frame, as the game root asks for it: the nearest place, the
// speed limit under the car, a waypoint whose memo misses every frame, and the street life.
#include <benchmark/benchmark.h>

#include "world/world.h"

static void BM_WorldFrameWork(benchmark::State& state) {
    CityWorld world;
    const Vec2 starts[2] = {{470, 605}, {1220, 980}};
    const Vec2 goal = world.target_point("depot");
    int frame = 0;
    for (auto _ : state) {
        Vec2 at = starts[frame++ & 1];
        benchmark::DoNotOptimize(world.nearest(at, false));
        benchmark::DoNotOptimize(world.speed_limit(at));
        world.navigation.path.clear();  // no memo: a fresh plan every frame
        benchmark::DoNotOptimize(world.navigation.waypoint(at, goal, false));
        world.update_life(600.0, std::nullopt, TaxiStage::none, false);
        world.process(1.0 / 60.0);
    }
}
BENCHMARK(BM_WorldFrameWork)->Unit(benchmark::kMicrosecond);
