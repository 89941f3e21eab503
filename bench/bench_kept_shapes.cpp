// A phone's translucent panel on SDL's software renderer (dummy video driver), in a window of
// 1280 x 720 or 2400 x 1080: drawn directly, kept anew (its first two frames), and copied from
// what was kept. Every frame is rasterised in full.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <memory>

#include "engine/sdl/sdl_canvas.h"

namespace {

struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    Window(int w, int h) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        window = SDL_CreateWindow("bench", 0, 0, w, h, 0);
        if (window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    ~Window() {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

void panel_frame(engine::SdlCanvas& c, int w, int h) {
    c.begin_frame(w, h);
    c.rect({0, 0, 1280, 720}, Color::hex("6f8f5c"));
    c.rounded_box({40, 30, 1200, 660}, 24, Color::hex("10241f").with_alpha(0.78f));
    c.end_frame();
    SDL_RenderFlush(c.renderer());  // SDL batches: the pixels are drawn here
}

// range(0): 0 drawn directly, 1 kept anew, 2 copied from what was kept; range(1): the window
// (0 1280 x 720, 1 2400 x 1080).
void BM_PhonePanel(benchmark::State& state) {
    const int w = state.range(1) ? 2400 : 1280, h = state.range(1) ? 1080 : 720;
    Window win(w, h);
    if (!win.renderer) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    auto canvas = std::make_unique<engine::SdlCanvas>(win.renderer);
    canvas->set_resting(false);
    canvas->set_keep_shapes(state.range(0) != 0);
    for (int i = 0; i < 3; ++i) panel_frame(*canvas, w, h);
    for (auto _ : state) {
        if (state.range(0) == 1) {
            state.PauseTiming();
            canvas = std::make_unique<engine::SdlCanvas>(win.renderer);
            canvas->set_resting(false);
            state.ResumeTiming();
            panel_frame(*canvas, w, h);  // seen once: drawn directly
        }
        panel_frame(*canvas, w, h);
    }
}

}  // namespace

BENCHMARK(BM_PhonePanel)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60);
