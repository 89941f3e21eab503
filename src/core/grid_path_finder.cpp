#include "core/grid_path_finder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kDiagonal = 1.4142135623730951;

struct Step {
    int dx;
    int dy;
    double cost;
};

// Orthogonal steps first; the fixed order is part of what makes ties repeatable.
constexpr Step kSteps[8] = {
    {1, 0, 1.0},       {0, 1, 1.0},        {-1, 0, 1.0},        {0, -1, 1.0},
    {1, 1, kDiagonal}, {-1, 1, kDiagonal}, {-1, -1, kDiagonal}, {1, -1, kDiagonal},
};

// Lowest estimate first; on a tie the entry that has come farther (nearer the goal), then
// the lower cell index, so the order never depends on the heap's history.
bool before(double fa, double ga, int ca, double fb, double gb, int cb) {
    if (fa != fb) return fa < fb;
    if (ga != gb) return ga > gb;
    return ca < cb;
}

}  // namespace

void GridPathFinder::resize(int width, int height) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    const size_t n = static_cast<size_t>(width_) * static_cast<size_t>(height_);
    solid_.assign(n, 0);
    stamp_.assign(n, 0);
    cost_.assign(n, 0.0);
    parent_.assign(n, -1);
    closed_.assign(n, 0);
    open_.clear();
    open_.reserve(n / 4 + 16);
    generation_ = 0;
}

void GridPathFinder::set_solid(GridCell c, bool solid) {
    if (in_bounds(c)) solid_[static_cast<size_t>(index(c))] = solid ? 1 : 0;
}

void GridPathFinder::set_solid_region(int x, int y, int w, int h, bool solid) {
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    // Computed in 64 bits so a huge width cannot wrap round.
    const int x1 = static_cast<int>(std::min<int64_t>(width_, int64_t{x} + w));
    const int y1 = static_cast<int>(std::min<int64_t>(height_, int64_t{y} + h));
    for (int row = y0; row < y1; ++row)
        for (int col = x0; col < x1; ++col)
            solid_[static_cast<size_t>(row * width_ + col)] = solid ? 1 : 0;
}

void GridPathFinder::clear_solid() {
    std::fill(solid_.begin(), solid_.end(), uint8_t{0});
}

bool GridPathFinder::is_solid(GridCell c) const {
    return !in_bounds(c) || solid_[static_cast<size_t>(index(c))] != 0;
}

double GridPathFinder::heuristic(int cell, GridCell goal) const {
    const double dx = cell % width_ - goal.x;
    const double dy = cell / width_ - goal.y;
    return std::sqrt(dx * dx + dy * dy);
}

void GridPathFinder::heap_push(const OpenEntry& e) {
    open_.push_back(e);
    size_t i = open_.size() - 1;
    while (i > 0) {
        const size_t up = (i - 1) / 2;
        const OpenEntry& p = open_[up];
        if (!before(e.f, e.g, e.cell, p.f, p.g, p.cell)) break;
        open_[i] = p;
        i = up;
    }
    open_[i] = e;
}

GridPathFinder::OpenEntry GridPathFinder::heap_pop() {
    const OpenEntry top = open_.front();
    const OpenEntry last = open_.back();
    open_.pop_back();
    const size_t n = open_.size();
    if (n == 0) return top;
    size_t i = 0;
    for (;;) {
        size_t child = 2 * i + 1;
        if (child >= n) break;
        if (child + 1 < n) {
            const OpenEntry& a = open_[child];
            const OpenEntry& b = open_[child + 1];
            if (before(b.f, b.g, b.cell, a.f, a.g, a.cell)) ++child;
        }
        const OpenEntry& c = open_[child];
        if (!before(c.f, c.g, c.cell, last.f, last.g, last.cell)) break;
        open_[i] = c;
        i = child;
    }
    open_[i] = last;
    return top;
}

void GridPathFinder::next_generation() {
    if (++generation_ == 0) {
        // Wrapped after four billion plans: forget every old stamp once.
        std::fill(stamp_.begin(), stamp_.end(), 0u);
        generation_ = 1;
    }
}

std::vector<GridCell> GridPathFinder::find_path(GridCell from, GridCell to) {
    std::vector<GridCell> out;
    find_path(from, to, out);
    return out;
}

bool GridPathFinder::find_path(GridCell from, GridCell to, std::vector<GridCell>& out) {
    out.clear();
    if (is_solid(from) || is_solid(to)) return false;
    if (from == to) {
        out.push_back(from);
        return true;
    }

    next_generation();
    open_.clear();
    const uint32_t gen = generation_;
    const int start = index(from), goal = index(to);

    auto touch = [&](int cell) {
        const size_t i = static_cast<size_t>(cell);
        if (stamp_[i] != gen) {
            stamp_[i] = gen;
            cost_[i] = std::numeric_limits<double>::infinity();
            parent_[i] = -1;
            closed_[i] = 0;
        }
    };
    auto free_at = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < width_ && y < height_ &&
               solid_[static_cast<size_t>(y * width_ + x)] == 0;
    };

    touch(start);
    cost_[static_cast<size_t>(start)] = 0.0;
    heap_push({heuristic(start, to), 0.0, start});

    bool found = false;
    while (!open_.empty()) {
        const OpenEntry cur = heap_pop();
        const size_t ci = static_cast<size_t>(cur.cell);
        // Entries left behind by a later, cheaper push are stale.
        if (closed_[ci] || cur.g > cost_[ci]) continue;
        closed_[ci] = 1;
        if (cur.cell == goal) {
            found = true;
            break;
        }
        const int cx = cur.cell % width_, cy = cur.cell / width_;
        for (const Step& s : kSteps) {
            const int nx = cx + s.dx, ny = cy + s.dy;
            if (!free_at(nx, ny)) continue;
            if (s.dx != 0 && s.dy != 0 && (!free_at(cx + s.dx, cy) || !free_at(cx, cy + s.dy)))
                continue;
            const int next = ny * width_ + nx;
            touch(next);
            const size_t ni = static_cast<size_t>(next);
            if (closed_[ni]) continue;
            const double g = cur.g + s.cost;
            if (g < cost_[ni]) {
                cost_[ni] = g;
                parent_[ni] = cur.cell;
                heap_push({g + heuristic(next, to), g, next});
            }
        }
    }
    if (!found) return false;

    for (int cell = goal; cell != -1; cell = parent_[static_cast<size_t>(cell)])
        out.push_back({cell % width_, cell / width_});
    std::reverse(out.begin(), out.end());
    return true;
}
