#include "world/city_navigation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/exact_math.h"

namespace {

// The cells around the nearest-cell search's own cell, each way.
constexpr int kSearchReach = 5;
// The memo answers while the player is closer than this to its last real computation.
constexpr double kMemoReach = 8.0;

// Proper or touching crossing of segments ab and pq; parallel segments never cross.
bool segments_cross(Vec2 a, Vec2 b, Vec2 p, Vec2 q) {
    const Vec2 r = b - a;
    const Vec2 s = q - p;
    const double denom = r.cross(s);
    if (denom == 0.0) return false;
    const Vec2 ap = p - a;
    const double t = ap.cross(s) / denom;
    const double u = ap.cross(r) / denom;
    return t >= 0.0 && t <= 1.0 && u >= 0.0 && u <= 1.0;
}

bool segment_blocked_by(const Rect& g, Vec2 a, Vec2 b) {
    if (g.contains(a) || g.contains(b)) return true;
    // Cheap reject: a segment wholly to one side of the rectangle cannot cross an edge.
    if (std::max(a.x, b.x) < g.left() || std::min(a.x, b.x) > g.right() ||
        std::max(a.y, b.y) < g.top() || std::min(a.y, b.y) > g.bottom())
        return false;
    const Vec2 tl{g.left(), g.top()}, tr{g.right(), g.top()};
    const Vec2 br{g.right(), g.bottom()}, bl{g.left(), g.bottom()};
    return segments_cross(a, b, tl, tr) || segments_cross(a, b, tr, br) ||
           segments_cross(a, b, br, bl) || segments_cross(a, b, bl, tl);
}

// The cell index of coordinate v, kept within 0..count-1 before the conversion so that far-off
// walls cannot overflow it.
int cell_index(double v, int count) {
    const double c = std::floor(v / CityNavigation::CELL);
    return static_cast<int>(std::clamp(c, 0.0, static_cast<double>(std::max(0, count - 1))));
}

std::string key_of(GridCell start, GridCell finish, bool driving) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d,%d>%d,%d%s", start.x, start.y, finish.x, finish.y,
                  driving ? "d" : "w");
    return buf;
}

}  // namespace

void CityNavigation::configure(Vec2 size, const std::vector<Rect>& rectangles,
                               std::span<const Rect> streets_given) {
    obstacles = rectangles;
    streets.assign(streets_given.begin(), streets_given.end());
    const int cols = std::max(0, static_cast<int>(std::ceil(size.x / CELL)));
    const int rows = std::max(0, static_cast<int>(std::ceil(size.y / CELL)));
    grids.assign(2, GridPathFinder{});
    const double clearance[2] = {WALK_CLEARANCE, DRIVE_CLEARANCE};
    for (int g = 0; g < 2; ++g) {
        GridPathFinder& grid = grids[static_cast<size_t>(g)];
        grid.resize(cols, rows);
        for (const Rect& wall : obstacles) {
            const Rect grown = wall.grown(clearance[g]);
            // Only the cells whose centres can fall inside; the test below decides.
            const int i0 = cell_index(grown.left(), cols);
            const int j0 = cell_index(grown.top(), rows);
            const int i1 = cell_index(grown.right(), cols);
            const int j1 = cell_index(grown.bottom(), rows);
            for (int j = j0; j <= j1; ++j)
                for (int i = i0; i <= i1; ++i)
                    if (grown.contains(cell_centre({i, j}))) grid.set_solid({i, j});
        }
    }
    street_grid = GridPathFinder{};
    if (!streets.empty()) {
        street_grid = grids[DRIVING];
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < cols; ++i)
                if (!on_street(cell_centre({i, j}))) street_grid.set_solid({i, j});
    }
    path.clear();
    street_from = street_to = NONE;
    last_key.clear();
    previous_position = {std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::infinity()};
}

bool CityNavigation::on_street(Vec2 p) const {
    for (const Rect& r : streets)
        if (p.x >= r.left() && p.x <= r.right() && p.y >= r.top() && p.y <= r.bottom()) return true;
    return false;
}

