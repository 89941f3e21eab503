#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "core/grid_path_finder.h"
#include "core/rng.h"

namespace {

const double kRoot2 = std::sqrt(2.0);

// A map drawn as text: '#' solid, 'S' start, 'G' goal, 's' / 'g' start / goal on a solid cell.
struct Map {
    GridPathFinder grid;
    GridCell start{-1, -1};
    GridCell goal{-1, -1};
};

Map parse(const std::vector<std::string>& rows) {
    Map m;
    m.grid.resize(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()));
    for (int y = 0; y < static_cast<int>(rows.size()); ++y) {
        for (int x = 0; x < static_cast<int>(rows[y].size()); ++x) {
            const char c = rows[y][x];
            if (c == '#' || c == 's' || c == 'g') m.grid.set_solid({x, y});
            if (c == 'S' || c == 's') m.start = {x, y};
            if (c == 'G' || c == 'g') m.goal = {x, y};
        }
    }
    return m;
}

// Checks every step is a legal move and returns the route's length, or -1 when it is broken.
double route_length(const GridPathFinder& grid, const std::vector<GridCell>& path) {
    double total = 0.0;
    for (size_t i = 0; i < path.size(); ++i) {
        if (grid.is_solid(path[i])) return -1.0;
        if (i == 0) continue;
        const int dx = path[i].x - path[i - 1].x, dy = path[i].y - path[i - 1].y;
        if (std::abs(dx) > 1 || std::abs(dy) > 1 || (dx == 0 && dy == 0)) return -1.0;
        if (dx != 0 && dy != 0) {
            if (grid.is_solid({path[i - 1].x + dx, path[i - 1].y}) ||
                grid.is_solid({path[i - 1].x, path[i - 1].y + dy}))
                return -1.0;
            total += kRoot2;
        } else {
            total += 1.0;
        }
    }
    return total;
}

struct RouteCase {
    const char* name;
    std::vector<std::string> rows;
    double length;  // below 0: no route
};

const RouteCase kRoutes[] = {
    {"straight", {"S....G"}, 5.0},
    {"open_diagonal", {"S..", "...", "..G"}, 2 * kRoot2},
    {"around_a_wall", {".....", ".S#G.", "..#..", "....."}, 4.0},
    {"long_way_round", {"S#...", ".#.#.", ".#.#.", "...#G"}, 13.0},
    {"diagonal_between_two_solids", {"S#", "#G"}, -1.0},
    {"diagonal_past_one_solid", {"S#", ".G"}, 2.0},
    {"goal_walled_in", {"S....", "...#.", "..#G#", "...#."}, -1.0},
    {"start_solid", {"s...G"}, -1.0},
    {"goal_solid", {"S...g"}, -1.0},
    {"corner_to_corner", {"S....", ".....", "....G"}, 2 * kRoot2 + 2},
    {"along_the_bottom_edge", {".....", ".....", "S...G"}, 4.0},
    {"start_is_goal", {"...", ".S.", "..."}, 0.0},
};

void PrintTo(const RouteCase& rc, std::ostream* os) {
    *os << rc.name;
}

class Routes : public ::testing::TestWithParam<RouteCase> {};

