#pragma once
#include <optional>
#include <vector>

#include "core/geometry.h"

namespace engine {

// The moving body's collision shape: a circle, or a capsule (a segment grown by the radius)
// that may be turned. At rotation 0 the capsule stands upright, its long axis along y.
struct BodyShape {
    double radius = 15.0;
    double height = 0.0;    // a capsule's overall length, round ends included
    double rotation = 0.0;  // radians, turning +x toward +y

    static BodyShape circle(double radius) { return {radius, 0.0, 0.0}; }
    static BodyShape capsule(double radius, double height, double rotation = 0.0) {
        return {radius, height, rotation};
    }
    // Half the distance between the centres of the two round ends; 0 for a circle.
    double half_axis() const { return height / 2.0 > radius ? height / 2.0 - radius : 0.0; }
    // Unit vector along the long axis: (0, 1) at rotation 0.
    Vec2 axis() const;
};

// Where a move met a wall.
struct Contact {
    int collider = -1;  // index of the wall in PhysicsSpace::rects()
    Vec2 position;      // the body's position at the touch
    Vec2 point;         // the touched point on the wall's edge
    Vec2 normal;        // unit, pointing out of the wall toward the body
    Vec2 travel;        // the part of the motion made before the touch
    Vec2 remainder;     // the part left over
};

struct SlideResult {
    Vec2 velocity;                  // the velocity left after sliding along every wall met
    Vec2 travel;                    // the whole motion made
    std::vector<Contact> contacts;  // in the order met, at most PhysicsSpace::MAX_SLIDES
};

// Static wall rectangles and one kinematic body. Sweeps are exact (the body against each
// wall grown by the body's radius), so no motion is long enough to pass through a wall. A
// body that stops keeps a gap of SKIN from the wall, which spares the next move from
// starting inside it.
//
// A body placed overlapping a wall (a teleport, a capsule turned into one) is not pushed out;
// it may move in any direction that does not take it deeper.
class PhysicsSpace {
  public:
    static constexpr double SKIN = 0.01;
    static constexpr int MAX_SLIDES = 4;

    // Walls. Negative sizes are turned round; the index is the wall's collider id.
    int add_rect(const Rect& r);
    void set_rects(const std::vector<Rect>& rects);
    void clear();
    const std::vector<Rect>& rects() const { return rects_; }

    // The body.
    void set_shape(const BodyShape& s) { shape_ = s; }
    const BodyShape& shape() const { return shape_; }
    void set_rotation(double radians) { shape_.rotation = radians; }
    void set_position(Vec2 p) { position_ = p; }
    Vec2 position() const { return position_; }

    // Moves along `motion` up to the first wall it meets and stops there.
    std::optional<Contact> move_and_stop(Vec2 motion);
    // Moves by velocity x delta; on touching a wall the rest of the motion, and the velocity,
    // lose their part into the wall and carry on along it.
    SlideResult move_and_slide(Vec2 velocity, double delta);

    // The first contact the body would meet moving by `motion` from `from`, moving nothing.
    std::optional<Contact> cast_motion(Vec2 from, Vec2 motion) const;
    // Whether a wall contains the point (left <= x < right, top <= y < bottom).
    bool test_point(Vec2 p) const;
    // Whether the body, placed at `at`, would overlap a wall (touching is not overlapping).
    bool overlaps_at(Vec2 at) const;

  private:
    std::vector<Rect> rects_;
    BodyShape shape_;
    Vec2 position_;
};

}  // namespace engine
