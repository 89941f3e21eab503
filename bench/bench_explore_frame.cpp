// One frame of the whole game on the headless backend at the freight depot, with and without
// a cargo shift under way (its boxes, bins, carried crate and target ring drawn, the
// controller's tick and the stamp checks run).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "engine/app.h"
#include "engine/headless/headless_backend.h"
#include "game/city_game.h"
#include "model/city_places.h"

namespace {

void depot_frame(benchmark::State& state, bool shift) {
    char tmpl[] = "/tmp/halfway-bench-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    {
        engine::HeadlessBackend backend;
        engine::App app(backend, engine::Platform());
        CityGame game(app, GameOptions{dir, 1});
        game.start();
        game.hud->close_panel();
        game.player->jump_to(city_places::find_place("depot")->pos);
        app.step(1.0 / 60.0);
        CityLeisure* s = game.explore->state.get();
        if (shift) {
            game.on_action("fun_cargo");
            s->delivered = {1, 3};
            s->carrying = 0;
        }
        for (auto _ : state) {
            // The shift would end after 75 seconds; keep it running.
            if (shift) s->clock = 10.0;
            app.step(1.0 / 60.0);
        }
        if (shift && s->mode != "cargo") state.SkipWithError("the shift ended");
    }
    std::filesystem::remove_all(dir);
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
