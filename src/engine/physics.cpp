#include "engine/physics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/exact_math.h"

namespace engine {

namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();

Vec2 closest_on_segment(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const double len2 = ab.length_squared();
    if (len2 <= 0.0) return a;
    return a + ab * std::clamp((p - a).dot(ab) / len2, 0.0, 1.0);
}

Vec2 closest_on_rect(Vec2 p, const Rect& r) {
    return {std::clamp(p.x, r.left(), r.right()), std::clamp(p.y, r.top(), r.bottom())};
}

// Whether the segment touches the closed rectangle (slab clipping).
bool segment_meets_rect(Vec2 a, Vec2 b, const Rect& r) {
    double t0 = 0.0, t1 = 1.0;
    const Vec2 d = b - a;
    const double lo[2] = {r.left(), r.top()}, hi[2] = {r.right(), r.bottom()};
    const double origin[2] = {a.x, a.y}, dir[2] = {d.x, d.y};
    for (int k = 0; k < 2; ++k) {
        if (dir[k] == 0.0) {
            if (origin[k] < lo[k] || origin[k] > hi[k]) return false;
            continue;
        }
        double ta = (lo[k] - origin[k]) / dir[k], tb = (hi[k] - origin[k]) / dir[k];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    return true;
}

struct Separation {
    double distance = 0.0;
    Vec2 normal;   // unit, out of the wall toward the body
    Vec2 on_wall;  // nearest point of the wall
};

// Distance between the body's core segment and a rectangle, and which way is out. Between a
// segment and a convex polygon the nearest pair always has an end of the segment or a corner
// of the polygon in it, so those eight candidates are enough.
Separation separate(Vec2 a, Vec2 b, const Rect& r) {
    Separation s;
    if (segment_meets_rect(a, b, r)) {
        // Buried deeper than the radius: out through the side nearest the middle.
        const Vec2 m = (a + b) * 0.5;
        const double sides[4] = {m.x - r.left(), r.right() - m.x, m.y - r.top(), r.bottom() - m.y};
        const Vec2 outs[4] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        const int k = static_cast<int>(std::min_element(sides, sides + 4) - sides);
        s.normal = outs[k];
        s.on_wall = closest_on_rect(m, r);
        return s;
    }
    double best = kNever;
    Vec2 body_point;
    auto consider = [&](Vec2 on_body, Vec2 on_wall) {
        const double d2 = (on_body - on_wall).length_squared();
        if (d2 < best) {
            best = d2;
            body_point = on_body;
            s.on_wall = on_wall;
        }
    };
    consider(a, closest_on_rect(a, r));
    if (!(a == b)) {
        consider(b, closest_on_rect(b, r));
        const Vec2 corners[4] = {{r.left(), r.top()},
                                 {r.right(), r.top()},
                                 {r.right(), r.bottom()},
                                 {r.left(), r.bottom()}};
        for (Vec2 c : corners) consider(closest_on_segment(c, a, b), c);
    }
    s.distance = std::sqrt(best);
    s.normal = (body_point - s.on_wall).normalized();
    return s;
}

// First t in [0, 1] at which o + t d comes within `radius` of the segment p0-p1, for a point
// that starts farther away than that; kNever when it does not.
double ray_capsule(Vec2 o, Vec2 d, Vec2 p0, Vec2 p1, double radius) {
    double best = kNever;
    const double a = d.length_squared();
    if (a <= 0.0) return best;
    auto circle = [&](Vec2 centre) {
        const Vec2 f = o - centre;
        const double b = f.dot(d), c = f.length_squared() - radius * radius;
        if (b >= 0.0) return;  // moving away from it
        if (c <= 0.0) {
            best = 0.0;
            return;
        }
        const double disc = b * b - a * c;
        if (disc < 0.0) return;
        const double t = (-b - std::sqrt(disc)) / a;
        if (t <= 1.0) best = std::min(best, std::max(0.0, t));
    };
    circle(p0);
    if (p0 == p1) return best;
    circle(p1);
    const Vec2 axis = p1 - p0;
    const double len = axis.length();
    const Vec2 u = axis / len, m{-u.y, u.x};
    const double s0 = (o - p0).dot(m), vm = d.dot(m);
    double t = kNever;
    if (s0 >= radius && vm < 0.0) t = (s0 - radius) / -vm;
    if (s0 <= -radius && vm > 0.0) t = (-radius - s0) / vm;
    if (t <= 1.0) {
        const double along = (o + d * t - p0).dot(u);
        if (along >= 0.0 && along <= len) best = std::min(best, t);
    }
    return best;
}

// First t in [0, 1] at which the capsule a-b of `radius`, moved by t d, touches the wall.
double time_of_impact(Vec2 a, Vec2 b, double radius, Vec2 d, const Rect& r) {
    const Separation start = separate(a, b, r);
    if (start.distance < radius) {
        // Already within reach: blocked only when heading further in. The distance to a
        // convex wall along a straight move is convex, so a move that does not close in at
        // first never does.
        return d.dot(start.normal) < -1e-9 * d.length() ? 0.0 : kNever;
    }
    const Vec2 corners[4] = {
        {r.left(), r.top()}, {r.right(), r.top()}, {r.right(), r.bottom()}, {r.left(), r.bottom()}};
    double best = kNever;
    // An end of the body reaching the wall's rounded outline ...
    for (Vec2 end : {a, b}) {
        for (int k = 0; k < 4; ++k)
            best = std::min(best, ray_capsule(end, d, corners[k], corners[(k + 1) % 4], radius));
        if (a == b) break;
    }
    // ... or a corner of the wall reaching the body's side.
    if (!(a == b))
        for (Vec2 c : corners) best = std::min(best, ray_capsule(c, -d, a, b, radius));
    return best;
}

}  // namespace

Vec2 BodyShape::axis() const {
    return {-exact::sin(rotation), exact::cos(rotation)};
}

int PhysicsSpace::add_rect(const Rect& r) {
    Rect n = r;
    if (n.w < 0) n.x += n.w, n.w = -n.w;
    if (n.h < 0) n.y += n.h, n.h = -n.h;
    rects_.push_back(n);
    return static_cast<int>(rects_.size()) - 1;
}

void PhysicsSpace::set_rects(const std::vector<Rect>& rects) {
    clear();
    for (const Rect& r : rects) add_rect(r);
}

void PhysicsSpace::clear() {
    rects_.clear();
}

std::optional<Contact> PhysicsSpace::cast_motion(Vec2 from, Vec2 motion) const {
    if (!std::isfinite(motion.x) || !std::isfinite(motion.y)) return std::nullopt;
    if (motion.length_squared() <= 0.0) return std::nullopt;
    const Vec2 half = shape_.axis() * shape_.half_axis();
    const Vec2 a = from - half, b = from + half;
    const double reach = shape_.radius + SKIN;

    // Only walls near the swept box can be met.
    const double min_x = std::min(a.x, b.x) + std::min(0.0, motion.x) - reach;
    const double max_x = std::max(a.x, b.x) + std::max(0.0, motion.x) + reach;
    const double min_y = std::min(a.y, b.y) + std::min(0.0, motion.y) - reach;
    const double max_y = std::max(a.y, b.y) + std::max(0.0, motion.y) + reach;

    double best = kNever;
    int hit = -1;
    for (size_t i = 0; i < rects_.size(); ++i) {
        const Rect& r = rects_[i];
        if (r.right() < min_x || r.left() > max_x || r.bottom() < min_y || r.top() > max_y)
            continue;
        const double t = time_of_impact(a, b, reach, motion, r);
        if (t < best) {
            best = t;
            hit = static_cast<int>(i);
        }
    }
    if (hit < 0) return std::nullopt;

    Contact c;
    c.collider = hit;
    c.travel = motion * best;
    c.remainder = motion - c.travel;
    c.position = from + c.travel;
    const Separation at = separate(a + c.travel, b + c.travel, rects_[static_cast<size_t>(hit)]);
    c.normal = at.normal;
    c.point = at.on_wall;
    return c;
}

std::optional<Contact> PhysicsSpace::move_and_stop(Vec2 motion) {
    std::optional<Contact> c = cast_motion(position_, motion);
    if (c)
        position_ = c->position;
    else if (std::isfinite(motion.x) && std::isfinite(motion.y))
        position_ += motion;
    return c;
}

SlideResult PhysicsSpace::move_and_slide(Vec2 velocity, double delta) {
    SlideResult out;
    if (!std::isfinite(velocity.x) || !std::isfinite(velocity.y) || !std::isfinite(delta)) {
        return out;
    }
    out.velocity = velocity;
    Vec2 motion = velocity * delta;
    const Vec2 start = position_;
    std::optional<Vec2> last_normal;
    for (int i = 0; i < MAX_SLIDES && motion.length_squared() > 0.0; ++i) {
        const std::optional<Contact> c = move_and_stop(motion);
        if (!c) break;
        out.contacts.push_back(*c);
        const Vec2 n = c->normal;
        motion = c->remainder - n * c->remainder.dot(n);
        if (out.velocity.dot(n) < 0.0) out.velocity -= n * out.velocity.dot(n);
        // Wedged between two walls: sliding along the second would push into the first.
        if (last_normal && motion.dot(*last_normal) < 0.0) motion = Vec2{};
        if (last_normal && out.velocity.dot(*last_normal) < 0.0) out.velocity = Vec2{};
        last_normal = n;
    }
    out.travel = position_ - start;
    return out;
}

bool PhysicsSpace::test_point(Vec2 p) const {
    return std::any_of(rects_.begin(), rects_.end(), [&](const Rect& r) { return r.contains(p); });
}

bool PhysicsSpace::overlaps_at(Vec2 at) const {
    const Vec2 half = shape_.axis() * shape_.half_axis();
    return std::any_of(rects_.begin(), rects_.end(), [&](const Rect& r) {
        return separate(at - half, at + half, r).distance < shape_.radius;
    });
}

}  // namespace engine
