#include "core/grid_path_finder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr double kDiagonal = 1.4142135623730951;
constexpr double kDiagonalExtra = kDiagonal - 1.0;
// Among entries of equal estimate, the one that has come farther is taken first: it sits
// nearer the goal, so ties do not fan out. The bias stays well above the precision an entry
// keeps (38 bits of mantissa on the city's grid) and, times the longest route, far below the
// smallest gap between two different route lengths (a + b sqrt 2 with a and b below a
// thousand differ by more than 1e-4), so the route found is still a shortest one.
constexpr double kTieBias = 1e-9;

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
    region_.assign(n, 0);
    open_.clear();
    open_.reserve(n / 2 + 16);
    cell_mask_ = std::bit_ceil(static_cast<uint64_t>(n)) - 1;
    generation_ = 0;
    regions_stale_ = true;
}

void GridPathFinder::set_solid(GridCell c, bool solid) {
    if (!in_bounds(c)) return;
    solid_[slot(c)] = solid ? 1 : 0;
    regions_stale_ = true;
}

void GridPathFinder::set_solid_region(int x, int y, int w, int h, bool solid) {
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    // Computed in 64 bits so a huge width cannot wrap round.
    const int x1 = static_cast<int>(std::min<int64_t>(width_, int64_t{x} + w));
    const int y1 = static_cast<int>(std::min<int64_t>(height_, int64_t{y} + h));
    for (int row = y0; row < y1; ++row)
        for (int col = x0; col < x1; ++col) solid_[slot({col, row})] = solid ? 1 : 0;
    regions_stale_ = true;
}

void GridPathFinder::clear_solid() {
    for (int y = 0; y < height_; ++y)
        std::fill_n(solid_.begin() + static_cast<std::ptrdiff_t>(slot({0, y})), width_, uint8_t{0});
    regions_stale_ = true;
}

bool GridPathFinder::is_solid(GridCell c) const {
    return !in_bounds(c) || solid_[slot(c)] != 0;
}

// A diagonal step needs both cells beside it free, and those join its ends by two orthogonal
// steps: cells joined by legal moves are exactly those joined by orthogonal ones.
void GridPathFinder::label_regions() {
    std::fill(region_.begin(), region_.end(), 0u);
    const auto row = static_cast<uint32_t>(stride_);
    uint32_t label = 0;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const auto seed = static_cast<uint32_t>(slot({x, y}));
            if (solid_[seed] || region_[seed]) continue;
            ++label;
            region_[seed] = label;
            fill_.assign(1, seed);
            while (!fill_.empty()) {
                const uint32_t c = fill_.back();
                fill_.pop_back();
                for (uint32_t n : {c + 1, c - 1, c + row, c - row})
                    if (!solid_[n] && !region_[n]) {
                        region_[n] = label;
                        fill_.push_back(n);
                    }
            }
        }
    regions_stale_ = false;
}

uint64_t GridPathFinder::entry(double estimate, uint32_t cell) const {
    uint64_t bits = 0;
    std::memcpy(&bits, &estimate, sizeof bits);
    return (bits & ~cell_mask_) | cell;
}

void GridPathFinder::heap_push(uint64_t e) {
    open_.push_back(e);
    size_t i = open_.size() - 1;
    while (i > 0) {
        const size_t up = (i - 1) / 2;
        if (!(e < open_[up])) break;
        open_[i] = open_[up];
        i = up;
    }
    open_[i] = e;
}

// Bottom-up: the hole left at the root sinks to a leaf along the smaller children (a
// choice the compiler makes without a branch), then the last entry rises into it, which
// is rarely more than a step. Far fewer mispredicted branches than the textbook sift-down.
uint64_t GridPathFinder::heap_pop() {
    const uint64_t top = open_.front();
    const uint64_t last = open_.back();
    open_.pop_back();
    const size_t n = open_.size();
    if (n == 0) return top;
    uint64_t* heap = open_.data();
    size_t i = 0;
    while (2 * i + 2 < n) {
        size_t child = 2 * i + 1;
        child += heap[child + 1] < heap[child] ? 1 : 0;
        heap[i] = heap[child];
        i = child;
    }
    if (2 * i + 1 < n) {
        heap[i] = heap[2 * i + 1];
        i = 2 * i + 1;
    }
    while (i > 0) {
        const size_t up = (i - 1) / 2;
        if (!(last < heap[up])) break;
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
    if (regions_stale_) label_regions();
    const auto start = static_cast<uint32_t>(slot(from)), goal = static_cast<uint32_t>(slot(to));
    if (region_[start] != region_[goal]) return false;

    next_generation();
    open_.clear();
    const uint32_t seen = generation_, done = generation_ + 1;
    const double goal_x = to.x + 1, goal_y = to.y + 1;
    const uint8_t* solid = solid_.data();
    const auto row = static_cast<uint32_t>(stride_);

    stamp_[start] = seen;
    cost_[start] = 0.0;
    // The best entry a cell's relaxation made is taken next without going through the heap
    // when nothing there comes before it: on open ground the octile estimate stays the same
    // all the way to the goal, so most steps are taken that way. The order is the heap's.
    uint32_t next = start;
    bool have_next = true;
    while (have_next || !open_.empty()) {
        uint32_t cur = next;
        if (have_next)
            have_next = false;
        else
            cur = entry_cell(heap_pop());
        // A cell pushed again at a lower cost leaves its older entry behind; skip it.
        if (stamp_[cur] == done) continue;
        stamp_[cur] = done;
        if (cur == goal) break;
        const double g_here = cost_[cur];
        const double hx = static_cast<double>(cur % row) - goal_x;
        const double hy = static_cast<double>(cur / row) - goal_y;
        uint64_t best = 0;
        bool have_best = false;
        auto relax = [&](uint32_t cell, double step, double dx, double dy) {
            const uint32_t st = stamp_[cell];
            if (st == done) return;
            const double g = g_here + step;
            if (st == seen && !(g < cost_[cell])) return;
            stamp_[cell] = seen;
            cost_[cell] = g;
            parent_[cell] = cur;
            // Octile distance: the exact cost of the way there with no walls in between, so
            // never more than the real remaining cost, and never falling by more than a step.
            const double ex = std::abs(hx + dx), ey = std::abs(hy + dy);
            const double h = std::max(ex, ey) + kDiagonalExtra * std::min(ex, ey);
            const uint64_t e = entry(g + h - g * kTieBias, cell);
            if (!have_best) {
                best = e;
                have_best = true;
            } else if (e < best) {
                heap_push(best);
                best = e;
            } else {
                heap_push(e);
            }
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
        if (!have_best) continue;
        if (open_.empty() || !(open_.front() < best)) {
            next = entry_cell(best);
            have_next = true;
        } else {
            heap_push(best);
        }
    }
    if (stamp_[goal] != done) return false;  // cannot happen within one region
    for (uint32_t cell = goal;; cell = parent_[cell]) {
        const auto x = static_cast<int>(cell % stride_) - 1,
                   y = static_cast<int>(cell / stride_) - 1;
        out.push_back({x, y});
        if (cell == start) break;
    }
    std::reverse(out.begin(), out.end());
    return true;
}