bool CityNavigation::along_streets(Vec2 a, Vec2 b, bool may_join, bool may_leave) const {
    if (a == b) return may_join || may_leave || on_street(a);
    // The stretches of the segment (as parts of 0..1) inside each street, joined up: they
    // must make one stretch, from a unless it may join the streets late, to b unless it may
    // leave them early.
    const Vec2 d = b - a;
    std::vector<std::pair<double, double>>& inside = stretches_;
    inside.clear();
    for (const Rect& r : streets) {
        double t0 = 0.0, t1 = 1.0;
        auto clip = [&](double p, double q) {
            if (p == 0.0) return q >= 0.0;
            const double t = q / p;
            if (p < 0.0) {
                if (t > t1) return false;
                t0 = std::max(t0, t);
            } else {
                if (t < t0) return false;
                t1 = std::min(t1, t);
            }
            return true;
        };
        if (clip(-d.x, a.x - r.left()) && clip(d.x, r.right() - a.x) && clip(-d.y, a.y - r.top()) &&
            clip(d.y, r.bottom() - a.y))
            inside.emplace_back(t0, t1);
    }
    if (inside.empty()) return may_join && may_leave;
    std::sort(inside.begin(), inside.end());
    constexpr double EPS = 1e-9;
    const double first = inside.front().first;
    double reached = first;
    for (const auto& [t0, t1] : inside) {
        if (t0 > reached + EPS) return false;  // off the streets and back on
        reached = std::max(reached, t1);
    }
    return (first <= EPS || may_join) && (reached >= 1.0 - EPS || may_leave);
}

GridCell CityNavigation::nearest_cell(const GridPathFinder& grid, Vec2 point) const {
    const GridCell none{-1, -1};
    const double fx = std::floor(point.x / CELL);
    const double fy = std::floor(point.y / CELL);
    // Also keeps far-off or non-finite points away from the integer conversion.
    if (!(fx >= -kSearchReach - 1 && fx <= grid.width() + kSearchReach && fy >= -kSearchReach - 1 &&
          fy <= grid.height() + kSearchReach))
        return none;
    const int cx = static_cast<int>(fx);
    const int cy = static_cast<int>(fy);
    GridCell best = none;
    double best_d = std::numeric_limits<double>::infinity();
    for (int i = cx - kSearchReach; i <= cx + kSearchReach; ++i)
        for (int j = cy - kSearchReach; j <= cy + kSearchReach; ++j) {
            const GridCell c{i, j};
            if (grid.is_solid(c)) continue;  // also every cell outside the grid
            const double d = (cell_centre(c) - point).length_squared();
            if (d < best_d) {
                best_d = d;
                best = c;
            }
        }
    return best;
}

bool CityNavigation::clear_segment(Vec2 a, Vec2 b, bool driving) const {
    const double clearance = driving ? DRIVE_CLEARANCE : WALK_CLEARANCE;
    for (const Rect& wall : obstacles)
        if (segment_blocked_by(wall.grown(clearance), a, b)) return false;
    return true;
}

Vec2 CityNavigation::waypoint(Vec2 from, Vec2 to, bool driving) {
    if (!path.empty() && (from - previous_position).length_squared() < kMemoReach * kMemoReach &&
        to == previous_goal && driving == previous_driving)
        return cached_waypoint;
    previous_position = from;
    previous_goal = to;
    previous_driving = driving;
    cached_waypoint = _work_out(from, to, driving);
    return cached_waypoint;
}

