/*
 * Feeds hand-made pointer events to a steering stick and a brake pad and checks what they keep
 * between events: the followed finger, the stick's vector and the pad's pressed flag. A Down
 * claims a finger, Moves steer or slide it, and an Up lets go, so the order of events within a
 * test matters. The result of handle tells whether the event was consumed.
 */
#include <gtest/gtest.h>

#include "pointer_events.h"
#include "ui/touch_brake.h"
#include "ui/touch_stick.h"

using engine::InputEvent;
using engine::PointerPhase;

namespace {

// Must be the stick's own centre: offsets from it are read as fractions of the throw, so 35 units
// giving 0.5 means a throw of 70.
constexpr Vec2 STICK{150, 560};
constexpr Vec2 PAD{1100, 460};

}  // namespace

TEST(CityStick, FollowsOneFingerAndLetsTheSecondThrough) {
    CityStick s;
    EXPECT_TRUE(s.handle(touch(PointerPhase::Down, 0, STICK + Vec2{35, 0})));
    EXPECT_NEAR(s.vector.x, 0.5, 1e-9);
    // A second finger in the zone reaches whatever lies under it.
    EXPECT_FALSE(s.handle(touch(PointerPhase::Down, 1, STICK)));
    // Sliding far away keeps steering at full length.
    EXPECT_TRUE(s.handle(touch(PointerPhase::Move, 0, STICK + Vec2{0, -500})));
    // 500 units is about seven throws, so the vector is cut to length 1 and keeps only the
    // direction; up is negative y.
    EXPECT_NEAR(s.vector.length(), 1.0, 1e-9);
    EXPECT_NEAR(s.vector.y, -1.0, 1e-9);
    EXPECT_FALSE(s.handle(touch(PointerPhase::Up, 0, STICK)));  // lifting is not consumed
    EXPECT_EQ(s.vector, Vec2{});
    EXPECT_EQ(s.finger, CityStick::NO_FINGER);
}

TEST(CityStick, CatchZoneIsWiderThanTheThrow) {
    struct Case {
        double distance;
        bool caught;
    };
    // 104.9 and 105 pin the edge of the zone at one and a half throws, with the edge itself
    // outside.
    for (Case c : {Case{60, true}, Case{104.9, true}, Case{105, false}, Case{150, false}}) {
        CityStick s;
        EXPECT_EQ(s.handle(touch(PointerPhase::Down, 0, STICK + Vec2{c.distance, 0})), c.caught)
            << c.distance;
        // The catch at 60 gives only 60/70, about 0.86, so full length is expected just beyond the
        // throw.
        if (c.caught && c.distance > 70) {
            EXPECT_NEAR(s.vector.length(), 1.0, 1e-9);
        }
    }
}

TEST(CityStick, InactiveKeepsItsVectorUntilReset) {
    CityStick s;
    s.handle(touch(PointerPhase::Down, 0, STICK + Vec2{70, 0}));
    s.active = false;
    // An inactive stick ignores even the lift, so whoever switches it off must also call reset or
    // the old steering stays.
    s.handle(touch(PointerPhase::Up, 0, STICK));
    EXPECT_NEAR(s.vector.x, 1.0, 1e-9);
    s.reset();
    EXPECT_EQ(s.vector, Vec2{});
}

TEST(CityStick, TheMouseTakesItOverEvenFromATouch) {
    CityStick s;
    s.handle(touch(PointerPhase::Down, 0, STICK + Vec2{0, 35}));
    // Finger 0 is still down here; the mouse does not wait for its Up.
    s.handle(mouse(PointerPhase::Down, STICK + Vec2{-35, 0}));
    EXPECT_EQ(s.finger, CityStick::MOUSE);
    s.handle(mouse(PointerPhase::Move, STICK + Vec2{-70, 0}));
    EXPECT_NEAR(s.vector.x, -1.0, 1e-9);
    s.handle(mouse(PointerPhase::Up, STICK));
    EXPECT_EQ(s.vector, Vec2{});
}

TEST(CityBrake, FollowsItsFingerOnAndOffThePad) {
    CityBrake b;
    b.active = b.visible = true;
    EXPECT_TRUE(b.handle(touch(PointerPhase::Down, 2, PAD)));
    EXPECT_TRUE(b.pressed);
    EXPECT_TRUE(b.handle(touch(PointerPhase::Move, 2, {600, 300})));
    EXPECT_FALSE(b.pressed);  // slid off: released but still followed
    EXPECT_EQ(b.finger, 2);
    EXPECT_TRUE(b.handle(touch(PointerPhase::Move, 2, PAD)));
    EXPECT_TRUE(b.pressed);
    // The mouse is taken only while no finger is followed.
    b.handle(mouse(PointerPhase::Down, PAD));
    EXPECT_EQ(b.finger, 2);
    EXPECT_TRUE(b.handle(touch(PointerPhase::Up, 2, PAD)));
    EXPECT_FALSE(b.pressed);
    // The same press that was refused above is taken now that finger 2 has lifted.
    b.handle(mouse(PointerPhase::Down, PAD));
    EXPECT_EQ(b.finger, CityBrake::MOUSE);
    EXPECT_TRUE(b.pressed);
}

TEST(CityBrake, SwitchedOffItLetsGoAtTheFirstEventEvenAKey) {
    CityBrake b;
    b.active = b.visible = true;
    b.handle(touch(PointerPhase::Down, 0, PAD));
    ASSERT_TRUE(b.pressed);
    b.active = false;
    // A key carries no finger or position, so the release can only come from the brake finding
    // itself inactive when an event arrives.
    engine::KeyEvent k;
    k.scancode = SDL_SCANCODE_E;
    b.handle(InputEvent::of(k));
    EXPECT_FALSE(b.pressed);
    EXPECT_EQ(b.finger, CityBrake::NO_FINGER);
}
