// One frame of the whole game on the headless backend at the freight depot, with and without
// a cargo shift under way (its boxes, bins, carried crate and target ring drawn, the
// controller's tick and the stamp checks run).
#include <benchmark/benchmark.h>

#include "headless_game.h"
#include "model/city_places.h"

namespace {

void depot_frame(benchmark::State& state, bool shift) {
    HeadlessGame g;
    g.game.player().jump_to(city_places::find_place("depot")->pos);
    g.step();
    CityLeisure* s = &g.game.state.leisure;
    if (shift) {
        g.game.on_action("fun_cargo");
        s->delivered = {1, 3};
        s->carrying = 0;
    }
    for (auto _ : state) {
        // The shift would end after 75 seconds; keep it running.
        if (shift) s->clock = 10.0;
        g.step();
    }
    if (shift && s->mode != Activity::cargo) state.SkipWithError("the shift ended");
}

}  // namespace

static void BM_DepotFrame(benchmark::State& state) {
    depot_frame(state, false);
}
BENCHMARK(BM_DepotFrame)->Unit(benchmark::kMicrosecond);

static void BM_CargoShiftFrame(benchmark::State& state) {
    depot_frame(state, true);
}
BENCHMARK(BM_CargoShiftFrame)->Unit(benchmark::kMicrosecond);