GridCell CityNavigation::_nearest_street_cell(Vec2 p) const {
    constexpr int REACH = 16;  // cells each way; no point of the city lies farther from a street
    const GridCell none{-1, -1};
    if (!(std::isfinite(p.x) && std::isfinite(p.y))) return none;
    const int cx = static_cast<int>(std::floor(std::clamp(p.x, -CELL, 1e6) / CELL));
    const int cy = static_cast<int>(std::floor(std::clamp(p.y, -CELL, 1e6) / CELL));
    GridCell best = none;
    double best_d = std::numeric_limits<double>::infinity();
    for (int r = 0; r <= REACH; ++r) {
        // A ring r cells out lies at least (r - 1) cells away: no nearer one can follow.
        if ((r - 1) * CELL > std::sqrt(best_d)) break;
        for (int i = cx - r; i <= cx + r; ++i)
            for (int j = cy - r; j <= cy + r; ++j) {
                if (std::max(std::abs(i - cx), std::abs(j - cy)) != r) continue;
                const GridCell c{i, j};
                if (street_grid.is_solid(c)) continue;
                const double d = (cell_centre(c) - p).length_squared();
                if (d < best_d) best_d = d, best = c;
            }
    }
    return best;
}

bool CityNavigation::_plan_on_streets(Vec2 from, Vec2 to, GridCell start, GridCell finish) {
    const GridCell on = _nearest_street_cell(from), off = _nearest_street_cell(to);
    if (on.x < 0 || off.x < 0 || !street_grid.find_path(on, off, cells_)) return false;
    GridPathFinder& drive = grids[DRIVING];
    // Onto the streets by the nearest way, along them, and off them to the goal.
    if (!(start == on)) {
        if (!drive.find_path(start, on, leg_)) return false;
        for (size_t i = 0; i + 1 < leg_.size(); ++i) path.push_back(cell_centre(leg_[i]));
    }
    street_from = path.size();
    for (GridCell c : cells_) path.push_back(cell_centre(c));
    street_to = path.size() - 1;
    if (!(off == finish)) {
        if (!drive.find_path(off, finish, leg_)) {
            path.clear();
            street_from = street_to = NONE;
            return false;
        }
        for (size_t i = 1; i < leg_.size(); ++i) path.push_back(cell_centre(leg_[i]));
    }
    return true;
}

bool CityNavigation::_in_sight(Vec2 from, Vec2 p, size_t k, bool driving) const {
    if (!clear_segment(from, p, driving)) return false;
    if (!driving || street_from == NONE || k <= street_from) return true;
    // Past the way onto the streets: along them, leaving them only for the goal.
    return along_streets(from, p, street_from > 0 || !on_street(from), k > street_to);
}

Vec2 CityNavigation::_work_out(Vec2 from, Vec2 to, bool driving) {
    if (grids.size() < 2) return to;
    GridPathFinder& grid = grids[driving ? DRIVING : WALKING];
    const GridCell start = nearest_cell(grid, from);
    const GridCell finish = nearest_cell(grid, to);
    std::string key = key_of(start, finish, driving);
    if (key != last_key || path.empty()) {
        last_key = std::move(key);
        path.clear();
        street_from = street_to = NONE;
        ++plans;
        if (start.x >= 0 && finish.x >= 0) {
            const bool streets_taken =
                driving && !streets.empty() && _plan_on_streets(from, to, start, finish);
            if (!streets_taken && grid.find_path(start, finish, cells_)) {
                path.reserve(cells_.size() + 1);
                for (GridCell c : cells_) path.push_back(cell_centre(c));
            }
            if (!path.empty() && clear_segment(path.back(), to, driving)) path.push_back(to);
        }
    }
    if (_in_sight(from, to, path.size(), driving)) return to;
    Vec2 best = path.empty() ? from : path.front();
    for (size_t k = 0; k < path.size(); ++k) {
        if (!_in_sight(from, path[k], k, driving)) break;
        best = path[k];
    }
    return best;
}

