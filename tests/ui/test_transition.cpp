/*
 * Plays timed transition scenes on a clock stepped by hand and checks their length, picture, clock
 * line and completion signal. The Scene fixture puts one scene under a root and records its
 * drawing, so pictures are compared as lists of draw calls. A test sets the times, calls start,
 * jumps with at and then draws. The helpers below pick clock hands and props out of the recorded
 * calls, while the completed counter shows that a scene ends once however it is ended.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/controls.h"
#include "engine/headless/recording_canvas.h"
#include "ui/transition.h"

using engine::Canvas;
using engine::PointerEvent;
using engine::PointerPhase;

namespace {

constexpr double PI = std::numbers::pi;
constexpr double FRAME = 1.0 / 60.0;

// A scene under a bare root, drawn into a recording canvas, with the real art.
struct Scene {
    engine::Control root{Rect{0, 0, 1280, 720}};
    engine::RecordingCanvas canvas;
    CityTransition* scene = nullptr;
    // Counts the completed signals; a finished scene must leave it at exactly 1.
    int completed = 0;

    // Does not call start, so that a test can still set the times in between.
    explicit Scene(const std::string& kind, bool reduced = false,
                   const std::string& resources = HALFWAY_SOURCE_DIR) {
        scene = root.add<CityTransition>(resources);
        scene->kind = kind;
        scene->caption = "标题";
        scene->detail = "结果";
        scene->reduced_motion = reduced;
        // The slot holds a pointer to this Scene, so a Scene must stay where it was built; a copy
        // would leave the count going to the old object.
        scene->completed.connect([this] { ++completed; });
    }
    // Minutes count from midnight: day 2, minute 1410 is shown as 23:30, and day 3, minute 540 as
    // 09:00.
    void times(int64_t from_day, double from_minute, int64_t to_day, double to_minute) {
        scene->from_day = from_day, scene->from_minute = from_minute;
        scene->to_day = to_day, scene->to_minute = to_minute;
    }
    // Advances to `seconds` after the start in one step.
    void at(double seconds) { scene->advance(seconds - scene->elapsed); }
    // The result refers to the canvas's own list, which the next draw refills. Tests that compare
    // two moments keep a copy through a plain auto.
    const std::vector<Canvas::Call>& draw() {
        canvas.begin_frame();
        root.draw_tree(canvas);
        return canvas.calls();
    }
    // Goes through the root rather than to the scene, so the topmost control at that point gets
    // the press, as it would on screen.
    void click(Vec2 p) {
        PointerEvent e;
        e.button = 1;
        e.pos = p;
        e.phase = PointerPhase::Down;
        root.handle_pointer(e);
        e.phase = PointerPhase::Up;
        root.handle_pointer(e);
    }
    // The ASSERT leaves only this helper when the button is missing; the calling test runs on.
    void press_skip() {
        engine::Button* b = engine::find_button(root, "跳过");
        ASSERT_NE(b, nullptr);
        click(b->global_rect().center());
    }
};

// Order counts too: the same calls in another order are a different picture. The point lists are
// not compared, only the bounds.
bool same_picture(const std::vector<Canvas::Call>& a, const std::vector<Canvas::Call>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].bounds != b[i].bounds || a[i].src != b[i].src ||
            a[i].text != b[i].text || !engine::same_color(a[i].color, b[i].color))
            return false;
    }
    return true;
}

size_t count(const std::vector<Canvas::Call>& calls, Canvas::Kind kind) {
    size_t n = 0;
    for (const auto& c : calls) n += c.kind == kind;
    return n;
}

// The wall clock's two hands: lines from its centre, longest first.
std::vector<Vec2> clock_hands(const std::vector<Canvas::Call>& calls) {
    std::vector<Vec2> hands;
    for (const auto& c : calls) {
        if (c.kind != Canvas::Kind::Line || c.points.size() < 2) continue;
        // Other lines in the picture start elsewhere, so the starting point is what marks a hand;
        // the tolerance absorbs rounding.
        if ((c.points[0] - CityTransition::WALL_CLOCK_CENTER).length() > 1e-6) continue;
        hands.push_back(c.points[1] - c.points[0]);
    }
    std::sort(hands.begin(), hands.end(), [](Vec2 a, Vec2 b) { return a.length() > b.length(); });
    return hands;
}

// Clockwise from twelve, in 0 .. 2 pi.
double dial_angle(Vec2 hand) {
    // With x first and y negated, zero is at twelve and the angle grows clockwise on a canvas
    // whose y points down. Three o'clock, (1, 0), gives pi / 2; nine o'clock gives -pi / 2, which
    // the next line lifts to 3 pi / 2.
    double a = std::atan2(hand.x, -hand.y);
    return a < 0 ? a + 2 * PI : a;
}

// A cell of the props sheet, drawn whole from its own texture.
bool is_props_cell(const Canvas::Call& c, int cell) {
    // Matched at the end of the text, so the folder in front does not matter. The size check has
    // to come before the compare, because the unsigned subtraction would wrap on a shorter text.
    const std::string name = "transition-props.png#" + std::to_string(cell);
    return c.kind == Canvas::Kind::Texture && c.text.size() >= name.size() &&
           c.text.compare(c.text.size() - name.size(), name.size(), name) == 0 &&
           c.src == Rect(0, 0, 512, 512);
}

}  // namespace

TEST(CityTransition, DurationsByKind) {
    struct Case {
        const char* kind;
        double full;
    };
    for (Case k : {Case{"night", 2.4}, Case{"rest", 2.1}, Case{"bus", 1.65}, Case{"pickup", 1.65},
                   Case{"delivery", 1.65}, Case{"delivery_stop", 1.65}}) {
        for (bool reduced : {false, true}) {
            Scene s(k.kind, reduced);
            s.scene->start();
            // Reduced motion replaces the length of every kind with the same 0.35 s.
            double expected = reduced ? 0.35 : k.full;
            EXPECT_DOUBLE_EQ(s.scene->duration, expected) << k.kind;
            s.at(expected - 0.01);
            EXPECT_FALSE(s.scene->finished) << k.kind;
            s.at(expected);
            EXPECT_TRUE(s.scene->finished) << k.kind;
            // Time that runs on after the end must not raise completed again.
            s.scene->advance(1.0);
            EXPECT_EQ(s.completed, 1) << k.kind;
        }
    }
}

TEST(CityTransition, ReducedMotionIsOneStillPictureAtTheEndTime) {
    for (const char* kind : {"pickup", "delivery", "delivery_stop", "rest", "night", "bus"}) {
        Scene s(kind, true);
        s.times(2, 1410, 3, 540);
        s.scene->start();
        // Progress stands at 0.75 although no time has passed, which is why the picture at 0.2 s,
        // still inside the 0.35 s, has to equal the first.
        EXPECT_DOUBLE_EQ(s.scene->progress(), 0.75);
        auto first = s.draw();
        ASSERT_FALSE(first.empty());
        // No fade: the backdrop is at its full 91 % from the first frame.
        EXPECT_EQ(first[0].kind, Canvas::Kind::Rect);
        EXPECT_NEAR(first[0].color.a, 0.91, 0.005) << kind;
        const Canvas::Call* detail = s.canvas.find_text("结果");
        ASSERT_NE(detail, nullptr);
        EXPECT_NEAR(detail->color.a, 1.0, 1e-6);
        s.at(0.2);
        EXPECT_TRUE(same_picture(first, s.draw())) << kind;
        // The kinds that let time pass show the end time at once, 540 minutes being 09:00; the
        // hand-over kinds have no clock line.
        std::string expected = std::string(kind) == "rest" || std::string(kind) == "night" ||
                                       std::string(kind) == "bus"
                                   ? "第 3 天  09:00"
                                   : "";
        EXPECT_EQ(s.scene->clock_line(), expected) << kind;
    }
}

TEST(CityTransition, FadesInAndOutOverItsEdges) {
    struct Case {
        double at;
        double backdrop;
        double detail;
    };
    // rest: 2.1 s; the text comes in between 36 % and 65 % of the scene, half at 50.5 %.
    for (Case k : {Case{0.0, 0.0, 0.0}, Case{0.06, 0.455, 0.0}, Case{0.505 * 2.1, 0.91, 0.5},
                   Case{2.1 - 0.07, 0.455, 1.0}}) {
        Scene s("rest");
        s.scene->start();
        s.at(k.at);
        auto calls = s.draw();
        EXPECT_NEAR(calls[0].color.a, k.backdrop, 0.01) << k.at;
        const Canvas::Call* detail = s.canvas.find_text("结果");
        // The text is drawn even while fully transparent, so it must be found at time 0 as well.
        ASSERT_NE(detail, nullptr);
        // Dividing by 0.91 turns the backdrop's alpha back into the fade of the whole scene, which
        // multiplies the text's own. At 2.03 s the text is fully in, but the scene is half faded:
        // 1.0 * 0.455 / 0.91 = 0.5.
        EXPECT_NEAR(detail->color.a, k.detail * k.backdrop / 0.91, 0.01) << k.at;
    }
}

TEST(CityTransition, CatchesEveryPressAndSkipsOnce) {
    Scene s("rest");
    int under = 0;
    auto* behind = s.root.add<engine::Button>("下面", Rect{100, 300, 200, 80});
    behind->pressed.connect([&] { ++under; });
    // The button was added after the scene and would lie above it; raising the scene puts the
    // button underneath, where the press must not reach it.
    s.root.raise_child(s.scene);
    s.scene->start();
    // Inside the covered button but away from the skip button, so the press is swallowed without
    // ending the scene.
    s.click({200, 340});
    EXPECT_EQ(under, 0);
    EXPECT_FALSE(s.scene->finished);

    s.press_skip();
    EXPECT_TRUE(s.scene->finished);
    // A second skip, a direct finish and more time each try to end the scene again; the count must
    // stay at 1.
    s.press_skip();
    s.scene->finish();
    s.scene->advance(5.0);
    EXPECT_EQ(s.completed, 1);
}

TEST(CityTransition, SkipAsTheDurationRunsOutCompletesOnce) {
    Scene s("bus");
    s.scene->start();
    // Reaching the duration already completes the scene, so the skip in the same moment must add
    // nothing.
    s.at(s.scene->duration);
    s.press_skip();
    EXPECT_EQ(s.completed, 1);
}

TEST(CityTransition, ClockStandsStillWithoutAStartTimeButTheWallClockTurns) {
    Scene s("rest");
    s.times(1, 600.9, 1, 600.9);  // shown in whole minutes, the fraction dropped
    s.scene->start();
    // Lies outside the dial's range of angles, so the first comparison cannot fail by chance.
    double last_angle = -1;
    for (double at : {0.2, 0.4, 0.6}) {
        s.at(at);
        EXPECT_EQ(s.scene->clock_line(), "第 1 天  10:00");
        auto hands = clock_hands(s.draw());
        ASSERT_EQ(hands.size(), 2u);
        double angle = dial_angle(hands[0]);
        EXPECT_NE(angle, last_angle);
        last_angle = angle;
    }
    EXPECT_TRUE(s.canvas.has_text("第 1 天  10:00"));
}

TEST(CityTransition, WallClockTurnsTwiceInARestThreeTimesInANight) {
    struct Case {
        const char* kind;
        double t;  // the long hand is half a turn round here
    };
    for (Case k :
         {Case{"rest", 0.25}, Case{"rest", 0.75}, Case{"night", 1.0 / 6.0}, Case{"night", 0.5}}) {
        Scene s(k.kind);
        s.scene->start();
        s.at(k.t * s.scene->duration);
        auto hands = clock_hands(s.draw());
        ASSERT_EQ(hands.size(), 2u);
        double turns = std::string(k.kind) == "night" ? 3.0 : 2.0;
        // Both rest times give a half turn past whole turns: 2 * 0.25 = 0.5 and 2 * 0.75 = 1.5.
        // For the night, 3 / 6 = 0.5 and 3 * 0.5 = 1.5.
        double long_angle = std::fmod(turns * 2 * PI * k.t, 2 * PI);
        EXPECT_NEAR(dial_angle(hands[0]), long_angle, 1e-6) << k.kind << " " << k.t;
        // Checks the table rather than the scene: a changed time must still put the long hand at
        // six.
        EXPECT_NEAR(long_angle, PI, 1e-6);
        // The short hand runs at a sixth of the long one's speed, so after 1.5 turns it stands at
        // a quarter turn. It also shows the direction, which a long hand at exactly half a turn
        // cannot.
        EXPECT_NEAR(dial_angle(hands[1]), std::fmod(turns * 2 * PI * k.t / 6.0, 2 * PI), 1e-6);
    }
}

TEST(CityTransition, NightPassesMidnightIntoTheNextDay) {
    Scene s("night");
    s.times(2, 1410, 3, 540);
    s.scene->start();
    // Starts with the line before any time has passed, so that front is the true start time.
    std::vector<std::string> lines{s.scene->clock_line()};
    while (!s.scene->finished) {
        s.scene->advance(FRAME);
        lines.push_back(s.scene->clock_line());
    }
    EXPECT_EQ(lines.front(), "第 2 天  23:30");
    EXPECT_EQ(lines.back(), "第 3 天  09:00");
    bool midnight = false, back_in_day_two = false, seen_day_three = false;
    for (const std::string& l : lines) {
        // rfind with position 0 tests only for a prefix. Any minute of the first hour will do,
        // since a frame can jump over several minutes and miss 00:00 itself.
        if (l.rfind("第 3 天  00:", 0) == 0) midnight = true;
        if (l.rfind("第 3 天", 0) == 0) seen_day_three = true;
        // The order of the two checks matters: a day 2 line counts as a step back only once day 3
        // has been seen.
        if (seen_day_three && l.rfind("第 2 天", 0) == 0) back_in_day_two = true;
    }
    EXPECT_TRUE(midnight);
    EXPECT_FALSE(back_in_day_two);
    // The clock line drawn is the one reported.
    Scene shown("night");
    shown.times(2, 1410, 3, 540);
    shown.scene->start();
    shown.at(0.7);
    shown.draw();
    EXPECT_TRUE(shown.canvas.has_text(shown.scene->clock_line()));
}

TEST(CityTransition, HandOverScenesShowNoClock) {
    for (const char* kind : {"pickup", "delivery", "delivery_stop"}) {
        Scene s(kind);
        // The times differ, so the empty clock line comes from the kind and not from a clock with
        // nothing to show.
        s.times(1, 500, 1, 540);
        s.scene->start();
        s.at(0.8);
        EXPECT_EQ(s.scene->clock_line(), "") << kind;
        s.draw();
        EXPECT_EQ(s.canvas.find_text_containing("第 "), nullptr) << kind;
        EXPECT_TRUE(s.canvas.has_text("标题"));
    }
}

TEST(CityTransition, FirstStopIsTheDeliveryFormWithoutCoins) {
    // Returns a copy of the calls, because the Scene and its canvas are gone when the lambda ends.
    auto picture = [](const char* kind, double at) {
        Scene s(kind);
        s.scene->start();
        s.at(at);
        return s.draw();
    };
    // Before the pay both pictures are the same; after it only "delivery" has coins.
    EXPECT_TRUE(same_picture(picture("delivery", 0.8), picture("delivery_stop", 0.8)));
    auto paid = picture("delivery", 1.3);
    auto stop = picture("delivery_stop", 1.3);
    // Only the difference is checked: both pictures may hold other circles, and the coins come on
    // top.
    EXPECT_GT(count(paid, Canvas::Kind::Circle), count(stop, Canvas::Kind::Circle));

    // The customer (cell 3) stands there, not the cook (cell 2).
    const int cook = 2, customer = 3;
    auto has = [](const std::vector<Canvas::Call>& calls, int cell) {
        return std::any_of(calls.begin(), calls.end(),
                           [&](const Canvas::Call& c) { return is_props_cell(c, cell); });
    };
    EXPECT_TRUE(has(stop, customer));
    EXPECT_FALSE(has(stop, cook));
    auto pickup = picture("pickup", 1.3);
    EXPECT_TRUE(has(pickup, cook));
    EXPECT_FALSE(has(pickup, customer));
}

TEST(CityTransition, HeroWalksInAndTheBagChangesHands) {
    // The hero is the walk-sheet sprite; the bag is cell 1 of the props sheet.
    auto where = [](const std::vector<Canvas::Call>& calls, bool bag) {
        // Gives the centre of the first match in drawing order, or {-1, -1} when nothing matches.
        for (const auto& c : calls) {
            if (c.kind != Canvas::Kind::Texture) continue;
            bool walk = c.text.find("man-walk.png") != std::string::npos;
            if (bag ? is_props_cell(c, 1) : walk) return c.bounds.center();
        }
        return Vec2{-1, -1};
    };
    Scene s("pickup");
    s.scene->start();
    auto start = s.draw();
    EXPECT_NEAR(where(start, false).x, 390, 1e-6);
    // The hero comes in from x 390, stands at 605 by 45 % of the scene, and is more than 100 units
    // back to the left just before the end.
    s.at(0.45 * s.scene->duration);
    auto standing = s.draw();
    EXPECT_NEAR(where(standing, false).x, 605, 1e-6);
    s.at(0.99 * s.scene->duration);
    auto leaving = s.draw();
    EXPECT_LT(where(leaving, false).x, 605 - 100);
    // At the pick-up the bag goes from the counter (right) to the hero (left).
    EXPECT_GT(where(start, true).x, where(leaving, true).x + 100);
}

TEST(CityTransition, WithoutItsArtEveryKindStillDrawsAPicture) {
    for (const char* kind : {"pickup", "delivery", "delivery_stop", "rest", "night", "bus"}) {
        // No texture can be loaded from this folder, so the scene has to fall back on plain
        // shapes: no texture calls, yet more than twenty calls in all.
        Scene s(kind, false, "/nonexistent");
        s.scene->start();
        s.at(0.5 * s.scene->duration);
        auto calls = s.draw();
        EXPECT_EQ(count(calls, Canvas::Kind::Texture), 0u) << kind;
        EXPECT_GT(calls.size(), 20u) << kind;
        s.at(s.scene->duration);
        EXPECT_EQ(s.completed, 1) << kind;
    }
}
