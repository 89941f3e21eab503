// One real frame of the game in an SDL window: the renderer SDL picks (or the one named by
// SDL_RENDER_DRIVER), drawing and presenting included. Run it under Xvfb, or with
// SDL_VIDEODRIVER=dummy. It reports an error when no window can be opened.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>

#include "engine/app.h"
#include "engine/sdl/sdl_backend.h"
#include "game/game_parts.h"

namespace {

// A started game in a real window, saving into a folder of its own; `frames` runs the loop.
void with_game(benchmark::State& state,
               const std::function<void(engine::App&, CityGame&)>& frames) {
    std::string error;
    auto backend = engine::SdlBackend::create(error);
    if (!backend) {
        state.SkipWithError(error.c_str());
        return;
    }
    char tmpl[] = "/tmp/halfway-bench-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    {
        engine::App app(*backend, engine::Platform());
        CityGame game(app, GameOptions{dir, 1});
        game.start();
        game.hud().close_panel();
        // The first frames pay once for what later ones reuse (the city's tiles, every text
        // rendered, pictures at their size); with few iterations they would swamp the mean.
        for (int i = 0; i < 30; ++i) app.step(1.0 / 60.0);
        frames(app, game);
        state.SetLabel(backend->renderer_name());
    }
    std::filesystem::remove_all(dir);
}

}  // namespace

static void BM_SdlGameFrame(benchmark::State& state) {
    with_game(state, [&](engine::App& app, CityGame& game) {
        int frame = 0;
        for (auto _ : state) {
            // Walk back and forth (as the stick would) so the camera and the drawing change.
            game.hud().stick.vector = ((frame++ / 120) & 1) ? Vec2{-1, 0} : Vec2{1, 0};
            app.step(1.0 / 60.0);
        }
    });
}
BENCHMARK(BM_SdlGameFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The same frame with one layer hidden (1 the world, 2 the interface), to see where the
// time goes.
static void BM_SdlFrameLayers(benchmark::State& state) {
    with_game(state, [&](engine::App& app, CityGame&) {
        app.world_layer().visible = state.range(0) != 1;
        app.interface_layer().visible = state.range(0) != 2;
        for (auto _ : state) app.step(1.0 / 60.0);
    });
}
BENCHMARK(BM_SdlFrameLayers)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(3.0);