void CityNavigation::smooth_path(std::vector<Vec2>& out) const {
    out.clear();
    if (path.size() < 2) {
        out.assign(path.begin(), path.end());
        return;
    }
    const bool driving = previous_driving;
    // Between the ways onto and off the streets the line keeps to them; on those ways only
    // the walls count.
    const bool streets_kept = driving && street_from != NONE && street_to < path.size();
    auto reaches = [&](size_t i, size_t j) {
        if (!clear_segment(path[i], path[j], driving)) return false;
        if (!streets_kept || j <= street_from || i >= street_to) return true;
        return along_streets(path[i], path[j], i<street_from, j> street_to);
    };
    auto fits = [&](Vec2 a, Vec2 b, bool keep) {
        return clear_segment(a, b, driving) && (!keep || along_streets(a, b));
    };
    // Pulled straight: from each kept point on to the last one still in reach. Going forward
    // and stopping at the first point out of reach keeps this linear in the path's length.
    std::vector<Vec2>& corners = corners_;
    std::vector<size_t>& at = corner_index_;
    corners.clear();
    at.clear();
    corners.push_back(path.front());
    at.push_back(0);
    size_t from = 0;
    while (from + 1 < path.size()) {
        size_t to = from + 1;
        while (to + 1 < path.size() && reaches(from, to + 1)) ++to;
        corners.push_back(path[to]);
        at.push_back(to);
        from = to;
    }

    // Each corner B between A and C becomes a quadratic curve from P on AB to Q on BC, drawn
    // in pieces that turn by at most CURVE_STEP. A corner pulled tight round a wall leaves
    // the curve no room on its inner side: then the corner is first moved outward so that
    // the curve's apex passes through B itself. Shorter curves are tried after longer ones;
    // at worst the corner stays sharp.
    out.push_back(corners.front());
    auto bend = [](Vec2 p, Vec2 k, Vec2 q, double t) {
        return p * ((1 - t) * (1 - t)) + k * (2 * (1 - t) * t) + q * (t * t);
    };
    for (size_t i = 1; i + 1 < corners.size(); ++i) {
        const Vec2 a = out.back(), b = corners[i], c = corners[i + 1];
        const double lab = (a - b).length(), lcb = (c - b).length();
        if (lab < 1e-9 || lcb < 1e-9) continue;
        const Vec2 u = (a - b) / lab, v = (c - b) / lcb;
        const double turn = exact::acos(std::clamp(-u.dot(v), -1.0, 1.0));
        if (turn < CURVE_STEP) {
            out.push_back(b);
            continue;
        }
        const int pieces = std::max(2, int(std::ceil(turn / CURVE_STEP)));
        bool rounded = false;
        // The next corner's curve may take half of the piece to it, this one the other half.
        double reach = std::min({CORNER_REACH, lab, lcb / 2});
        for (int attempt = 0; attempt < 8 && !rounded; ++attempt) {
            const Vec2 k = attempt % 2 == 0 ? b : b - (u + v) * (reach / 4);
            const double ka = (a - k).length(), kc = (c - k).length();
            if (ka < reach || kc < reach) continue;
            const Vec2 p = k + (a - k) * (reach / ka), q = k + (c - k) * (reach / kc);
            // A bend at a corner on the streets stays on them; only the piece from a corner
            // off them may join them late, and the piece to one may leave them early.
            const bool keep = streets_kept && at[i] >= street_from && at[i] <= street_to;
            rounded = clear_segment(a, p, driving) && clear_segment(q, c, driving) &&
                      (!keep || (along_streets(a, p, at[i - 1] < street_from, false) &&
                                 along_streets(q, c, false, at[i + 1] > street_to)));
            Vec2 last = p;
            for (int j = 1; j <= pieces && rounded; ++j) {
                const Vec2 point = bend(p, k, q, double(j) / pieces);
                rounded = fits(last, point, keep);
                last = point;
            }
            if (rounded) {
                // Where the last curve ended half-way along the piece, this one begins.
                if ((p - a).length_squared() > 1e-12) out.push_back(p);
                for (int j = 1; j <= pieces; ++j) out.push_back(bend(p, k, q, double(j) / pieces));
            }
            if (attempt % 2 == 1) reach /= 2;
        }
        if (!rounded) out.push_back(b);
    }
    out.push_back(corners.back());
}
