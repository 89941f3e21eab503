#include "core/grid_path_finder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kDiagonal = 1.4142135623730951;
// Among entries of equal estimate, the one that has come farther is taken first: it sits
// nearer the goal, so ties do not fan out. Far below the smallest gap between two
// different route lengths on grids of any size the game uses.
constexpr double kTieBias = 1e-12;

}  // namespace

void GridPathFinder::resize(int width, int height) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    stride_ = static_cast<size_t>(width_) + 2;
    const size_t n = stride_ * (static_cast<size_t>(height_) + 2);
    solid_.assign(n, 1);
    for (int y = 0; y < height_; ++y)
        std::fill_n(solid_.begin() + static_cast<std::ptrdiff_t>(slot({0, y})), width_, uint8_t{0});
    stamp_.assign(n, 0);
    cost_.assign(n, 0.0);
    parent_.assign(n, 0);
    open_.clear();
    open_.reserve(n / 2 + 16);
    generation_ = 0;
}

void GridPathFinder::set_solid(GridCell c, bool solid) {
    if (in_bounds(c)) solid_[slot(c)] = solid ? 1 : 0;
}

void GridPathFinder::set_solid_region(int x, int y, int w, int h, bool solid) {
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    // Computed in 64 bits so a huge width cannot wrap round.
    const int x1 = static_cast<int>(std::min<int64_t>(width_, int64_t{x} + w));
    const int y1 = static_cast<int>(std::min<int64_t>(height_, int64_t{y} + h));
    for (int row = y0; row < y1; ++row)
        for (int col = x0; col < x1; ++col) solid_[slot({col, row})] = solid ? 1 : 0;
}

void GridPathFinder::clear_solid() {
    for (int y = 0; y < height_; ++y)
        std::fill_n(solid_.begin() + static_cast<std::ptrdiff_t>(slot({0, y})), width_, uint8_t{0});
}

bool GridPathFinder::is_solid(GridCell c) const {
    return !in_bounds(c) || solid_[slot(c)] != 0;
}

void GridPathFinder::heap_push(OpenEntry e) {
    open_.push_back(e);
    size_t i = open_.size() - 1;
    while (i > 0) {
        const size_t up = (i - 1) / 2;
        if (!(e.key < open_[up].key)) break;
        open_[i] = open_[up];
        i = up;
    }
    open_[i] = e;
}

// Bottom-up: the hole left at the root sinks to a leaf along the smaller children (a
// choice the compiler makes without a branch), then the last entry rises into it, which
// is rarely more than a step. Far fewer mispredicted branches than the textbook sift-down.
GridPathFinder::OpenEntry GridPathFinder::heap_pop() {
    const OpenEntry top = open_.front();
    const OpenEntry last = open_.back();
    open_.pop_back();
    const size_t n = open_.size();
    if (n == 0) return top;
    OpenEntry* heap = open_.data();
    size_t i = 0;
    while (2 * i + 2 < n) {
        size_t child = 2 * i + 1;
        child += heap[child + 1].key < heap[child].key ? 1 : 0;
        heap[i] = heap[child];
        i = child;
    }
    if (2 * i + 1 < n) {
        heap[i] = heap[2 * i + 1];
        i = 2 * i + 1;
    }
    while (i > 0) {
        const size_t up = (i - 1) / 2;
        if (!(last.key < heap[up].key)) break;
        heap[i] = heap[up];
        i = up;
    }
    heap[i] = last;
    return top;
}

void GridPathFinder::next_generation() {
    generation_ += 2;
    if (generation_ < 2) {
        // Wrapped after two billion plans: forget every old stamp once.
        std::fill(stamp_.begin(), stamp_.end(), 0u);
        generation_ = 2;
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
    const uint32_t seen = generation_, done = generation_ + 1;
    const auto start = static_cast<uint32_t>(slot(from)), goal = static_cast<uint32_t>(slot(to));
    const double goal_x = to.x + 1, goal_y = to.y + 1;
    const uint8_t* solid = solid_.data();
    const auto row = static_cast<uint32_t>(stride_);

    stamp_[start] = seen;
    cost_[start] = 0.0;
    heap_push({0.0, start});

    bool found = false;
    while (!open_.empty()) {
        const uint32_t cur = heap_pop().cell;
        // A cell pushed again at a lower cost leaves its older entry behind; skip it.
        if (stamp_[cur] == done) continue;
        stamp_[cur] = done;
        if (cur == goal) {
            found = true;
            break;
        }
        const double g_here = cost_[cur];
        const double hx = static_cast<double>(cur % row) - goal_x;
        const double hy = static_cast<double>(cur / row) - goal_y;
        auto relax = [&](uint32_t next, double step, double dx, double dy) {
            const uint32_t st = stamp_[next];
            if (st == done) return;
            const double g = g_here + step;
            if (st == seen && !(g < cost_[next])) return;
            stamp_[next] = seen;
            cost_[next] = g;
            parent_[next] = cur;
            const double ex = hx + dx, ey = hy + dy;
            heap_push({g + std::sqrt(ex * ex + ey * ey) - g * kTieBias, next});
        };
        // Orthogonal steps first, then each diagonal, which needs both cells beside it free.
        const bool east = !solid[cur + 1], south = !solid[cur + row];
        const bool west = !solid[cur - 1], north = !solid[cur - row];
        if (east) relax(cur + 1, 1.0, 1, 0);
        if (south) relax(cur + row, 1.0, 0, 1);
        if (west) relax(cur - 1, 1.0, -1, 0);
        if (north) relax(cur - row, 1.0, 0, -1);
        if (east && south && !solid[cur + row + 1]) relax(cur + row + 1, kDiagonal, 1, 1);
        if (west && south && !solid[cur + row - 1]) relax(cur + row - 1, kDiagonal, -1, 1);
        if (west && north && !solid[cur - row - 1]) relax(cur - row - 1, kDiagonal, -1, -1);
        if (east && north && !solid[cur - row + 1]) relax(cur - row + 1, kDiagonal, 1, -1);
    }
    if (!found) return false;

    for (uint32_t cell = goal;; cell = parent_[cell]) {
        const auto x = static_cast<int>(cell % stride_) - 1,
                   y = static_cast<int>(cell / stride_) - 1;
        out.push_back({x, y});
        if (cell == start) break;
    }
    std::reverse(out.begin(), out.end());
    return true;
}
