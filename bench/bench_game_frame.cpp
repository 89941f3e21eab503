// One frame of the whole game on the headless backend: input, physics, the root's update,
// the HUD and the recorded drawing.
#include <benchmark/benchmark.h>

#include "headless_game.h"

static void BM_HeadlessGameFrame(benchmark::State& state) {
    HeadlessGame g;
    g.backend.key_down(SDL_SCANCODE_D);
    g.step(30);  // past the first frames' one-off work
    for (auto _ : state) g.step();
}
BENCHMARK(BM_HeadlessGameFrame)->Unit(benchmark::kMicrosecond);
