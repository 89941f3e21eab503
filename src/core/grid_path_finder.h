#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// A cell of a grid: column x, row y.
struct GridCell {
    int x = 0;
    int y = 0;

    constexpr GridCell() = default;
    constexpr GridCell(int ax, int ay) : x(ax), y(ay) {}
    constexpr bool operator==(const GridCell&) const = default;
};

// A* over a grid of free and solid cells. Eight-way moves, no cutting of corners (a diagonal
// step needs both orthogonal neighbours free), orthogonal steps cost 1 and diagonal ones
// sqrt(2). The remaining cost is estimated by the octile distance (the length of the best
// eight-way route with nothing in the way): it never overestimates and is consistent with
// the step costs, so routes stay shortest, and it is much tighter than the straight line, so
// far fewer cells are looked at.
//
// The search buffers are kept between calls, so planning again on the same grid allocates
// nothing but the returned path.
class GridPathFinder {
  public:
    GridPathFinder() = default;
    GridPathFinder(int width, int height) { resize(width, height); }

    // A grid of width x height free cells (a negative size counts as 0).
    void resize(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    bool in_bounds(GridCell c) const {
        return c.x >= 0 && c.y >= 0 && c.x < width_ && c.y < height_;
    }

    // Cells outside the grid are ignored by the setters and read as solid.
    void set_solid(GridCell c, bool solid = true);
    // The cells of columns x..x+w-1 and rows y..y+h-1, clipped to the grid.
    void set_solid_region(int x, int y, int w, int h, bool solid = true);
    // Every cell free again.
    void clear_solid();
    bool is_solid(GridCell c) const;

    // The cells from `from` to `to`, both included; empty when either end is outside or
    // solid, or when no route joins them (known without a search: the first plan after a
    // change of the grid labels its regions once). Among equally short routes the choice is fixed
    // by the grid alone, so the same question always gets the same answer.
    std::vector<GridCell> find_path(GridCell from, GridCell to);
    // Same, into `out` (cleared first), for callers that keep their own buffer.
    bool find_path(GridCell from, GridCell to, std::vector<GridCell>& out);

  private:
    // The cells are stored with a one-cell solid border all round, so the search never
    // checks bounds; `stride_` is the stored row length.
    size_t slot(GridCell c) const {
        return static_cast<size_t>(c.y + 1) * stride_ + static_cast<size_t>(c.x + 1);
    }
    // An open entry is one 64-bit word: the estimate's bits above, the cell in the lowest
    // `cell_bits_`. Non-negative doubles order as their bit patterns do, so entries compare
    // as plain integers, and a heap of words is half the size of one of pairs.
    uint64_t entry(double estimate, uint32_t cell) const;
    uint32_t entry_cell(uint64_t e) const { return static_cast<uint32_t>(e & cell_mask_); }
    void heap_push(uint64_t e);
    uint64_t heap_pop();
    void next_generation();
    // Free cells joined by legal moves share a label (0 for solid ones), so a goal that
    // cannot be reached is known at once, without searching everything reachable first.
    void label_regions();

    int width_ = 0;
    int height_ = 0;
    size_t stride_ = 0;
    std::vector<uint8_t> solid_;
    // Per-cell search state, valid only where the stamp belongs to the current plan, which
    // spares clearing the whole grid before each one: `generation_` marks a cell seen and
    // `generation_ + 1` marks it done.
    std::vector<uint32_t> stamp_;
    std::vector<double> cost_;
    std::vector<uint32_t> parent_;
    std::vector<uint64_t> open_;
    uint64_t cell_mask_ = 0;
    uint32_t generation_ = 0;
    std::vector<uint32_t> region_;
    std::vector<uint32_t> fill_;  // the labelling's work list
    bool regions_stale_ = true;
};
