/*
 * Turns drawing calls in canvas units into pixel triangles to submit, into recorded calls, or
 * both. Plain shapes build an outline in outline_ and hand it to shape(), which maps it to pixels,
 * tests it against the clip, tessellates it into scratch_ and submits that; bordered boxes, text
 * and textures take their own route. Pixels come from transform_, the caller's, followed by base_,
 * the letterbox's; records use transform_ alone. The scratch buffers are overwritten by the next
 * shape, so a mesh must be used up before then. A frame begins with reset_frame, which empties
 * every stack.
 */
#include "engine/canvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/text.h"
#include "engine/texture.h"

namespace engine {

namespace {

constexpr double PI = std::numbers::pi;
constexpr double CIRCLE_MAX_ERROR = 0.3;  // pixels between a true circle and its polygon

// The outer vertices of a fringe keep the shape's colour and lose only alpha, so the edge fades
// without turning towards another colour.
Color transparent(Color c) {
    return c.with_alpha(0.0f);
}

Vertex vertex(Vec2 p, Color c) {
    return Vertex{float(p.x), float(p.y), c, 0.0f, 0.0f};
}

// Points with consecutive duplicates (and a closing duplicate) removed: a zero-length
// edge has no normal.
void distinct(std::span<const Vec2> pts, bool closed, std::vector<Vec2>& out) {
    // The limit is on the squared distance, so points closer than 1e-6 count as one. Each point is
    // compared with the last one kept, not with its neighbour in the input.
    out.clear();
    for (Vec2 p : pts)
        if (out.empty() || (p - out.back()).length_squared() > 1e-12) out.push_back(p);
    if (closed && out.size() > 1 && (out.front() - out.back()).length_squared() <= 1e-12)
        out.pop_back();
}

// Shoelace sum, positive for clockwise on screen because y grows downwards: (0,0), (1,0), (1,1),
// (0,1) gives 1. For an empty list j wraps around, but the loop never runs.
double signed_area(const std::vector<Vec2>& p) {
    double a = 0;
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) a += p[j].cross(p[i]);
    return a / 2;
}

// Average of two unit normals, lengthened so that offset edges stay parallel; `limit`
// caps the lengthening at sharp corners.
Vec2 miter(Vec2 n0, Vec2 n1, double limit) {
    // The average of two unit normals has the length of the cosine of half the turn, so dividing
    // by its square gives one over that cosine. At a right angle (0,-1) and (1,0) average to
    // (0.5,-0.5), d2 is 0.5 and the result (1,-1) moves both edges by exactly 1.
    Vec2 dm = (n0 + n1) * 0.5;
    double d2 = dm.length_squared();
    // Nearly opposite normals, where a line doubles back, average to almost nothing and stay that
    // way instead of being divided by zero. The result is at most sqrt(limit) long: 3 for a limit
    // of 9, 10 for 100.
    if (d2 > 1e-6) dm *= std::min(1.0 / d2, limit);
    return dm;
}

Rect bounds_of(const std::vector<Vec2>& pts) {
    if (pts.empty()) return {};
    double x0 = pts[0].x, y0 = pts[0].y, x1 = x0, y1 = y0;
    for (Vec2 p : pts) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// Clockwise from the top left. texture() lists its texture coordinates in this same order, so the
// two must change together.
void rect_corners(const Rect& r, std::vector<Vec2>& out) {
    out.assign({{r.x, r.y}, {r.right(), r.y}, {r.right(), r.bottom()}, {r.x, r.bottom()}});
}

// cos and sin of 2 pi i / n for every i: circles of one size share their table instead of
// calling the trigonometry for every point of every circle drawn.
const std::vector<Vec2>& unit_circle(int n) {
    // Indexed by n. The reference returned points into this vector, and a later call with a larger
    // n may reallocate it, so finish with one circle before asking for another.
    static std::vector<std::vector<Vec2>> tables;
    if (n < 1) n = 1;
    if (tables.size() <= size_t(n)) tables.resize(size_t(n) + 1);
    std::vector<Vec2>& t = tables[size_t(n)];
    if (t.empty()) {
        t.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            double a = 2 * PI * i / n;
            t[size_t(i)] = {std::cos(a), std::sin(a)};
        }
    }
    return t;
}

// Clockwise on screen, starting at the top-left corner's arc.
void rounded_path(const Rect& r, double radius, double px_scale, std::vector<Vec2>& out) {
    // Half the shorter side is the most that fits: a 40 by 20 box asked for 15 gets 10. A negative
    // radius, as an inset border path can ask for, becomes 0 and gives plain corners.
    radius = std::clamp(radius, 0.0, std::min(r.w, r.h) / 2);
    if (radius <= 0) {
        rect_corners(r, out);
        return;
    }
    // The segment count is cut to a multiple of four so that every corner starts and ends on an
    // entry of the table. At 100 pixels, 41 segments become 10 per corner and a table of 40.
    const int per_corner = std::max(2, circle_segments(radius * px_scale) / 4);
    const std::vector<Vec2>& unit = unit_circle(4 * per_corner);
    out.clear();
    // In the order of the arcs below. With a table of 40 the first arc runs from entry 20 (left)
    // to 30 (top), and the third starts at 40, which the modulo turns into 0. Both ends of an arc
    // are included, so the straight sides are simply the steps from one arc to the next.
    const Vec2 centers[4] = {{r.x + radius, r.y + radius},
                             {r.right() - radius, r.y + radius},
                             {r.right() - radius, r.bottom() - radius},
                             {r.x + radius, r.bottom() - radius}};
    // Corner k's arc runs from pi + k pi / 2 through a quarter turn.
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i <= per_corner; ++i)
            out.push_back(centers[k] +
                          unit[size_t((per_corner * (2 + k) + i) % (4 * per_corner))] * radius);
}

