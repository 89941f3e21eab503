#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "engine/physics.h"

namespace {

using engine::BodyShape;
using engine::Contact;
using engine::PhysicsSpace;

const double kPi = std::numbers::pi;
// The car's capsule as the player drives it, and the walker's circle.
const BodyShape kWalker = BodyShape::circle(15);
BodyShape car(double heading) {
    return BodyShape::capsule(23, 106, heading + kPi / 2);
}

// Touching: not overlapping, but a step of two skins toward the wall would be.
void expect_touching(const PhysicsSpace& space, const Contact& c) {
    EXPECT_FALSE(space.overlaps_at(c.position));
    EXPECT_TRUE(space.overlaps_at(c.position - c.normal * (2 * PhysicsSpace::SKIN)));
}

struct StopCase {
    const char* name;
    BodyShape shape;
    Rect wall;
    Vec2 start;
    Vec2 motion;
    Vec2 stop;    // where the body should come to rest (give or take the skin)
    Vec2 normal;  // the wall's face it meets
};

const double kDiag = 100 - 15 / std::sqrt(2.0);
const StopCase kStops[] = {
    {"circle_head_on", kWalker, {100, -50, 20, 100}, {0, 0}, {200, 0}, {85, 0}, {-1, 0}},
    {"circle_into_a_corner",
     kWalker,
     {100, 100, 50, 50},
     {0, 0},
     {200, 200},
     {kDiag, kDiag},
     {-std::sqrt(0.5), -std::sqrt(0.5)}},
    {"upright_capsule_end_first",
     BodyShape::capsule(23, 106),
     {-100, 200, 200, 20},
     {0, 0},
     {0, 500},
     {0, 147},
     {0, -1}},
    {"car_nose_first", car(0), {100, -50, 20, 100}, {0, 0}, {300, 0}, {47, 0}, {-1, 0}},
    {"car_reversing_tail_first", car(0), {-120, -50, 20, 100}, {0, 0}, {-300, 0}, {-47, 0}, {1, 0}},
    // Only the capsule's flank can reach this short wall; its round ends pass beside it.
    {"upright_capsule_flank_on_a_short_wall",
     BodyShape::capsule(23, 106),
     {100, -10, 50, 20},
     {0, 0},
     {200, 0},
     {77, 0},
     {-1, 0}},
    {"car_broadside_onto_a_post", car(0), {-5, 100, 10, 50}, {0, 0}, {0, 200}, {0, 77}, {0, -1}},
};

void PrintTo(const StopCase& sc, std::ostream* os) {
    *os << sc.name;
}

class StopAtFirstContact : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopAtFirstContact, RestsTouchingTheWall) {
    const StopCase& sc = GetParam();
    PhysicsSpace space;
    space.add_rect({-1000, 900, 50, 50});  // a wall out of the way keeps indices honest
    space.add_rect(sc.wall);
    space.set_shape(sc.shape);
    space.set_position(sc.start);

    const std::optional<Contact> c = space.move_and_stop(sc.motion);
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->collider, 1);
    EXPECT_EQ(space.position(), c->position);
    EXPECT_NEAR(c->position.x, sc.stop.x, 2 * PhysicsSpace::SKIN);
    EXPECT_NEAR(c->position.y, sc.stop.y, 2 * PhysicsSpace::SKIN);
    EXPECT_NEAR(c->normal.x, sc.normal.x, 1e-6);
    EXPECT_NEAR(c->normal.y, sc.normal.y, 1e-6);
    EXPECT_TRUE(sc.wall.grown(1e-9).contains(c->point));
    EXPECT_NEAR((c->travel + c->remainder - sc.motion).length(), 0.0, 1e-9);
    EXPECT_NEAR(c->travel.cross(sc.motion), 0.0, 1e-6);
    expect_touching(space, *c);

    // Pushing on stays put and says so.
    const std::optional<Contact> again = space.move_and_stop(sc.motion);
    ASSERT_TRUE(again.has_value());
    EXPECT_NEAR((space.position() - c->position).length(), 0.0, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Physics, StopAtFirstContact, ::testing::ValuesIn(kStops),
                         [](const auto& stop) { return std::string(stop.param.name); });

TEST(Physics, LongMovesDoNotPassThroughThinWalls) {
    // A wall one unit thick and motions far longer than anything a frame can give.
    const Rect thin{500, -400, 1, 800};
    for (const BodyShape& shape : {kWalker, car(0), car(kPi / 2), car(0.3)}) {
        for (double length : {600.0, 1e4, 1e7}) {
            for (Vec2 dir : {Vec2{1, 0}, Vec2{1, 0.2}.normalized(), Vec2{1, -0.5}.normalized()}) {
                PhysicsSpace space;
                space.add_rect(thin);
                space.set_shape(shape);
                space.set_position({0, 0});
                const std::optional<Contact> c = space.move_and_stop(dir * length);
                ASSERT_TRUE(c.has_value()) << length;
                EXPECT_LT(space.position().x, thin.left());
                EXPECT_FALSE(space.overlaps_at(space.position()));

                space.set_position({0, 0});
                const engine::SlideResult s = space.move_and_slide(dir * length, 1.0);
                EXPECT_LT(space.position().x, thin.left());
                EXPECT_FALSE(space.overlaps_at(space.position()));
                EXPECT_EQ(s.velocity.x, 0.0);
            }
        }
    }
}

