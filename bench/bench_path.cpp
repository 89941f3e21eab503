// Route planning on a city-sized grid: our planner beside two yardsticks that answer the same
// questions on the same grid. "Minimal" is the textbook flat-array A* (std::priority_queue,
// arrays cleared before every plan); "Boost" is Boost.Graph's astar_search over the same cells
// and moves. All three use the octile heuristic, so they differ only in how they search.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <boost/graph/astar_search.hpp>
#include <boost/graph/compressed_sparse_row_graph.hpp>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>
#include <utility>
#include <vector>

#include "core/geometry.h"
#include "core/grid_path_finder.h"

namespace {

constexpr double kCell = 32.0;
constexpr double kClearance = 18.0;  // the walker's
constexpr double kDiagonal = 1.4142135623730951;

double octile(int dx, int dy) {
    const double ax = std::abs(dx), ay = std::abs(dy);
    return std::max(ax, ay) + (kDiagonal - 1.0) * std::min(ax, ay);
}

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

struct Query {
    GridCell from;
    GridCell to;
};

// Corner to corner, across the river: about the longest plan the city asks for.
Query far_query(const GridPathFinder& grid) {
    return {{2, 2}, {grid.width() - 3, grid.height() - 3}};
}

// A goal walled in on every side: the search visits every reachable cell before giving up.
Query enclosed_query(GridPathFinder& grid) {
    const GridCell to{grid.width() / 2 + 20, grid.height() / 2};
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx != 0 || dy != 0) grid.set_solid({to.x + dx, to.y + dy});
    grid.set_solid(to, false);
    return {{2, 2}, to};
}

// The legal moves out of a cell, as the planner allows them: eight ways, no cut corners.
template <typename Fn>
void for_each_move(const GridPathFinder& grid, GridCell c, Fn&& fn) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            if (dx == 0 && dy == 0) continue;
            const GridCell n{c.x + dx, c.y + dy};
            if (grid.is_solid(n)) continue;
            if (dx != 0 && dy != 0 && (grid.is_solid({n.x, c.y}) || grid.is_solid({c.x, n.y})))
                continue;
            fn(n, dx != 0 && dy != 0 ? kDiagonal : 1.0);
        }
}

class Ours {
  public:
    explicit Ours(const GridPathFinder& grid) : grid_(grid) {}
    bool plan(Query q, std::vector<GridCell>& out) { return grid_.find_path(q.from, q.to, out); }
    GridPathFinder& grid() { return grid_; }

  private:
    GridPathFinder grid_;
};

// The yardstick: what anyone would write first with flat arrays.
class Minimal {
  public:
    explicit Minimal(const GridPathFinder& grid)
        : w_(grid.width()), h_(grid.height()), solid_(size_t(w_ * h_)) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) solid_[index({x, y})] = grid.is_solid({x, y});
        g_.resize(solid_.size());
        parent_.resize(solid_.size());
        closed_.resize(solid_.size());
    }

    bool plan(Query q, std::vector<GridCell>& out) {
        out.clear();
        if (solid(q.from) || solid(q.to)) return false;
        std::fill(g_.begin(), g_.end(), std::numeric_limits<double>::infinity());
        std::fill(closed_.begin(), closed_.end(), 0);
        using Entry = std::pair<double, int>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
        const int start = index(q.from), goal = index(q.to);
        g_[size_t(start)] = 0.0;
        open.push({octile(q.from.x - q.to.x, q.from.y - q.to.y), start});
        while (!open.empty()) {
            const int cur = open.top().second;
            open.pop();
            if (closed_[size_t(cur)]) continue;
            closed_[size_t(cur)] = 1;
            if (cur == goal) {
                for (int c = goal;; c = parent_[size_t(c)]) {
                    out.push_back({c % w_, c / w_});
                    if (c == start) break;
                }
                std::reverse(out.begin(), out.end());
                return true;
            }
            const GridCell c{cur % w_, cur / w_};
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    if (dx == 0 && dy == 0) continue;
                    const GridCell n{c.x + dx, c.y + dy};
                    if (solid(n)) continue;
                    if (dx != 0 && dy != 0 && (solid({n.x, c.y}) || solid({c.x, n.y}))) continue;
                    const int ni = index(n);
                    const double g = g_[size_t(cur)] + (dx != 0 && dy != 0 ? kDiagonal : 1.0);
                    if (!(g < g_[size_t(ni)])) continue;
                    g_[size_t(ni)] = g;
                    parent_[size_t(ni)] = cur;
                    open.push({g + octile(n.x - q.to.x, n.y - q.to.y), ni});
                }
        }
        return false;
    }

  private:
    int index(GridCell c) const { return c.y * w_ + c.x; }
    bool solid(GridCell c) const {
        return c.x < 0 || c.y < 0 || c.x >= w_ || c.y >= h_ || solid_[size_t(index(c))];
    }

    int w_, h_;
    std::vector<uint8_t> solid_;
    std::vector<double> g_;
    std::vector<int> parent_;
    std::vector<uint8_t> closed_;
};