TEST_P(Routes, ShortestLegalRouteOrNone) {
    const RouteCase& rc = GetParam();
    Map m = parse(rc.rows);
    if (m.goal.x < 0) m.goal = m.start;
    const std::vector<GridCell> path = m.grid.find_path(m.start, m.goal);
    if (rc.length < 0) {
        EXPECT_TRUE(path.empty());
        return;
    }
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), m.start);
    EXPECT_EQ(path.back(), m.goal);
    EXPECT_NEAR(route_length(m.grid, path), rc.length, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(GridPathFinder, Routes, ::testing::ValuesIn(kRoutes),
                         [](const auto& route) { return std::string(route.param.name); });

TEST(GridPathFinder, EndsOutsideTheGridHaveNoRoute) {
    GridPathFinder grid(6, 4);
    const GridCell inside{2, 2};
    for (GridCell outside : {GridCell{-1, 0}, GridCell{0, -1}, GridCell{6, 0}, GridCell{0, 4}}) {
        EXPECT_TRUE(grid.find_path(inside, outside).empty());
        EXPECT_TRUE(grid.find_path(outside, inside).empty());
    }
    EXPECT_TRUE(grid.find_path({0, 0}, {0, 0}).size() == 1);
    EXPECT_TRUE(GridPathFinder().find_path({0, 0}, {0, 0}).empty());
}

TEST(GridPathFinder, RegionsAreClippedToTheGrid) {
    GridPathFinder grid(5, 5);
    grid.set_solid_region(-3, 2, 100, 1);  // a full-width wall across row 2
    for (int x = 0; x < 5; ++x) EXPECT_TRUE(grid.is_solid({x, 2}));
    EXPECT_FALSE(grid.is_solid({0, 1}));
    EXPECT_TRUE(grid.find_path({0, 0}, {4, 4}).empty());
    grid.set_solid_region(4, 2, 3, 1, false);  // open a gap at the right edge
    EXPECT_FALSE(grid.find_path({0, 0}, {4, 4}).empty());
}

// Reference distances by relaxing every legal move until nothing improves; slow but obviously
// right, so it can judge the search.
std::vector<double> reference_lengths(const GridPathFinder& grid, GridCell from) {
    const int w = grid.width(), h = grid.height();
    std::vector<double> d(static_cast<size_t>(w * h), INFINITY);
    d[static_cast<size_t>(from.y * w + from.x)] = 0.0;
    for (bool changed = true; changed;) {
        changed = false;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const GridCell a{x, y}, b{x + dx, y + dy};
                        if ((dx == 0 && dy == 0) || grid.is_solid(a) || grid.is_solid(b)) continue;
                        if (dx != 0 && dy != 0 &&
                            (grid.is_solid({x + dx, y}) || grid.is_solid({x, y + dy})))
                            continue;
                        const double via =
                            d[static_cast<size_t>(y * w + x)] + (dx != 0 && dy != 0 ? kRoot2 : 1.0);
                        double& there = d[static_cast<size_t>(b.y * w + b.x)];
                        if (via < there - 1e-12) there = via, changed = true;
                    }
    }
    return d;
}

// Every free cell as a goal, and back, so more than one lucky route is judged.
void expect_optimal_from(GridPathFinder& grid, GridCell start) {
    const std::vector<double> best_to = reference_lengths(grid, start);
    for (int y = 0; y < grid.height(); ++y) {
        for (int x = 0; x < grid.width(); ++x) {
            if (grid.is_solid({x, y})) continue;
            const double best = best_to[static_cast<size_t>(y * grid.width() + x)];
            const std::vector<GridCell> there = grid.find_path(start, {x, y});
            const std::vector<GridCell> back = grid.find_path({x, y}, start);
            if (std::isinf(best)) {
                ASSERT_TRUE(there.empty() && back.empty()) << x << "," << y;
                continue;
            }
            ASSERT_FALSE(there.empty()) << x << "," << y;
            ASSERT_NEAR(route_length(grid, there), best, 1e-9) << x << "," << y;
            ASSERT_NEAR(route_length(grid, back), best, 1e-9) << x << "," << y;
            ASSERT_EQ(there.front(), start);
            ASSERT_EQ(there.back(), GridCell(x, y));
        }
    }
}

TEST(GridPathFinder, RoutesThroughAMazeAreOptimal) {
    Map m = parse({
        "S..#.......#",
        ".#.#.#####.#",
        ".#...#...#..",
        ".#####.#.##.",
        "...#...#....",
        "##.#.###.##.",
        "...#...#..#.",
        ".#####.##.#.",
        ".......#....",
    });
    expect_optimal_from(m.grid, m.start);
}

TEST(GridPathFinder, RoutesOnScatteredWallsAreOptimal) {
    // Larger open fronts than the maze, so the open list grows deep.
    for (uint64_t seed : {1u, 2u, 3u}) {
        Rng rng(seed);
        GridPathFinder grid(40, 30);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                if (rng.randf() < 0.3) grid.set_solid({x, y});
        for (GridCell start : {GridCell{0, 0}, GridCell{20, 15}, GridCell{39, 29}}) {
            grid.set_solid(start, false);
            expect_optimal_from(grid, start);
        }
    }
}

TEST(GridPathFinder, SameQuestionSameAnswerWhateverCameBefore) {
    Map m = parse({
        "S.........",
        "..........",
        "...####...",
        "..........",
        ".........G",
    });
    const std::vector<GridCell> first = m.grid.find_path(m.start, m.goal);
    m.grid.find_path(m.goal, {0, 4});
    m.grid.find_path({9, 0}, {3, 1});
    EXPECT_EQ(m.grid.find_path(m.start, m.goal), first);
    Map fresh = parse({
        "S.........",
        "..........",
        "...####...",
        "..........",
        ".........G",
    });
    EXPECT_EQ(fresh.grid.find_path(m.start, m.goal), first);

    // A wall added between plans is respected: the old route may not survive it.
    m.grid.set_solid_region(0, 3, 9, 1);
    const std::vector<GridCell> after = m.grid.find_path(m.start, m.goal);
    ASSERT_FALSE(after.empty());
    for (GridCell c : after) EXPECT_FALSE(m.grid.is_solid(c));
}

}  // namespace
