/*
 * Plays a bowl-washing game through mouse and touch events and reads its public state: the dirt on
 * each spot, the sponge, the followed finger and the number of the bowl. Rubbing lowers the dirt
 * by the length moved, a clean bowl brings a turned and dirty new one, and the third raises
 * completed and ends the game. The last test puts the game and a transition scene on a screen
 * wider than the canvas to check that both cover the sides.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "engine/controls.h"
#include "engine/headless/recording_canvas.h"
#include "pointer_events.h"
#include "ui/transition.h"
#include "ui/wash_game.h"

using engine::InputEvent;
using engine::PointerEvent;
using engine::PointerPhase;

namespace {

constexpr double PI = std::numbers::pi;
// The bowl's centre. The dirt spots lie 90 units from it, and a touch 250 units out no longer
// lands on the bowl.
constexpr Vec2 BOWL{640, 370};

// Rubs every spot of the current bowl clean with the mouse, in short strokes.
// Stops as soon as the bowl is done, before touching the next one.
void wash_bowl(CityWash& w) {
    // Both are copied first, because finishing the bowl raises w.plate and moves w.centers to the
    // next bowl's spots.
    const int plate = w.plate;
    const auto spots = w.centers;
    for (Vec2 spot : spots) {
        w.handle_input(mouse(PointerPhase::Down, spot));
        // Twelve strokes of 10 units are more than enough: each takes off 10 * 0.012 = 0.12, so
        // the ninth cleans the spot. The plate check keeps the spare strokes off the new bowl.
        for (int k = 1; k <= 12 && w.plate == plate; ++k)
            w.handle_input(mouse(PointerPhase::Move, spot + Vec2{k % 2 ? 10.0 : 0.0, 0}));
        w.handle_input(mouse(PointerPhase::Up, spot));
    }
}

// The exact comparison is meant: an untouched spot holds precisely 1.0, so the slightest rubbing
// shows.
bool all_dirty(const CityWash& w) {
    for (double d : w.dirt)
        if (d != 1.0) return false;
    return true;
}

}  // namespace

TEST(CityWash, OneLongStrokeCountsForLittleAndASlowRubCleans) {
    CityWash fast;
    Vec2 spot = fast.centers[0];
    fast.handle_input(mouse(PointerPhase::Down, spot - Vec2{0, 200}));
    fast.handle_input(mouse(PointerPhase::Move, spot));
    // One move counts for at most 35 units, and 35 * 0.012 = 0.42; uncapped, 200 units would have
    // cleaned the spot at once.
    EXPECT_NEAR(fast.dirt[0], 1.0 - 0.42, 1e-9);
    for (int i = 1; i < CityWash::SPOTS; ++i) EXPECT_EQ(fast.dirt[size_t(i)], 1.0) << i;
    EXPECT_EQ(fast.sponge, spot);

    // The same 200 units in 5-unit strokes back and forth over the spot.
    CityWash slow;
    slow.handle_input(mouse(PointerPhase::Down, spot));
    for (int k = 1; k <= 40; ++k)
        slow.handle_input(mouse(PointerPhase::Move, spot + Vec2{k % 2 ? 5.0 : 0.0, 0}));
    // 40 strokes of 5 units add up to 200 * 0.012 = 2.4, so the dirt has to stop at exactly zero
    // instead of going negative.
    EXPECT_EQ(slow.dirt[0], 0.0);
    for (int i = 1; i < CityWash::SPOTS; ++i) EXPECT_EQ(slow.dirt[size_t(i)], 1.0) << i;
    EXPECT_EQ(slow.plate, 0);
}

TEST(CityWash, ATouchMustLandOnTheBowlTheMouseNeedNot) {
    const Vec2 outside = BOWL + Vec2{250, 0};
    const Vec2 spot = CityWash().centers[0];

    CityWash w;
    w.handle_input(touch(PointerPhase::Down, 0, outside));
    EXPECT_EQ(w.finger, -1);
    // This finger was not taken at its Down, so sliding onto the bowl later neither scrubs nor
    // moves the sponge from its resting place.
    w.handle_input(touch(PointerPhase::Move, 0, spot));
    w.handle_input(touch(PointerPhase::Move, 0, spot + Vec2{20, 0}));
    EXPECT_TRUE(all_dirty(w));
    EXPECT_EQ(w.sponge, (Vec2{640, 450}));

    CityWash m;
    m.handle_input(mouse(PointerPhase::Down, outside));
    // finger holds the touch's number, -2 for the mouse and -1 when nobody scrubs.
    EXPECT_EQ(m.finger, -2);
    m.handle_input(mouse(PointerPhase::Move, spot));
    EXPECT_LT(m.dirt[0], 1.0);
    m.handle_input(mouse(PointerPhase::Up, spot));
    EXPECT_EQ(m.finger, -1);
    double left = m.dirt[0];
    m.handle_input(mouse(PointerPhase::Move, spot + Vec2{20, 0}));  // button up: only moving
    EXPECT_EQ(m.dirt[0], left);
}

TEST(CityWash, ANewTouchOnTheBowlTakesOverAndLiftingEndsIt) {
    const Vec2 spot = CityWash().centers[0];
    CityWash w;
    w.handle_input(touch(PointerPhase::Down, 0, spot));
    w.handle_input(touch(PointerPhase::Down, 1, spot + Vec2{4, 0}));
    EXPECT_EQ(w.finger, 1);
    w.handle_input(touch(PointerPhase::Move, 0, spot + Vec2{30, 0}));
    EXPECT_TRUE(all_dirty(w));  // the first finger no longer scrubs
    w.handle_input(touch(PointerPhase::Move, 1, spot + Vec2{14, 0}));
    // The length is measured from where finger 1 went down, from 4 to 14, so 10 units count.
    // Measured from finger 0's press it would have been 14.
    EXPECT_NEAR(w.dirt[0], 1.0 - 10 * 0.012, 1e-9);
    // The lift of a finger that has been replaced must not end the new one's scrubbing.
    w.handle_input(touch(PointerPhase::Up, 0, spot));
    EXPECT_EQ(w.finger, 1);
    w.handle_input(touch(PointerPhase::Up, 1, spot));
    EXPECT_EQ(w.finger, -1);
}

TEST(CityWash, AMoveOfLengthZeroChangesNothing) {
    CityWash w;
    Vec2 spot = w.centers[2];
    w.handle_input(mouse(PointerPhase::Down, spot));
    w.handle_input(mouse(PointerPhase::Move, spot));
    // Called directly, since the distance between two pointer positions cannot be negative.
    // Without a guard, a negative length would add dirt.
    w.scrub(spot, -5.0);
    EXPECT_TRUE(all_dirty(w));
    EXPECT_EQ(w.sponge, (Vec2{640, 450}));
}

TEST(CityWash, EachBowlIsTurnedOneRadianFurther) {
    CityWash w;
    auto first = w.centers;
    for (int i = 0; i < CityWash::SPOTS; ++i)
        EXPECT_NEAR(first[size_t(i)].distance_to(BOWL), 90.0, 1e-9);
    wash_bowl(w);
    ASSERT_EQ(w.plate, 1);
    EXPECT_TRUE(all_dirty(w));
    for (int i = 0; i < CityWash::SPOTS; ++i) {
        double turned = (w.centers[size_t(i)] - BOWL).angle() - (first[size_t(i)] - BOWL).angle();
        // The difference of two angles can be off by a full circle: from 3.0 to 4.0, read as
        // -2.28, it is -5.28. The remainder brings it back to 1.
        EXPECT_NEAR(std::remainder(turned, 2 * PI), 1.0, 1e-9) << i;
    }
}

TEST(CityWash, CompletesOnceAfterThreeBowlsThenIgnoresInput) {
    CityWash w;
    int completed = 0;
    w.completed.connect([&] { ++completed; });
    wash_bowl(w);
    wash_bowl(w);
    EXPECT_EQ(completed, 0);
    wash_bowl(w);
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(w.done);
    // One past the last bowl's number, so plate also serves as the count of bowls washed.
    EXPECT_EQ(w.plate, 3);

    // Copies taken before the late input, to show that mouse, touch and a direct scrub all leave
    // the finished game as it was.
    Vec2 sponge = w.sponge;
    auto dirt = w.dirt;
    w.handle_input(mouse(PointerPhase::Down, BOWL));
    w.handle_input(mouse(PointerPhase::Move, BOWL + Vec2{30, 0}));
    w.handle_input(touch(PointerPhase::Down, 0, BOWL));
    w.handle_input(touch(PointerPhase::Move, 0, w.centers[0]));
    w.scrub(w.centers[0], 20);
    EXPECT_EQ(w.plate, 3);
    EXPECT_EQ(w.dirt, dirt);
    EXPECT_EQ(w.sponge, sponge);
    // A finished game must not take hold of a new finger either.
    EXPECT_EQ(w.finger, -1);
    EXPECT_EQ(completed, 1);
}

TEST(CityWash, GivingUpRaisesCanceled) {
    engine::Control root(Rect{0, 0, 1280, 720});
    auto* w = root.add<CityWash>();
    int canceled = 0;
    w->canceled.connect([&] { ++canceled; });
    engine::Button* b = engine::find_button(root, "先不洗了");
    ASSERT_NE(b, nullptr);
    EXPECT_GT(b->global_rect().x, 1000);  // top right
    EXPECT_LT(b->global_rect().y, 100);
    // The same event is handed on twice by hand, first to the game's own input and then through
    // the root to the button.
    PointerEvent e;
    e.button = 1;
    e.pos = b->global_rect().center();
    e.phase = PointerPhase::Down;
    // The game sees the press first and leaves it to the button.
    w->handle_input(InputEvent::of(e));
    root.handle_pointer(e);
    e.phase = PointerPhase::Up;
    w->handle_input(InputEvent::of(e));
    root.handle_pointer(e);
    EXPECT_EQ(canceled, 1);
    EXPECT_EQ(w->plate, 0);
}

TEST(CityWash, DrawsTheDirtShrinkingAndTheSpongeOnlyWhileScrubbing) {
    engine::Control root(Rect{0, 0, 1280, 720});
    auto* w = root.add<CityWash>();
    engine::RecordingCanvas canvas;
    // Redraws the whole tree on every call and returns the radius of the spot, or 0 when no disc
    // is centred there.
    auto spot_radius = [&](Vec2 at) {
        canvas.begin_frame();
        root.draw_tree(canvas);
        // The spot is the last disc centred there (the bowl lies under it).
        double radius = 0.0;
        for (const auto& c : canvas.calls()) {
            if (c.kind != engine::Canvas::Kind::Circle || c.points.empty()) continue;
            Vec2 mean;
            // The circle is recorded as outline points, so their mean serves as its centre.
            for (Vec2 p : c.points) mean += p / double(c.points.size());
            if (mean.distance_to(at) > 0.5) continue;
            // Starts again for each matching disc, so that the last one drawn wins over the larger
            // bowl beneath.
            radius = 0.0;
            for (Vec2 p : c.points) radius = std::max(radius, p.distance_to(at));
        }
        return radius;
    };
    Vec2 spot = w->centers[1];
    // The radius is 30 times the dirt plus 5, so a fully dirty spot measures 35.
    EXPECT_NEAR(spot_radius(spot), 35.0, 0.01);
    EXPECT_TRUE(canvas.has_text("已洗好 0 / 3 只"));
    size_t idle = canvas.calls().size();
    w->handle_input(mouse(PointerPhase::Down, spot));
    w->handle_input(mouse(PointerPhase::Move, spot + Vec2{0, 35}));
    w->handle_input(mouse(PointerPhase::Move, spot));  // 70 units of rubbing: 0.84 off
    // Two strokes of 35 units take off 0.42 each and leave 0.16 of the dirt: 30 * 0.16 + 5 = 9.8.
    EXPECT_NEAR(spot_radius(spot), 30.0 * 0.16 + 5.0, 0.01);
    EXPECT_GT(canvas.calls().size(), idle);  // the sponge and its bubbles
    w->handle_input(mouse(PointerPhase::Up, spot));
    // Called only to draw a new frame after the lift; the radius is not used.
    spot_radius(spot);
    EXPECT_EQ(canvas.calls().size(), idle);
}

// On a 20:9 screen the wash and a scene keep their picture on the canvas, in the middle, but
// their backdrop covers the sides beyond it, and a press there reaches nothing under them.
TEST(FullScreenOverlays, OnAWideScreenTheWashAndASceneCoverTheSidesBeyondTheCanvas) {
    struct Case {
        const char* what;
        std::function<engine::Control*(engine::Control&)> add;
    };
    const Case cases[] = {
        {"wash", [](engine::Control& r) { return r.add<CityWash>(); }},
        {"scene",
         [](engine::Control& r) {
             auto* scene = r.add<CityTransition>("");
             scene->start();
             return scene;
         }},
    };
    for (const Case& c : cases) {
        engine::Control root{Rect{0, 0, 1280, 720}};
        // With the root itself ignoring the mouse, a press reported as handled must have been
        // taken by a child, and the zero count below rules out a click on the button.
        root.set_mouse_filter(engine::MouseFilter::Ignore);
        // A button on the right-hand side the screen shows beyond the canvas.
        auto* side = root.add<engine::Button>("帮助", Rect{1300, 20, 104, 56});
        int pressed = 0;
        side->pressed.connect([&] { ++pressed; });
        // Added after the button, so the overlay lies on top of it.
        engine::Control* overlay = c.add(root);
        for (PointerPhase phase : {PointerPhase::Down, PointerPhase::Up})
            EXPECT_TRUE(root.handle_pointer(mouse(phase, {1350, 40}).pointer)) << c.what;
        EXPECT_EQ(pressed, 0) << c.what;

        engine::RecordingCanvas canvas;
        canvas.begin_frame(2400, 1080);
        overlay->draw_tree(canvas);
        ASSERT_FALSE(canvas.calls().empty()) << c.what;
        // 1080 / 720 scales the canvas by 1.5, so 2400 pixels show 1600 units, 320 more than the
        // canvas. Half of that lies on each side, which puts the left edge at -160. The backdrop
        // has to be the first call, beneath everything else.
        EXPECT_EQ(canvas.calls().front().bounds, Rect(-160, 0, 1600, 720)) << c.what;
    }
}