// Boost.Graph: every cell a vertex, every legal move a weighted edge, in its compressed
// sparse row graph (its fastest for a graph that does not change). The maps are kept between
// plans; astar_search sets them up again on every call, as it always does.
class BoostAstar {
  public:
    using Graph = boost::compressed_sparse_row_graph<boost::directedS, boost::no_property,
                                                     boost::property<boost::edge_weight_t, double>>;
    using Vertex = boost::graph_traits<Graph>::vertex_descriptor;

    explicit BoostAstar(const GridPathFinder& grid) : w_(grid.width()) {
        std::vector<std::pair<Vertex, Vertex>> edges;
        std::vector<double> weights;
        for (int y = 0; y < grid.height(); ++y)
            for (int x = 0; x < grid.width(); ++x) {
                if (grid.is_solid({x, y})) continue;
                for_each_move(grid, {x, y}, [&](GridCell n, double cost) {
                    edges.emplace_back(index({x, y}), index(n));
                    weights.push_back(cost);
                });
            }
        const size_t n = size_t(w_) * size_t(grid.height());
        graph_ = Graph(boost::edges_are_unsorted_multi_pass, edges.begin(), edges.end(),
                       weights.begin(), n);
        predecessor_.resize(n);
        distance_.resize(n);
        rank_.resize(n);
        color_.resize(n);
        solid_.resize(n);
        for (size_t i = 0; i < n; ++i)
            solid_[i] = grid.is_solid({int(i % size_t(w_)), int(i / size_t(w_))});
    }

    bool plan(Query q, std::vector<GridCell>& out) {
        out.clear();
        const Vertex start = index(q.from), goal = index(q.to);
        if (solid_[start] || solid_[goal]) return false;
        const int w = w_;
        bool found = false;
        try {
            boost::astar_search(graph_, start, Heuristic(goal, w),
                                boost::visitor(StopAt{goal})
                                    .predecessor_map(predecessor_.data())
                                    .distance_map(distance_.data())
                                    .rank_map(rank_.data())
                                    .color_map(color_.data())
                                    .weight_map(boost::get(boost::edge_weight, graph_)));
        } catch (const Found&) {
            found = true;
        }
        if (!found) return false;
        for (Vertex v = goal;; v = predecessor_[v]) {
            out.push_back({int(v % Vertex(w)), int(v / Vertex(w))});
            if (v == start) break;
        }
        std::reverse(out.begin(), out.end());
        return true;
    }

  private:
    struct Found {};
    struct Heuristic : boost::astar_heuristic<Graph, double> {
        Vertex goal;
        int w;
        Heuristic(Vertex g, int width) : goal(g), w(width) {}
        double operator()(Vertex v) const {
            return octile(int(v % Vertex(w)) - int(goal % Vertex(w)),
                          int(v / Vertex(w)) - int(goal / Vertex(w)));
        }
    };
    struct StopAt : boost::default_astar_visitor {
        Vertex goal;
        explicit StopAt(Vertex g) : goal(g) {}
        void examine_vertex(Vertex v, const Graph&) const {
            if (v == goal) throw Found{};
        }
    };
    Vertex index(GridCell c) const { return Vertex(c.y) * Vertex(w_) + Vertex(c.x); }

    int w_;
    Graph graph_;
    std::vector<Vertex> predecessor_;
    std::vector<double> distance_;
    std::vector<double> rank_;
    std::vector<boost::default_color_type> color_;
    std::vector<uint8_t> solid_;
};

template <typename Planner>
void run(benchmark::State& state, GridPathFinder grid, Query q) {
    Planner planner(grid);
    std::vector<GridCell> path;
    bool found = false;
    for (auto _ : state) {
        found = planner.plan(q, path);
        benchmark::DoNotOptimize(path.data());
    }
    state.counters["cells"] = static_cast<double>(path.size());
    state.counters["found"] = found;
}

template <typename Planner>
void BM_PlanAcrossTheCity(benchmark::State& state) {
    GridPathFinder grid = city_grid();
    run<Planner>(state, grid, far_query(grid));
}

template <typename Planner>
void BM_PlanToAnEnclosedGoal(benchmark::State& state) {
    GridPathFinder grid = city_grid();
    const Query q = enclosed_query(grid);
    run<Planner>(state, grid, q);
}

// Ours knows an unreachable goal from its region labels; this is what the first plan after a
// change of the grid pays, when the labels are made again.
void BM_PlanToAnEnclosedGoalAfterAChange(benchmark::State& state) {
    GridPathFinder grid = city_grid();
    const Query q = enclosed_query(grid);
    Ours planner(grid);
    std::vector<GridCell> path;
    for (auto _ : state) {
        planner.grid().set_solid({0, 0});
        benchmark::DoNotOptimize(planner.plan(q, path));
    }
}
BENCHMARK(BM_PlanToAnEnclosedGoalAfterAChange)->Unit(benchmark::kMicrosecond);

BENCHMARK_TEMPLATE(BM_PlanAcrossTheCity, Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_PlanAcrossTheCity, Minimal)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_PlanAcrossTheCity, BoostAstar)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_PlanToAnEnclosedGoal, Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_PlanToAnEnclosedGoal, Minimal)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_PlanToAnEnclosedGoal, BoostAstar)->Unit(benchmark::kMicrosecond);

}  // namespace