// px_scale only decides how many points there are, by the larger radius; the points themselves
// stay in the units of c and radii.
void ellipse_path(Vec2 c, Vec2 radii, double px_scale, std::vector<Vec2>& out) {
    const std::vector<Vec2>& unit =
        unit_circle(circle_segments(std::max(radii.x, radii.y) * px_scale));
    out.resize(unit.size());
    for (size_t i = 0; i < unit.size(); ++i)
        out[i] = {c.x + unit[i].x * radii.x, c.y + unit[i].y * radii.y};
}

// Scratch of the tessellators, kept so that they allocate nothing once grown.
std::vector<Vec2>& scratch_points() {
    // Both tessellators refill this one buffer, so their input must not point into it and two
    // calls must not overlap.
    static std::vector<Vec2> v;
    return v;
}
std::vector<Vec2>& scratch_normals() {
    static std::vector<Vec2> v;
    return v;
}

}  // namespace

// ---- Transform2D ----

Transform2D Transform2D::rotation(double radians) {
    // With y downwards a positive angle turns clockwise on screen: (1,0) goes to (cs, sn).
    double cs = std::cos(radians), sn = std::sin(radians);
    return {cs, sn, -sn, cs, 0, 0};
}

// The product applies o first and this transform second.
Transform2D Transform2D::operator*(const Transform2D& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
}

