#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/geometry.h"
#include "core/grid_path_finder.h"

namespace {

constexpr double kCell = 32.0;
constexpr double kClearance = 18.0;  // the walker's

// A city-sized grid (4200 x 2600 in 32-unit cells) with boundary walls, rows of buildings, a
// river with three bridges and scattered trees, marked the way route guidance marks it.
GridPathFinder city_grid() {
    const int cols = static_cast<int>(std::ceil(4200 / kCell));
    const int rows = static_cast<int>(std::ceil(2600 / kCell));
    std::vector<Rect> walls = {
        {-50, -50, 4300, 50}, {-50, 2600, 4300, 50}, {-50, 0, 50, 2600}, {4200, 0, 50, 2600}};
    for (int bx = 0; bx < 8; ++bx)
        for (int by = 0; by < 4; ++by)
            walls.push_back({150.0 + 500 * bx, 120.0 + 620 * by, 300, 260.0 + 40 * (bx % 3)});
    // The river runs north to south; the gaps are bridges.
    walls.push_back({2150, 0, 90, 700});
    walls.push_back({2150, 800, 90, 900});
    walls.push_back({2150, 1800, 90, 650});
    for (int t = 0; t < 40; ++t)
        walls.push_back({100.0 + 101 * t, 470.0 + 37 * (t % 7) + (t % 2) * 620, 28, 30});

    GridPathFinder grid(cols, rows);
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i) {
            const Vec2 centre{kCell * i + kCell / 2, kCell * j + kCell / 2};
            for (const Rect& w : walls)
                if (w.grown(kClearance).contains(centre)) {
                    grid.set_solid({i, j});
                    break;
                }
        }
    return grid;
}

// Corner to corner, across the river: about the longest plan the city asks for.
void BM_PlanAcrossTheCity(benchmark::State& state) {
    GridPathFinder grid = city_grid();
    std::vector<GridCell> path;
    const GridCell from{2, 2}, to{grid.width() - 3, grid.height() - 3};
    for (auto _ : state) {
        grid.find_path(from, to, path);
        benchmark::DoNotOptimize(path.data());
    }
    state.counters["cells"] = static_cast<double>(path.size());
}
BENCHMARK(BM_PlanAcrossTheCity)->Unit(benchmark::kMicrosecond);

// A goal walled in on every side: the search visits every reachable cell before giving up.
void BM_PlanToAnEnclosedGoal(benchmark::State& state) {
    GridPathFinder grid = city_grid();
    const GridCell to{grid.width() / 2 + 20, grid.height() / 2};
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx != 0 || dy != 0) grid.set_solid({to.x + dx, to.y + dy});
    grid.set_solid(to, false);
    std::vector<GridCell> path;
    for (auto _ : state) {
        benchmark::DoNotOptimize(grid.find_path({2, 2}, to, path));
    }
}
BENCHMARK(BM_PlanToAnEnclosedGoal)->Unit(benchmark::kMicrosecond);

}  // namespace
