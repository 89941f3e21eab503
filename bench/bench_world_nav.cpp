#include <benchmark/benchmark.h>

#include "core/geometry.h"
#include "model/city_places.h"
#include "world/city_navigation.h"
#include "world/world.h"

namespace {

Vec2 at(const char* id) {
    return city_places::find_place(id)->pos;
}

// The worst frame for guidance: the player jumps between two cells every frame, so neither
// the memo nor the kept path can answer and every call plans across the city.
void run_replanning(benchmark::State& state, Vec2 start, Vec2 goal, bool driving) {
    CityWorld world;  // the open city, whose rebuild configures its guidance
    CityNavigation& nav = world.navigation;
    const Vec2 starts[2] = {start, start + Vec2{40, 0}};
    int frame = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(nav.waypoint(starts[frame & 1], goal, driving));
        ++frame;
    }
    if (nav.path.empty()) state.SkipWithError("no route across the city");
    if (nav.plans < frame) state.SkipWithError("the memo answered a call");
    state.counters["path_points"] = static_cast<double>(nav.path.size());
}

void BM_WalkingWaypointPlansEveryFrame(benchmark::State& state) {
    run_replanning(state, at("home") + Vec2{0, 60}, at("driving_school"), false);
}
BENCHMARK(BM_WalkingWaypointPlansEveryFrame)->Unit(benchmark::kMicrosecond);

void BM_DrivingWaypointPlansEveryFrame(benchmark::State& state) {
    run_replanning(state, {600, 740}, at("freight_stop"), true);
}
BENCHMARK(BM_DrivingWaypointPlansEveryFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
