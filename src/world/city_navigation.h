#pragma once
#include <cstddef>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/geometry.h"
#include "core/grid_path_finder.h"

// Route guidance: where the player should head next to get round the walls of the current
// room on the way to a destination. Plans on a grid of 32-unit cells (one grid for walking,
// one for driving, each keeping its own clearance from the walls) and shortens the answer
// by line of sight. The world owns one and configures it at every room rebuild.
class CityNavigation {
  public:
    static constexpr double CELL = 32.0;
    // How far a cell centre must stay from every wall on foot and at the wheel.
    static constexpr double WALK_CLEARANCE = 18.0;
    static constexpr double DRIVE_CLEARANCE = 57.0;
    static constexpr int WALKING = 0;
    static constexpr int DRIVING = 1;

    // Takes the room's size and walls: builds both grids, forgets the path and the memo so
    // the next call always plans. With `streets` (the open city's roads) the car keeps to
    // them: its path leaves the streets only to reach them from the start and to reach the
    // goal from them, and its waypoints and route line follow that.
    void configure(Vec2 size, const std::vector<Rect>& rectangles,
                   std::span<const Rect> streets = {});

    // Where to head next from `from` on the way to `to`. Answers from the memo while the
    // player stays within 8 units of the last real computation, the goal and the mode are
    // unchanged and a path is held; `to` itself before `configure`.
    Vec2 waypoint(Vec2 from, Vec2 to, bool driving = false);

    // The free cell of `grid` nearest to `point` among the 11 x 11 around the cell that
    // contains it, or (-1, -1) when there is none.
    GridCell nearest_cell(const GridPathFinder& grid, Vec2 point) const;

    // True when no wall, grown by the mode's clearance, contains either end or is crossed
    // by the segment.
    bool clear_segment(Vec2 a, Vec2 b, bool driving = false) const;
    // True when the segment runs on the streets all the way; with `may_join` it may reach
    // them only after its start (from beside a street), with `may_leave` leave them for good
    // before its end (onto a goal beside a street), but never leaves them and comes back.
    bool along_streets(Vec2 a, Vec2 b, bool may_join = false, bool may_leave = false) const;
    bool on_street(Vec2 p) const;

    // The route line to draw for `path`, into `out` (emptied first): the grid's staircase
    // pulled straight where the walls allow it (line of sight in the mode `path` was planned
    // for) and every remaining corner rounded by a short curve that stays as clear of the
    // walls as the straight pieces. The waypoint still follows `path` itself.
    void smooth_path(std::vector<Vec2>& out) const;
    // How far before and after a corner the curve begins and ends, at most.
    static constexpr double CORNER_REACH = 72.0;
    // The largest turn between two pieces of a rounded corner, radians.
    static constexpr double CURVE_STEP = 0.2;

    // Centre of cell (i, j).
    static Vec2 cell_centre(GridCell c) { return {CELL * c.x + CELL / 2, CELL * c.y + CELL / 2}; }

    // Index WALKING and DRIVING; empty until configured.
    std::vector<GridPathFinder> grids;
    // The streets, and the driving cells whose centres lie on them.
    std::vector<Rect> streets;
    GridPathFinder street_grid;
    // The part of a driving `path` that keeps to the streets, from index street_from to
    // street_to; none (npos) when the path was planned without them.
    static constexpr size_t NONE = static_cast<size_t>(-1);
    size_t street_from = NONE;
    size_t street_to = NONE;
    // The room's walls, in the order given.
    std::vector<Rect> obstacles;
    // The planned path: cell centres from the start cell to the finish cell, then the
    // destination when it is in sight of the last centre. The world draws it as the route
    // line; the game root empties it when there is no destination.
    std::vector<Vec2> path;
    // Start cell, finish cell and mode that `path` was planned for.
    std::string last_key;

    // Memo of the last real computation.
    Vec2 previous_position{std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::infinity()};
    Vec2 previous_goal;
    bool previous_driving = false;
    Vec2 cached_waypoint;

    // How many times a path has been planned (for tests and measurements).
    long plans = 0;

  private:
    Vec2 _work_out(Vec2 from, Vec2 to, bool driving);
    // Plans `path` along the streets; false (path empty) when they do not join start and goal.
    bool _plan_on_streets(Vec2 from, Vec2 to, GridCell start, GridCell finish);
    // The street cell nearest to the point, or (-1, -1).
    GridCell _nearest_street_cell(Vec2 p) const;
    // Whether the waypoint may head from `from` for path point k (path.size() for the goal).
    bool _in_sight(Vec2 from, Vec2 p, size_t k, bool driving) const;
    std::vector<GridCell> cells_;
    std::vector<GridCell> leg_;
    mutable std::vector<Vec2> corners_;  // smooth_path's scratch, kept so it grows once
    mutable std::vector<size_t> corner_index_;
    mutable std::vector<std::pair<double, double>> stretches_;
};
