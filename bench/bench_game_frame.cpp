// One frame of the whole game on the headless backend: input, physics, the root's update,
// the HUD and the recorded drawing.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "engine/app.h"
#include "engine/headless/headless_backend.h"
#include "game/city_game.h"

static void BM_HeadlessGameFrame(benchmark::State& state) {
    char tmpl[] = "/tmp/halfway-bench-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    {
        engine::HeadlessBackend backend;
        engine::App app(backend, engine::Platform());
        CityGame game(app, GameOptions{dir, 1});
        game.start();
        game.hud->close_panel();
        backend.key_down(SDL_SCANCODE_D);
        for (int i = 0; i < 30; ++i) app.step(1.0 / 60.0);  // past the first frames' one-off work
        for (auto _ : state) app.step(1.0 / 60.0);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_HeadlessGameFrame)->Unit(benchmark::kMicrosecond);
