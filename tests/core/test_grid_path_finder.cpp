/*
 * Checks that the path finder returns a shortest legal route, or an empty path when there is none,
 * on small drawn maps, scattered walls and a city-sized grid. The drawn routes are held against
 * lengths worked out by hand, the larger grids against lengths from two plain searches written
 * here. Every returned route is also replayed step by step, so one that crosses a wall or cuts a
 * corner fails. Lengths are compared with the references, not cells, because shortest routes can
 * tie; cells are compared between planners, to show that earlier questions leave no trace in later
 * answers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <queue>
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
    // The first row sets the width, so there must be at least one row and all must be equally
    // long.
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
    // An empty path comes out as 0, just like a path of one cell, so callers that must tell them
    // apart test for emptiness themselves.
    double total = 0.0;
    for (size_t i = 0; i < path.size(); ++i) {
        if (grid.is_solid(path[i])) return -1.0;
        if (i == 0) continue;
        const int dx = path[i].x - path[i - 1].x, dy = path[i].y - path[i - 1].y;
        if (std::abs(dx) > 1 || std::abs(dy) > 1 || (dx == 0 && dy == 0)) return -1.0;
        if (dx != 0 && dy != 0) {
            // A diagonal step needs both cells beside it free. From 0,0 to 1,1 these are 1,0 and
            // 0,1; one solid cell is enough to make the step illegal.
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

// The lengths follow from the rule that diagonals may not cut corners. diagonal_past_one_solid
// costs 2, not the root of 2, because the wall beside the diagonal forces two straight steps;
// corner_to_corner spans 4 by 2, which makes two diagonal and two straight steps. In
// goal_walled_in four walls are enough, as every diagonal into the goal passes between two of
// them.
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
    // A map without a G, such as start_is_goal, leaves the goal at -1, -1; there the route has to
    // end where it starts.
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

// The case names become parts of test names, so each must be unique and made of letters, digits
// and underscores.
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
    // Asks for columns 4 to 6, of which only column 4 exists; clearing that one cell joins the two
    // halves again.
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
                        // Cells off the grid must count as solid here: b is used as an index
                        // below, and this test is what keeps it within the table.
                        if ((dx == 0 && dy == 0) || grid.is_solid(a) || grid.is_solid(b)) continue;
                        if (dx != 0 && dy != 0 &&
                            (grid.is_solid({x + dx, y}) || grid.is_solid({x, y + dy})))
                            continue;
                        // An unreached cell has an infinite distance, and infinity plus a step is
                        // never less than anything, so such cells pass nothing on.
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
    // The legal moves are the same in both directions, so one table of lengths from the start
    // judges the routes to each cell and the routes back. The start itself has to be free.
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
            // The random walls may have covered the start, and a solid start has no route. The
            // cell stays clear for the starts that follow.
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
    // Several shortest routes exist here, so equal paths show that ties are settled the same way
    // in a planner without a past.
    EXPECT_EQ(fresh.grid.find_path(m.start, m.goal), first);

    // A wall added between plans is respected: the old route may not survive it.
    m.grid.set_solid_region(0, 3, 9, 1);
    // The wall leaves 9,3 as the only free cell of row 3, so the new route has to pass through it.
    const std::vector<GridCell> after = m.grid.find_path(m.start, m.goal);
    ASSERT_FALSE(after.empty());
    for (GridCell c : after) EXPECT_FALSE(m.grid.is_solid(c));
}

// Shortest lengths from `from` by Dijkstra over the legal moves: the oracle for a grid too
// large for the relaxation above.
std::vector<double> dijkstra_lengths(const GridPathFinder& grid, GridCell from) {
    const int w = grid.width();
    std::vector<double> d(static_cast<size_t>(w * grid.height()), INFINITY);
    using Entry = std::pair<double, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    d[static_cast<size_t>(from.y * w + from.x)] = 0.0;
    open.push({0.0, from.y * w + from.x});
    while (!open.empty()) {
        const auto [dist, i] = open.top();
        open.pop();
        // A cell is pushed again each time its distance drops, and the older entries stay in the
        // queue. They come out later with a larger distance and are skipped here.
        if (dist > d[static_cast<size_t>(i)]) continue;
        const int x = i % w, y = i / w;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const GridCell b{x + dx, y + dy};
                if ((dx == 0 && dy == 0) || grid.is_solid(b)) continue;
                if (dx != 0 && dy != 0 &&
                    (grid.is_solid({x + dx, y}) || grid.is_solid({x, y + dy})))
                    continue;
                const double via = dist + (dx != 0 && dy != 0 ? kRoot2 : 1.0);
                double& there = d[static_cast<size_t>(b.y * w + b.x)];
                if (via < there) {
                    there = via;
                    open.push({via, b.y * w + b.x});
                }
            }
    }
    return d;
}

// A city-sized grid (132 x 82): blocks of buildings, a river with two bridges, a walled
// yard with nothing inside and a single free cell shut in by walls.
GridPathFinder city_like_grid() {
    GridPathFinder grid(132, 82);
    for (int x = 0; x < 132; ++x) grid.set_solid({x, 0}), grid.set_solid({x, 81});
    for (int y = 0; y < 82; ++y) grid.set_solid({0, y}), grid.set_solid({131, y});
    // Eight by four blocks, nine cells wide, with streets of seven between the columns: block
    // column 1 covers x 21 to 29 and column 2 begins at 37. Heights run through 8, 9 and 10 cells,
    // so the streets between rows differ in width.
    for (int bx = 0; bx < 8; ++bx)
        for (int by = 0; by < 4; ++by)
            grid.set_solid_region(5 + 16 * bx, 4 + 20 * by, 9, 8 + bx % 3);
    grid.set_solid_region(68, 0, 3, 22);  // the river, open at rows 22-24 and 55-57
    grid.set_solid_region(68, 25, 3, 30);
    grid.set_solid_region(68, 58, 3, 24);
    grid.set_solid_region(30, 14, 7, 1);  // the yard: a ring of walls round free cells
    grid.set_solid_region(30, 22, 7, 1);
    grid.set_solid_region(30, 14, 1, 9);
    grid.set_solid_region(36, 14, 1, 9);
    grid.set_solid_region(119, 40, 3, 3);  // one free cell shut in
    grid.set_solid({120, 41}, false);
    return grid;
}

struct Query {
    const char* name;
    GridCell from;
    GridCell to;
};

// Every answer is a shortest legal route (or none exactly when there is none), and the same
// question gets the same route from a fresh planner and from one that has planned before.
TEST(GridPathFinder, CityQueriesAreShortestAndAlwaysTheSame) {
    const Query queries[] = {
        {"corner to corner", {1, 1}, {130, 80}},
        {"corner to corner back", {130, 80}, {1, 1}},
        {"other corners", {130, 1}, {1, 80}},
        {"across the river", {40, 40}, {100, 40}},
        {"along a block", {4, 3}, {14, 3}},
        {"next door", {60, 30}, {61, 31}},
        {"start is goal", {50, 50}, {50, 50}},
        {"into the walled yard", {1, 1}, {33, 18}},
        {"out of the walled yard", {33, 18}, {1, 1}},
        {"within the walled yard", {31, 15}, {35, 21}},
        {"to the shut-in cell", {1, 1}, {120, 41}},
        {"from the shut-in cell", {120, 41}, {120, 44}},
        {"goal inside a wall", {1, 1}, {8, 6}},
        {"start inside a wall", {8, 6}, {1, 1}},
        {"goal in the river", {40, 40}, {69, 30}},
        {"over a bridge", {60, 56}, {80, 56}},
        {"goal off the grid", {1, 1}, {132, 40}},
        {"start on the border", {0, 0}, {5, 5}},
    };
    GridPathFinder grid = city_like_grid();
    // Answers the same questions as grid but also each one reversed, so the two planners come to a
    // question with different histories.
    GridPathFinder used = city_like_grid();
    for (const Query& q : queries) {
        SCOPED_TRACE(q.name);
        const std::vector<GridCell> path = grid.find_path(q.from, q.to);
        // Such ends leave before the table is indexed. The goal 132,40 lies off the grid, and 40 *
        // 132 + 132 is 5412, the number of cell 0,41, so its length would be read from another
        // cell.
        if (grid.is_solid(q.from) || grid.is_solid(q.to)) {
            EXPECT_TRUE(path.empty());
            continue;
        }
        const double best =
            dijkstra_lengths(grid, q.from)[static_cast<size_t>(q.to.y * grid.width() + q.to.x)];
        if (std::isinf(best)) {
            EXPECT_TRUE(path.empty());
        } else {
            ASSERT_FALSE(path.empty());
            EXPECT_EQ(path.front(), q.from);
            EXPECT_EQ(path.back(), q.to);
            EXPECT_NEAR(route_length(grid, path), best, 1e-9);
        }
        // The other planner has just answered every earlier question, in the other direction.
        EXPECT_EQ(used.find_path(q.from, q.to), path);
        used.find_path(q.to, q.from);
        EXPECT_EQ(grid.find_path(q.from, q.to), path);
    }
}

TEST(GridPathFinder, AWallAddedOrTakenAwayChangesWhatCanBeReached) {
    GridPathFinder grid = city_like_grid();
    const GridCell inside{33, 18}, outside{1, 1};
    ASSERT_FALSE(grid.is_solid(inside));
    ASSERT_TRUE(grid.find_path(outside, inside).empty());
    grid.set_solid({33, 14}, false);  // a gate in the yard's wall
    const std::vector<GridCell> in = grid.find_path(outside, inside);
    ASSERT_FALSE(in.empty());
    // The ring has no other opening, so every route in goes through the gate.
    EXPECT_NE(std::find(in.begin(), in.end(), GridCell(33, 14)), in.end());
    // Clears the whole grid, border included. From 1,1 to 33,18 is then 32 across and 17 down,
    // which makes 17 diagonal and 15 straight steps, about 39.04.
    grid.set_solid_region(0, 0, 132, 82, false);
    EXPECT_NEAR(route_length(grid, grid.find_path(outside, inside)),
                dijkstra_lengths(grid, outside)[18 * 132 + 33], 1e-9);
    // Column 20 is solid from row 0 to row 81 and lies between x 1 and x 33; a diagonal cannot
    // slip through a wall one cell thick either.
    grid.set_solid_region(20, 0, 1, 82);  // a wall from edge to edge between them
    EXPECT_TRUE(grid.find_path(outside, inside).empty());
}

}  // namespace