TEST(Physics, FreeMovesGoAllTheWayAndTouchingDoesNotHold) {
    PhysicsSpace space;
    space.add_rect({0, 100, 400, 40});
    space.set_shape(kWalker);
    space.set_position({50, 0});
    EXPECT_FALSE(space.move_and_stop({30, 40}).has_value());
    EXPECT_EQ(space.position(), Vec2(80, 40));

    // Resting on the wall, then leaving it straight away and along it.
    ASSERT_TRUE(space.move_and_stop({0, 100}).has_value());
    const Vec2 rest = space.position();
    EXPECT_TRUE(space.move_and_slide({120, 0}, 0.5).contacts.empty());
    EXPECT_NEAR(space.position().x, rest.x + 60, 1e-9);
    EXPECT_TRUE(space.move_and_slide({0, -120}, 0.5).contacts.empty());
    EXPECT_FALSE(space.move_and_stop({}).has_value());
}

TEST(Physics, SlideKeepsTheTangentialPart) {
    // A floor whose top is y = 100; the walker falls onto it at 45 degrees.
    PhysicsSpace space;
    space.add_rect({-1000, 100, 2000, 50});
    space.set_shape(kWalker);
    space.set_position({0, 65});
    const engine::SlideResult s = space.move_and_slide({300, 300}, 0.5);

    ASSERT_EQ(s.contacts.size(), 1u);
    EXPECT_NEAR(s.contacts[0].normal.y, -1.0, 1e-9);
    EXPECT_NEAR(space.position().x, 150, 1e-9);  // all of the sideways motion survives
    EXPECT_NEAR(space.position().y, 85, 2 * PhysicsSpace::SKIN);
    EXPECT_NEAR(s.velocity.x, 300, 1e-9);
    EXPECT_NEAR(s.velocity.y, 0, 1e-9);
    EXPECT_NEAR((s.travel - (space.position() - Vec2{0, 65})).length(), 0.0, 1e-9);
    EXPECT_FALSE(space.overlaps_at(space.position()));
}

struct WedgeCase {
    const char* name;
    std::vector<Rect> walls;
    Vec2 velocity;
    Vec2 stop;
};

const double kGapStop = 100 - std::sqrt(15.01 * 15.01 - 9.99 * 9.99);
const WedgeCase kWedges[] = {
    // Floor below, a wall on the right, pushed down-right.
    {"square_corner", {{-1000, 100, 2000, 50}, {100, -1000, 50, 1100}}, {400, 250}, {85, 85}},
    // A box's corner hangs lower than the walker is tall above the floor.
    {"narrowing_gap",
     {{-1000, 100, 2000, 50}, {100, -1000, 100, 1075}},
     {400, 100},
     {kGapStop, 85}},
};

TEST(Physics, WedgedBetweenTwoWallsTheBodyStops) {
    for (const WedgeCase& wc : kWedges) {
        SCOPED_TRACE(wc.name);
        PhysicsSpace space;
        space.set_rects(wc.walls);
        space.set_shape(kWalker);
        space.set_position({0, 0});
        engine::SlideResult s;
        for (int step = 0; step < 60; ++step) {
            s = space.move_and_slide(wc.velocity, 1.0 / 60);
            ASSERT_FALSE(space.overlaps_at(space.position())) << step;
        }
        EXPECT_EQ(s.velocity, Vec2{});
        EXPECT_GE(s.contacts.size(), 2u);
        EXPECT_NEAR(space.position().x, wc.stop.x, 2 * PhysicsSpace::SKIN);
        EXPECT_NEAR(space.position().y, wc.stop.y, 2 * PhysicsSpace::SKIN);
    }
}

TEST(Physics, WalkerRoundsAnOutsideCorner) {
    // Walking right, a little low: the box's top-left corner should nudge the walker over it.
    const Rect box{100, 100, 200, 200};
    PhysicsSpace space;
    space.add_rect(box);
    space.set_shape(kWalker);
    space.set_position({0, 90});
    bool touched = false;
    for (int step = 0; step < 120; ++step) {
        touched |= !space.move_and_slide({200, 0}, 1.0 / 60).contacts.empty();
        ASSERT_FALSE(space.overlaps_at(space.position())) << step;
    }
    EXPECT_TRUE(touched);
    EXPECT_GT(space.position().x, 300);
    // Stepping along the curve's tangent lifts it a hair; it must not be thrown off.
    EXPECT_NEAR(space.position().y, 85, 0.5);
}

TEST(Physics, ABodyPlacedInAWallMayLeaveButNotGoDeeper) {
    PhysicsSpace space;
    space.add_rect({100, -100, 100, 200});
    space.set_shape(kWalker);
    space.set_position({90, 0});  // five units into the left face
    ASSERT_TRUE(space.overlaps_at(space.position()));
    EXPECT_TRUE(space.move_and_stop({10, 0}).has_value());
    EXPECT_EQ(space.position(), Vec2(90, 0));
    EXPECT_FALSE(space.move_and_stop({-10, 0}).has_value());
    EXPECT_EQ(space.position(), Vec2(80, 0));
}

TEST(Physics, PointTestFollowsHalfOpenRectangles) {
    PhysicsSpace space;
    space.add_rect({10, 20, 30, 40});
    space.add_rect({100, 100, -20, -10});  // turned round to (80, 90, 20, 10)
    EXPECT_EQ(space.rects()[1], Rect(80, 90, 20, 10));
    const struct {
        Vec2 p;
        bool inside;
    } points[] = {{{10, 20}, true},  {{39.9, 59.9}, true}, {{40, 30}, false},
                  {{20, 60}, false}, {{9.9, 30}, false},   {{85, 95}, true}};
    for (const auto& pt : points) EXPECT_EQ(space.test_point(pt.p), pt.inside) << pt.p.x;
    space.clear();
    EXPECT_TRUE(space.rects().empty());
    EXPECT_FALSE(space.test_point({20, 30}));
}

}  // namespace
