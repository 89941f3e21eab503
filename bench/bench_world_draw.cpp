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

// The labels of a street frame under the camera, kept clear of the HUD's panels (as the game
// hands them over), the camera moving a little every frame so none is where it was.
static void BM_StreetLabelsClearOfTheHud(benchmark::State& state) {
    CityWorld world(HALFWAY_SOURCE_DIR);
    world.hud_cover = {{16, 14, 560, 78},     {16, 100, 560, 82},   {912, 14, 104, 56},
                       {1024, 14, 104, 56},   {1136, 14, 104, 56},  {1136, 78, 104, 56},
                       {1025, 142, 215, 145}, {1010, 606, 230, 84}, {71, 481, 158, 158},
                       {60, 644, 180, 30}};
    engine::RecordingCanvas canvas;
    canvas.set_keep_meshes(false);
    int frame = 0;
    for (auto _ : state) {
        canvas.begin_frame();
        const Vec2 at{1260.0 + (frame++ % 120), 975.0};
        canvas.translate({640, 360});
        canvas.scale(1.05);
        canvas.translate({-at.x, -at.y});
        world.draw_labels(canvas);
        benchmark::DoNotOptimize(world.shown_labels().size());
    }
}
BENCHMARK(BM_StreetLabelsClearOfTheHud)->Unit(benchmark::kMicrosecond);
