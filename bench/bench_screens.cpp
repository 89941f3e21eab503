// A frame of each of the game's screens (screens.h) in a real window on SDL's software
// renderer (unless SDL_RENDER_DRIVER names another), drawing and presenting included, the
// fade into each kind of scene, and the first frame of a new game from opening the window
// on. Run it under Xvfb, or with SDL_VIDEODRIVER=dummy.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/app.h"
#include "engine/sdl/sdl_backend.h"
#include "screens.h"

namespace {

std::unique_ptr<engine::SdlBackend> window(benchmark::State& state) {
    if (!SDL_getenv("SDL_RENDER_DRIVER")) SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    std::string error;
    auto backend = engine::SdlBackend::create(error);
    if (!backend) state.SkipWithError(error.c_str());
    return backend;
}

std::string fresh_dir() {
    char tmpl[] = "/tmp/halfway-bench-XXXXXX";
    return mkdtemp(tmpl);
}

// A started game on a fresh save folder in a window, handed to `body`, then put away.
void with_game(benchmark::State& state, const std::function<void(engine::App&, CityGame&)>& body) {
    auto backend = window(state);
    if (!backend) return;
    const std::string dir = fresh_dir();
    {
        engine::App app(*backend, engine::Platform());
        CityGame game(app, GameOptions{dir, 7});
        game.start();
        app.step(1.0 / 60.0);
        body(app, game);
        state.SetLabel(backend->renderer_name());
        game.store().flush();
    }
    std::filesystem::remove_all(dir);
}

void screen_frame(benchmark::State& state, const Screen& s) {
    with_game(state, [&](engine::App& app, CityGame& game) {
        s.setup(game);
        int frame = 0;
        for (; frame < 30; ++frame) {
            if (s.frame) s.frame(game, frame);
            app.step(1.0 / 60.0);
        }
        for (auto _ : state) {
            if (s.frame) s.frame(game, frame++);
            app.step(1.0 / 60.0);
        }
    });
}

const bool registered = [] {
    for (const Screen& s : screens::all())
        benchmark::RegisterBenchmark(("BM_Screen/" + s.name).c_str(),
                                     [&s](benchmark::State& st) { screen_frame(st, s); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0);
    return true;
}();

// The fade into a scene, met cold as in play: the frames from its start until it stands at
// full strength, after long enough on the street that nothing of an earlier scene is kept.
void scene_fade_in(benchmark::State& state, const std::string& kind) {
    with_game(state, [&](engine::App& app, CityGame& game) {
        screens::street(game);
        for (auto _ : state) {
            state.PauseTiming();
            game.scenes().finish();
            for (int i = 0; i < 200; ++i) app.step(1.0 / 60.0);
            const CityEconomy& e = game.state.economy;
            game.scenes().play(
                {kind, "在家休息", "休息了 2 小时，体力 +40。", e.day, e.minute - 120});
            state.ResumeTiming();
            for (int i = 0; i < 8; ++i) app.step(1.0 / 60.0);
        }
    });
}

const bool fades_registered = [] {
    for (const char* kind : {"rest", "night", "bus", "pickup"})
        benchmark::RegisterBenchmark((std::string("BM_SceneFadeIn/") + kind).c_str(),
                                     [kind](benchmark::State& st) { scene_fade_in(st, kind); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(12);
    return true;
}();

}  // namespace

// From nothing to the first frame presented: the window, the game's start and one frame.
static void BM_FirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        auto backend = window(state);
        if (!backend) return;
        const std::string dir = fresh_dir();
        {
            engine::App app(*backend, engine::Platform());
            CityGame game(app, GameOptions{dir, 7});
            game.start();
            app.step(1.0 / 60.0);
            state.PauseTiming();
            game.store().flush();
        }
        backend.reset();
        std::filesystem::remove_all(dir);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