Transform2D Transform2D::inverse() const {
    double det = a * d - b * c;
    // A transform that flattens everything has no inverse; the default one, which reset_frame also
    // starts from, is returned instead of infinities.
    if (std::abs(det) < 1e-300) return {};
    double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    // The translation is undone after the scaling: for a scale of 2 and tx of 10, ia is 0.5 and
    // the new tx is -5, so 3 goes to 16 and back to 3.
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

// The root of the area's growth, and so a mean when the axes differ: scaling by 4 and 1 gives 2.
// The absolute value keeps mirrored transforms positive.
double Transform2D::scale_factor() const {
    return std::sqrt(std::abs(a * d - b * c));
}

// ---- tessellation ----

int circle_segments(double radius_px) {
    // Written as a negation so that NaN also ends here. Tiny radii must not go on, since below
    // half the error the argument of acos would leave its range.
    if (!(radius_px > CIRCLE_MAX_ERROR)) return 12;
    // A chord across the angle step strays from the circle by r (1 - cos(step / 2)); this solves
    // that for the allowed error. A radius of 100 gives a step of about 0.155 and 41 segments.
    double step = 2 * std::acos(1 - CIRCLE_MAX_ERROR / radius_px);
    int n = int(std::ceil(2 * PI / step));
    return std::clamp(n, 12, 512);
}

// Appends to the mesh without clearing it. The points must be in pixels, as fringe is, and form a
// convex outline: both the corner offsets and the strip below rely on that.
void tessellate_convex(Mesh& out, std::span<const Vec2> points, Color color, double fringe) {
    std::vector<Vec2>& p = scratch_points();
    distinct(points, true, p);
    const size_t n = p.size();
    // Fewer than three distinct points enclose nothing, so a circle of radius 0 adds no triangles.
    if (n < 3) return;
    // Clockwise on screen makes (dy, -dx) point outward; flip a counter-clockwise outline.
    if (signed_area(p) < 0) std::reverse(p.begin(), p.end());
    // Indices count from the vertices already in the mesh, so several shapes can share one.
    const int base = int(out.vertices.size());
    const bool aa = fringe > 0;
    const int per = aa ? 2 : 1;  // with a fringe, inner vertex 2i and outer 2i + 1
    if (!aa) {
        for (Vec2 q : p) out.vertices.push_back(vertex(q, color));
    } else {
        std::vector<Vec2>& normals = scratch_normals();
        normals.resize(n);
        // Starts with the closing edge, from the last point to the first. normals[i] belongs to
        // the edge leaving point i, so the next loop finds the arriving edge's normal at i0 and
        // the leaving one's at i1.
        for (size_t i0 = n - 1, i1 = 0; i1 < n; i0 = i1++) {
            Vec2 d = (p[i1] - p[i0]).normalized();
            normals[i0] = {d.y, -d.x};
        }
        // Half a pixel each side of the true edge, so the shape keeps its area.
        for (size_t i0 = n - 1, i1 = 0; i1 < n; i0 = i1++) {
            Vec2 dm = miter(normals[i0], normals[i1], 100.0) * (fringe * 0.5);
            // Inner first, then outer: the index arithmetic with per and the fringe quads below
            // depend on this order.
            out.vertices.push_back(vertex(p[i1] - dm, color));
            out.vertices.push_back(vertex(p[i1] + dm, transparent(color)));
        }
    }
    // The inside as a zigzag strip from the outline's end along its longer side: every
    // triangle is a narrow slab across the shape. A fan from one corner would give triangles
    // as large as the whole shape, and a software rasteriser pays for each one's bounds.
    Rect box = bounds_of(p);
    size_t s = 0;
    for (size_t i = 1; i < n; ++i)
        if (box.w >= box.h ? p[i].x < p[s].x : p[i].y < p[s].y) s = i;
    // Turns a position on the walk into the index of that point's inner vertex; the modulo lets
    // the walk pass the end of the outline.
    auto inner = [&](size_t i) { return base + int(i % n) * per; };
    // The backward walk starts a whole round ahead because its index is unsigned and would wrap
    // below zero when s is 0.
    size_t fwd = s, bwd = s + n;  // walk both ways round from s
    int a = inner(s), b = inner(++fwd);
    for (size_t k = 2; k < n; ++k) {
        // Alternates between the two sides. For six points and s of 0 the triangles are 0 1 5, 1 5
        // 2, 5 2 4 and 2 4 3, n - 2 in all. Their winding alternates too, so a renderer must not
        // cull by it.
        int c = (k % 2 == 0) ? inner(--bwd) : inner(++fwd);
        out.indices.insert(out.indices.end(), {a, b, c});
        a = b;
        b = c;
    }
    if (!aa) return;
    for (size_t i0 = n - 1, i1 = 0; i1 < n; i0 = i1++) {
        // Each edge gets a quad of two triangles between its inner and outer vertices, where the
        // alpha falls from the colour's to zero.
        int in0 = base + int(i0) * 2, in1 = base + int(i1) * 2;
        out.indices.insert(out.indices.end(), {in1, in0, in0 + 1, in0 + 1, in1 + 1, in1});
    }
}

void tessellate_polyline(Mesh& out, std::span<const Vec2> points, Color color, double width,
                         bool closed, double fringe) {
    std::vector<Vec2>& p = scratch_points();
    distinct(points, closed, p);
    const size_t n = p.size();
    // Also turns away a NaN width. A line whose ends coincide has one distinct point left and adds
    // nothing.
    if (n < 2 || !(width > 0)) return;
    // Closing two points would run back over the same segment with the opposite normal, and the
    // miters would cancel to zero width.
    if (n == 2) closed = false;
    const size_t segments = closed ? n : n - 1;
    std::vector<Vec2>& normals = scratch_normals();
    normals.resize(n);
    for (size_t i = 0; i < segments; ++i) {
        Vec2 d = (p[(i + 1) % n] - p[i]).normalized();
        normals[i] = {d.y, -d.x};
    }
    // The last point of an open stroke starts no segment and borrows the normal of the one before,
    // which cuts the end off square.
    if (!closed) normals[n - 1] = normals[n - 2];

    // Vertices per point, across the stroke: outer fringe, core edge, core edge, outer
    // fringe. A stroke thinner than the fringe becomes a one-pixel line of lower alpha.
    const bool aa = fringe > 0;
    // The fringe takes half its width from each side of the core: width 3 with fringe 1 puts the
    // core edge at 1 and the outer edge at 2, so half alpha falls at the true 1.5.
    double half_core = (width - fringe) / 2;
    if (half_core < 0) {
        // A width of 0.25 with fringe 1 keeps a quarter of the alpha. A fringe of 0 never gets
        // here, as half_core is then positive, so the division is sound.
        color.a *= float(width / fringe);
        half_core = 0;
    }
    const int per = aa ? 4 : 2;
    const int base = int(out.vertices.size());
    for (size_t i = 0; i < n; ++i) {
        // The first point of an open stroke has no arriving segment; given its own normal twice,
        // miter returns it unchanged.
        Vec2 n0 = (closed || i > 0) ? normals[(i + n - 1) % n] : normals[0];
        // The limit of 9 lets a sharp corner reach out to three times the offset and no further.
        Vec2 dm = miter(n0, normals[i], 9.0);
        if (aa) {
            out.vertices.push_back(vertex(p[i] + dm * (half_core + fringe), transparent(color)));
            out.vertices.push_back(vertex(p[i] + dm * half_core, color));
            out.vertices.push_back(vertex(p[i] - dm * half_core, color));
            out.vertices.push_back(vertex(p[i] - dm * (half_core + fringe), transparent(color)));
        } else {
            out.vertices.push_back(vertex(p[i] + dm * half_core, color));
            out.vertices.push_back(vertex(p[i] - dm * half_core, color));
        }
    }
    for (size_t i = 0; i < segments; ++i) {
        // The closing segment's far end wraps round to the first point's vertices.
        int a = base + int(i) * per, b = base + int((i + 1) % n) * per;
        // One quad between each pair of neighbouring rails.
        for (int k = 0; k + 1 < per; ++k)
            out.indices.insert(out.indices.end(),
                               {a + k, b + k, b + k + 1, b + k + 1, a + k + 1, a + k});
    }
}

// ---- Canvas ----

Canvas::Canvas() = default;
Canvas::~Canvas() = default;

void Canvas::reset_frame(int pixel_width, int pixel_height) {
    letterbox_ = Letterbox::fit(pixel_width, pixel_height);
    // base_ takes canvas units to pixels. The caller's transform is kept apart from it, so records
    // do not depend on the size of the window.
    base_ = {letterbox_.scale, 0, 0, letterbox_.scale, letterbox_.offset.x, letterbox_.offset.y};
    transform_ = {};
    transforms_.clear();
    tint_ = {};
    tints_.clear();
    clips_.clear();
    // A frame never starts inside a picture.
    if (!offscreens_.empty()) {
        offscreens_.clear();
        bind_offscreen(nullptr, false);
    }
    // Nothing lands on the black bars.
    const Rect& s = letterbox_.screen;
    clip_ = Rect(letterbox_.to_pixels(s.position()), s.size() * letterbox_.scale);
    apply_clip(clip_);
}

// The visible screen in the caller's current units. Two opposite corners suffice while the
// transform is axis aligned, and the minimum and absolute values handle a mirrored one.
Rect Canvas::screen_local() const {
    const Rect& s = letterbox_.screen;
    const Transform2D inv = transform_.inverse();
    const Vec2 a = inv.apply(s.position()), b = inv.apply({s.right(), s.bottom()});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

void Canvas::snap_to_pixels() {
    const Transform2D px = pixel_transform();
    // Under a rotation whole-pixel translation would not line edges up with pixels, and a base
    // without scale cannot be inverted.
    if (!px.axis_aligned() || base_.a == 0.0 || base_.d == 0.0) return;
    // Shift the pixel translation onto whole pixels, expressed back in the current units.
    const double dx = std::round(px.tx) - px.tx, dy = std::round(px.ty) - px.ty;
    const Transform2D inv = base_.inverse();
    const Vec2 shift = inv.apply_vector({dx, dy});
    transform_.tx += shift.x;
    transform_.ty += shift.y;
}

// The base class makes no pictures, so callers must be ready for null.
std::shared_ptr<Texture> Canvas::create_offscreen(int w, int h, const std::string& name,
                                                  bool opaque) {
    (void)w, (void)h, (void)name, (void)opaque;
    return nullptr;
}

bool Canvas::begin_offscreen(const Texture& target, const Transform2D& to_pixels) {
    // Binding comes before anything is saved, so a failure leaves the drawing state as it was.
    // Since nothing is pushed then, calling end_offscreen after a false would close the picture
    // around this one.
    if (!supports_offscreen() || !bind_offscreen(&target, true)) return false;
    // The whole state is set aside, stacks included, so pops inside the picture cannot reach the
    // frame's entries. The target is kept by address for rebinding after a nested picture, and
    // must live until its end_offscreen.
    offscreens_.push_back({base_, transform_, std::move(transforms_), tint_, std::move(tints_),
                           std::move(clips_), clip_, &target});
    // Inside a picture to_pixels does the whole mapping, so the letterbox must not be applied on
    // top.
    base_ = {};
    transform_ = to_pixels;
    transforms_.clear();
    tint_ = {};
    tints_.clear();
    clips_.clear();
    clip_ = Rect(0, 0, target.width(), target.height());
    apply_clip(clip_);
    return true;
}

void Canvas::end_offscreen() {
    if (offscreens_.empty()) return;
    Saved s = std::move(offscreens_.back());
    offscreens_.pop_back();
    // With this entry already popped, the last one left is the enclosing picture; none left means
    // the frame itself. The clip is applied again only after the target is back.
    bind_offscreen(offscreens_.empty() ? nullptr : offscreens_.back().target, false);
    base_ = s.base;
    transform_ = s.transform;
    transforms_ = std::move(s.transforms);
    tint_ = s.tint;
    tints_ = std::move(s.tints);
    clips_ = std::move(s.clips);
    clip_ = s.clip;
    apply_clip(clip_);
}

void Canvas::push() {
    transforms_.push_back(transform_);
}

void Canvas::pop() {
    // A pop too many changes nothing; pop_tint and pop_clip hold to the same.
    if (transforms_.empty()) return;
    transform_ = transforms_.back();
    transforms_.pop_back();
}

// Multiplying on the right makes each step work in the units set up so far: after scale by 2, a
// translation of 5 moves by 10. rotate and scale follow the same rule.
void Canvas::translate(Vec2 t) {
    transform_ = transform_ * Transform2D::translation(t);
}
void Canvas::scale(Vec2 s) {
    transform_ = transform_ * Transform2D::scaling(s);
}
void Canvas::rotate(double radians) {
    transform_ = transform_ * Transform2D::rotation(radians);
}

// Multiplied into the current tint, so nested tints compound; the old value is saved because a
// multiplication by zero could not be undone.
void Canvas::push_tint(Color c) {
    tints_.push_back(tint_);
    tint_ = tint_ * c;
}

void Canvas::pop_tint() {
    if (tints_.empty()) return;
    tint_ = tints_.back();
    tints_.pop_back();
}

void Canvas::push_clip(const Rect& r) {
    std::vector<Vec2> corners;
    rect_corners(r, corners);
    std::vector<Vec2> px;
    px.reserve(corners.size());
    Transform2D to_px = pixel_transform();
    for (Vec2 q : corners) px.push_back(to_px.apply(q));
    // A clip is an upright pixel rectangle, so under a rotation it widens to the bounds of the
    // turned corners.
    Rect want = bounds_of(px);
    clips_.push_back(clip_);
    if (clip_) {
        // Intersected with the current clip, so a nested one can only narrow it. Where the two do
        // not meet the size is held at 0: 0..10 with 20..30 gives a width of 0, not -10.
        double x0 = std::max(want.x, clip_->x), y0 = std::max(want.y, clip_->y);
        double x1 = std::min(want.right(), clip_->right());
        double y1 = std::min(want.bottom(), clip_->bottom());
        want = {x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0)};
    }
    clip_ = want;
    apply_clip(clip_);
    // The record holds the rectangle as asked for, in canvas units, not the intersection. pop_clip
    // records nothing.
    if (wants_calls()) {
        Call call;
        call.kind = Kind::Clip;
        for (Vec2 q : corners) call.points.push_back(transform_.apply(q));
        call.bounds = bounds_of(call.points);
        record(std::move(call));
    }
}

void Canvas::pop_clip() {
    if (clips_.empty()) return;
    clip_ = clips_.back();
    clips_.pop_back();
    apply_clip(clip_);
}

// Without a mesh the vertex and index counts stay as the call has them.
void Canvas::emit(Call&& c, const Mesh* mesh) {
    if (!wants_calls()) return;
    if (mesh) c.vertices = mesh->vertices.size(), c.indices = mesh->indices.size();
    record(std::move(c));
}

// Off the clip entirely (most of the city, most of the time): nothing to build.
bool Canvas::off_clip(const std::vector<Vec2>& px, double grow) const {
    if (!clip_ || px.empty()) return false;
    // The two extra pixels leave room for the fringe, and grow for a stroke's width around its
    // path.
    return !bounds_of(px).grown(grow + 2.0).intersects(*clip_);
}

// Every shape: record it in canvas units, tessellate it in pixels.
void Canvas::shape(Kind kind, const std::vector<Vec2>& local, bool fill, Color color, double width,
                   bool closed, Call* extra) {
    Color tinted = color * tint_;
    const Mesh* mesh = nullptr;
    // A fully transparent shape is not tessellated, but it is still recorded below.
    if (wants_meshes() && tinted.a > 0) {
        Transform2D to_px = pixel_transform();
        px_.resize(local.size());
        // Mapped before tessellation, because the fringe is measured in pixels and must not grow
        // with the scale.
        for (size_t i = 0; i < local.size(); ++i) px_[i] = to_px.apply(local[i]);
        scratch_.clear();
        const double px_width = width * to_px.scale_factor();
        if (!off_clip(px_, px_width)) {
            if (fill)
                tessellate_convex(scratch_, px_, tinted, fringe_);
            else
                tessellate_polyline(scratch_, px_, tinted, px_width, closed, fringe_);
        }
        // Empty when the shape was off the clip or degenerate. Nothing is submitted then, and mesh
        // stays null, so the record shows no triangles.
        if (!scratch_.empty()) {
            submit(scratch_, nullptr, Layering::Blend);
            mesh = &scratch_;
        }
    }
    if (!wants_calls()) return;
    Call c = extra ? std::move(*extra) : Call{};
    c.kind = kind;
    c.color = tinted;
    // A call handed in as extra already has its width set, to the corner radius for a rounded box,
    // and keeps it.
    if (!extra) c.width = width;
    c.points.resize(local.size());
    for (size_t i = 0; i < local.size(); ++i) c.points[i] = transform_.apply(local[i]);
    c.bounds = bounds_of(c.points);
    emit(std::move(c), mesh);
}

void Canvas::rect(const Rect& r, Color fill) {
    // Upright rects get hard edges, so tiles laid side by side meet without a seam.
    const double keep = fringe_;
    // shape() reads the fringe from the member, so it is switched off for this one call and put
    // back after.
    if (pixel_transform().axis_aligned()) fringe_ = 0;
    rect_corners(r, outline_);
    shape(Kind::Rect, outline_, true, fill, 0, true);
    fringe_ = keep;
}

void Canvas::rounded_box(const Rect& r, const BoxStyle& style) {
    const Transform2D to_px = pixel_transform();
    const double px_scale = to_px.scale_factor();
    // Square corners on an upright box: hard edges, as for rect.
    const double fill_fringe = style.radius <= 0 && to_px.axis_aligned() ? 0.0 : fringe_;
    Color border = style.border * tint_;
    bool has_border = style.border_width > 0 && border.a > 0;
    // A visible border needs two meshes, which shape() cannot make, so this branch maps, tests,
    // submits and records by itself.
    if (wants_meshes() && has_border) {
        // The border is stroked along a path inset by half its width, so it stays inside r.
        double bw = std::min(style.border_width, std::min(r.w, r.h) / 2);
        Rect inset{r.x + bw / 2, r.y + bw / 2, r.w - bw, r.h - bw};
        rounded_path(r, style.radius, px_scale, outline_);
        px_.resize(outline_.size());
        for (size_t i = 0; i < outline_.size(); ++i) px_[i] = to_px.apply(outline_[i]);
        size_t vertices = 0, indices = 0;
        if (!off_clip(px_, 0.0)) {
            // The fill and the border as two meshes, each of one colour.
            scratch_.clear();
            if ((style.fill * tint_).a > 0) {
                tessellate_convex(scratch_, px_, style.fill * tint_, fill_fringe);
                if (!scratch_.empty()) submit(scratch_, nullptr, Layering::Blend);
                // Counted before scratch_ is cleared for the border, so the record gives the sum
                // of both meshes.
                vertices += scratch_.vertices.size(), indices += scratch_.indices.size();
            }
            // The path's radius shrinks with the inset so that the stroke's outer edge follows the
            // box: radius 8 and border 2 give a path of radius 7.
            rounded_path(inset, style.radius - bw / 2, px_scale, outline_);
            px_.resize(outline_.size());
            for (size_t i = 0; i < outline_.size(); ++i) px_[i] = to_px.apply(outline_[i]);
            scratch_.clear();
            tessellate_polyline(scratch_, px_, border, bw * px_scale, true, fringe_);
            if (!scratch_.empty()) submit(scratch_, nullptr, Layering::Blend);
            vertices += scratch_.vertices.size(), indices += scratch_.indices.size();
        }
        if (wants_calls()) {
            Call c;
            c.kind = Kind::RoundedBox;
            c.color = style.fill * tint_;
            c.border = border;
            c.width = style.radius;
            // Rebuilt, since outline_ now holds the inset path. The scale of 1 keeps the recorded
            // number of points independent of the pixel scale.
            rounded_path(r, style.radius, 1.0, outline_);
            for (Vec2 q : outline_) c.points.push_back(transform_.apply(q));
            c.bounds = bounds_of(c.points);
            c.vertices = vertices, c.indices = indices;
            record(std::move(c));
        }
        return;
    }
    // No border to draw, or no meshes wanted: one fill does, and the border colour and radius
    // travel along for the record.
    Call extra;
    extra.border = border;
    extra.width = style.radius;
    const double keep = fringe_;
    fringe_ = fill_fringe;
    rounded_path(r, style.radius, px_scale, outline_);
    shape(Kind::RoundedBox, outline_, true, style.fill, 0, true, &extra);
    fringe_ = keep;
}

void Canvas::circle(Vec2 center, double radius, Color fill) {
    ellipse_path(center, {radius, radius}, pixel_transform().scale_factor(), outline_);
    shape(Kind::Circle, outline_, true, fill, 0, true);
}

void Canvas::ellipse(Vec2 center, Vec2 radii, Color fill) {
    ellipse_path(center, radii, pixel_transform().scale_factor(), outline_);
    shape(Kind::Ellipse, outline_, true, fill, 0, true);
}

void Canvas::ring(Vec2 center, double inner_radius, double outer_radius, Color color) {
    if (inner_radius > outer_radius) std::swap(inner_radius, outer_radius);
    double s = pixel_transform().scale_factor();
    // Without a hole the ring is a plain disc; a stroke would fold over itself at the centre.
    if (inner_radius <= 0) {
        ellipse_path(center, {outer_radius, outer_radius}, s, outline_);
        shape(Kind::Ring, outline_, true, color, 0, true);
        return;
    }
    // Drawn as a closed stroke along the middle: radii 10 and 14 give a circle of 12 with width 4.
    double mid = (inner_radius + outer_radius) / 2;
    ellipse_path(center, {mid, mid}, s, outline_);
    shape(Kind::Ring, outline_, false, color, outer_radius - inner_radius, true);
}

void Canvas::arc(Vec2 center, double radius, double start, double end, double width, Color color) {
    double sweep = end - start;
    // A full turn or more becomes a closed ring, which has no seam where the ends would meet.
    if (std::abs(sweep) >= 2 * PI) {
        ring(center, radius - width / 2, radius + width / 2, color);
        return;
    }
    double s = pixel_transform().scale_factor();
    // The arc's share of a full circle's segments, rounded up: a quarter turn at 100 pixels takes
    // 11 of 41. A negative sweep counts the same and runs the other way.
    int n = std::max(2, int(std::ceil(circle_segments(radius * s) * std::abs(sweep) / (2 * PI))));
    outline_.resize(size_t(n) + 1);
    for (int i = 0; i <= n; ++i)
        outline_[size_t(i)] = center + Vec2::from_angle(start + sweep * i / n) * radius;
    shape(Kind::Arc, outline_, false, color, width, false);
}

void Canvas::line(Vec2 a, Vec2 b, double width, Color color) {
    outline_.assign({a, b});
    shape(Kind::Line, outline_, false, color, width, false);
}

void Canvas::polyline(std::span<const Vec2> points, double width, Color color, bool closed) {
    outline_.assign(points.begin(), points.end());
    shape(Kind::Polyline, outline_, false, color, width, closed);
}

// The outline must be convex, since it goes to tessellate_convex; either direction round will do.
void Canvas::polygon(std::span<const Vec2> convex_points, Color fill) {
    outline_.assign(convex_points.begin(), convex_points.end());
    shape(Kind::Polygon, outline_, true, fill, 0, true);
}

// ---- text ----

void Canvas::set_font(std::shared_ptr<Font> font) {
    font_ = std::move(font);
}

TextLayout Canvas::layout_text(std::string_view s, double size, double wrap_width) const {
    if (font_) return font_->layout(s, size, wrap_width);
    TextLayout out;
    // Without a font, lines are broken and measured by the same fixed advance, so text still has a
    // size and wraps within it.
    out.lines = break_lines(s, wrap_width,
                            [size](std::string_view t) { return fixed_advance_width(t, size); });
    out.line_height = fixed_line_height(size);
    for (const std::string& l : out.lines) {
        out.widths.push_back(fixed_advance_width(l, size));
        out.size.x = std::max(out.size.x, out.widths.back());
    }
    out.size.y = out.line_height * double(out.lines.size());
    return out;
}

Vec2 Canvas::measure_text(std::string_view s, double size, double wrap_width) const {
    // Reads the size straight from the font's layout, without copying its lines as layout_text
    // would.
    if (font_) return font_->layout(s, size, wrap_width).size;
    return layout_text(s, size, wrap_width).size;
}

void Canvas::text(Vec2 pos, std::string_view s, const TextStyle& style) {
    if (s.empty()) return;
    TextLayout owned;
    // Points at the font's own layout when there is a font, which saves a copy; owned is filled
    // only without one.
    const TextLayout* layout = &owned;
    if (font_)
        layout = &font_->layout(s, style.size, style.wrap_width);
    else
        owned = layout_text(s, style.size, style.wrap_width);
    // The share of the block that lies before pos: centred text 80 wide at x of 100 starts at 60.
    const double kx = style.align == Align::Left ? 0.0 : style.align == Align::Center ? 0.5 : 1.0;
    const double ky = style.valign == VAlign::Top      ? 0.0
                      : style.valign == VAlign::Middle ? 0.5
                                                       : 1.0;
    Vec2 origin{pos.x - kx * layout->size.x, pos.y - ky * layout->size.y};
    Color tinted = style.color * tint_;
    if (wants_meshes() && tinted.a > 0)
        draw_text_block(*layout, style.size, style.align, tinted,
                        pixel_transform() * Transform2D::translation(origin));
    if (!wants_calls()) return;
    Call c;
    c.kind = Kind::Text;
    c.color = tinted;
    c.text = std::string(s);
    c.size = style.size;
    rect_corners(Rect(origin, layout->size), outline_);
    for (Vec2 q : outline_) c.points.push_back(transform_.apply(q));
    c.bounds = bounds_of(c.points);
    emit(std::move(c), nullptr);
}

// ---- textures ----

void Canvas::texture(const Texture& tex, const Rect& src, const Rect& dst,
                     const TextureStyle& style) {
    Rect s = (src.w > 0 && src.h > 0) ? src : Rect(0, 0, tex.width(), tex.height());
    std::vector<Vec2>& corners = outline_;
    rect_corners(dst, corners);
    // Turned in canvas units, before the pixel mapping. The pivot is a fraction of dst, so (0.5,
    // 0.5) is its centre.
    if (style.rotation != 0.0) {
        Vec2 pivot{dst.x + style.pivot.x * dst.w, dst.y + style.pivot.y * dst.h};
        Transform2D r = Transform2D::rotation(style.rotation);
        for (Vec2& q : corners) q = pivot + r.apply_vector(q - pivot);
    }
    Color tinted = style.tint.with_alpha(style.tint.a * style.opacity) * tint_;
    Mesh& mesh = scratch_;
    // Cleared even if nothing will be drawn, because an empty mesh is how the record below knows
    // that.
    mesh.clear();
    if (wants_meshes() && tinted.a > 0 && tex.width() > 0 && tex.height() > 0) {
        // Texture coordinates are fractions of the whole: 16 pixels from x of 16 in a texture 64
        // wide run from 0.25 to 0.5.
        float u0 = float(s.x / tex.width()), u1 = float(s.right() / tex.width());
        float v0 = float(s.y / tex.height()), v1 = float(s.bottom() / tex.height());
        // Flipping swaps the coordinates and leaves the corners alone, so the place on screen does
        // not change.
        if (style.flip_h) std::swap(u0, u1);
        if (style.flip_v) std::swap(v0, v1);
        const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
        Transform2D to_px = pixel_transform();
        for (int i = 0; i < 4; ++i) {
            Vec2 q = to_px.apply(corners[size_t(i)]);
            mesh.vertices.push_back({float(q.x), float(q.y), tinted, us[i], vs[i]});
        }
        mesh.indices = {0, 1, 2, 2, 3, 0};
        submit(mesh, &tex, style.opaque ? Layering::Copy : Layering::Blend);
    }
    if (!wants_calls()) return;
    Call c;
    c.kind = Kind::Texture;
    c.color = tinted;
    // Kept by address, so it is good only while the texture lives.
    c.texture = &tex;
    c.text = tex.path();
    c.src = s;
    for (Vec2 q : corners) c.points.push_back(transform_.apply(q));
    c.bounds = bounds_of(c.points);
    emit(std::move(c), mesh.empty() ? nullptr : &mesh);
}

void Canvas::texture(const Texture& tex, const Rect& src, Vec2 center, double scale,
                     const TextureStyle& style) {
    // An empty src is resolved here already, because the size on screen is derived from it: 32 by
    // 16 at scale 2 around (100,100) covers 64 by 32 from (68,84).
    Rect s = (src.w > 0 && src.h > 0) ? src : Rect(0, 0, tex.width(), tex.height());
    Vec2 size = s.size() * scale;
    texture(tex, s, Rect(center - size / 2, size), style);
}

}  // namespace engine
