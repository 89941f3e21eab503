// The city's whole picture for one frame, tessellated as the window would get it: ground,
// props, labels, people and lights.
#include <benchmark/benchmark.h>

#include "engine/headless/recording_canvas.h"
#include "world/world.h"

static void BM_CityWorldDraw(benchmark::State& state) {
    CityWorld world(HALFWAY_SOURCE_DIR);
    world.home_improved = true;
    world.update_life(1300, std::nullopt, TaxiStage::none, false);
    engine::RecordingCanvas canvas;
    canvas.set_keep_meshes(state.range(0) != 0);
    for (auto _ : state) {
        canvas.begin_frame();
        world.process(1.0 / 60.0);
        world.draw(canvas);
        benchmark::DoNotOptimize(canvas.calls().size());
    }
    state.counters["calls"] = double(canvas.calls().size());
}
BENCHMARK(BM_CityWorldDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
