/*
 * Draws single frames of the explore view into a recording canvas and checks the recorded calls by
 * place, radius, colour and text. The view reads the leisure state and the player through
 * pointers, so a test changes those objects directly and then draws. Each check depends on that
 * order: the helpers look only at the calls of the latest frame, and a state change shows up only
 * after another draw_at. Expected places come mostly from the district tables, so moving a table
 * entry moves the expectation with it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/headless/recording_canvas.h"
#include "model/district_tables.h"
#include "model/leisure.h"
#include "ui/explore_view.h"
#include "world/player.h"

using engine::Canvas;
using Kind = engine::Canvas::Kind;

namespace {

// GoogleTest builds a new fixture for each test, so state never leaks between tests. Within one
// test it does carry over from case to case, which is why the loops set what they vary on each
// round.
struct ExploreViewTest : testing::Test {
    CityLeisure state;
    CityPlayer player;
    CityExploreView view;
    engine::RecordingCanvas canvas;

    ExploreViewTest() {
        // Both pointers refer to members declared before the view, so they outlive it.
        view.state = &state;
        view.actor = &player;
    }
    const std::vector<Canvas::Call>& draw_at(Vec2 where) {
        player.jump_to(where);
        canvas.begin_frame();
        view.draw(canvas);
        return canvas.calls();
    }
    // Calls drawn around a point (their bounds' centre within `reach`).
    size_t calls_near(Vec2 p, double reach = 40) const {
        size_t n = 0;
        // A shape counts by its centre alone: a large one that covers the point but is centred
        // farther off is left out.
        for (const Canvas::Call& c : canvas.calls())
            if (c.bounds.center().distance_to(p) < reach) ++n;
        return n;
    }
    // Rings of about this radius, by their centres.
    std::vector<Vec2> rings(double radius) const {
        std::vector<Vec2> out;
        // Half the bounds' width stands for the radius. The 0.6 allowance still keeps the radii
        // used here apart, such as 55 from 66 and 9 from 15.
        for (const Canvas::Call& c : canvas.calls())
            if (c.kind == Kind::Ring && std::abs(c.bounds.w / 2 - radius) < 0.6)
                out.push_back(c.bounds.center());
        return out;
    }
    bool ring_at(Vec2 p, double radius, Color color) const {
        for (const Canvas::Call& c : canvas.calls())
            if (c.kind == Kind::Ring && std::abs(c.bounds.w / 2 - radius) < 0.6 &&
                c.bounds.center().distance_to(p) < 0.5 && engine::same_color(c.color, color))
                return true;
        return false;
    }
};

}  // namespace

TEST_F(ExploreViewTest, ScrapShowsWithin949UnitsUnlessPickedToday) {
    const Vec2 spot = district_tables::SALVAGE[11];  // the far south-east corner, alone
    struct Case {
        double away;
        bool picked;
        bool drawn;
        bool captioned;
    };
    // 948.7² = 900031.69 is just outside the limit. The caption has a nearer limit of its own,
    // with 99 inside and 100 outside. The last case is near enough for both, so only the pick can
    // hide it.
    const Case cases[] = {
        {948.6, false, true, false},  // 948.6² = 899842: inside 900000
        {948.7, false, false, false}, {99.0, false, true, true},
        {100.0, false, true, false},  {10.0, true, false, false},
    };
    for (const Case& c : cases) {
        state.picked = c.picked ? std::vector<int>{11} : std::vector<int>{};
        // Shifting along x alone makes the distance to the spot exactly the case's number.
        draw_at(spot - Vec2{c.away, 0});
        EXPECT_EQ(calls_near(spot) > 0, c.drawn) << c.away;
        EXPECT_EQ(canvas.has_text("旧物 · 可拾取"), c.captioned) << c.away;
        if (c.captioned) {
            const Canvas::Call* t = canvas.find_text("旧物 · 可拾取");
            EXPECT_NEAR(t->bounds.center().x, spot.x, 0.5);
            // y grows downwards, so the caption has to reach below the spot.
            EXPECT_GT(t->bounds.bottom(), spot.y + 30);
        }
    }
}

TEST_F(ExploreViewTest, NothingIsDrawnInsideTheNoodleShop) {
    ASSERT_TRUE(state.start("cargo").done());
    draw_at(district_tables::SALVAGE[9]);  // beside a scrap spot, by the freight yard
    // This first draw proves there is something to hide; without it the empty frame below could
    // pass for the wrong reason.
    EXPECT_GT(canvas.calls().size(), 0u);
    view.inside = true;
    draw_at(district_tables::SALVAGE[9]);
    EXPECT_TRUE(canvas.calls().empty());
}

TEST_F(ExploreViewTest, CourseShowsTheNextGateAndTheOnesAfterIt) {
    const Color next = Color::hex("ffe1a0");
    const Color later = Color::hex("a6c7b3").with_alpha(0.35f);
    ASSERT_TRUE(state.start("race").done());
    struct Case {
        int step;
        std::vector<std::string> numbers;
    };
    // The finish is the start gate again: at the start it shows once, as the next gate.
    const Case cases[] = {
        {0, {"1", "2", "3", "4", "5"}},
        {2, {"3", "4", "5", "6"}},
        {5, {"6"}},
    };
    for (const Case& c : cases) {
        state.step = c.step;
        draw_at({3560, 1800});
        auto shown = rings(66);
        // Gates already passed are gone: step 2 leaves indices 2 to 5, four rings, numbered 3 to
        // 6.
        EXPECT_EQ(shown.size(), c.numbers.size()) << c.step;
        EXPECT_TRUE(ring_at(district_tables::COURSE[static_cast<size_t>(c.step)], 66, next))
            << c.step;
        for (int i = c.step + 1; i < 6; ++i) {
            const Vec2 gate = district_tables::COURSE[static_cast<size_t>(i)];
            // At step 0 the last gate shares its place with the first and takes the next gate's
            // colour, so looking for the later colour there would fail.
            if (gate == district_tables::COURSE[static_cast<size_t>(c.step)]) continue;
            EXPECT_TRUE(ring_at(gate, 66, later)) << c.step << " " << i;
        }
        for (int n = 1; n <= 6; ++n) {
            bool expected =
                std::find(c.numbers.begin(), c.numbers.end(), std::to_string(n)) != c.numbers.end();
            EXPECT_EQ(canvas.has_text(std::to_string(n)), expected) << c.step << " " << n;
        }
        // The target ring lies on the next gate.
        EXPECT_TRUE(ring_at(district_tables::COURSE[static_cast<size_t>(c.step)], 55,
                            Color::hex("ffe3a1")));
    }
}

TEST_F(ExploreViewTest, FishingFloatLineAndCaptionFollowThePhase) {
    ASSERT_TRUE(state.start("fish").done());
    const Vec2 me{3450, 1100};
    struct Case {
        std::string phase;
        double ring;
        double ball;  // below the float's centre
        std::string caption;
    };
    const Case cases[] = {
        {"wait", 9, -3, "等浮漂下沉"},
        {"bite", 15, 8, "咬钩了！提竿"},
        {"reel", 9, -3, "看绿色区，稳稳收线"},
    };
    for (const Case& c : cases) {
        state.phase = c.phase;
        view.time = 0.4;
        // 3·sin(1.6) is about 3.0, close to the lowest point of the swing. A float that stayed
        // still would miss the 0.5 tolerance.
        const Vec2 bob = CityExploreView::FLOAT_POINT + Vec2{0, 3 * std::sin(1.6)};
        draw_at(me);
        EXPECT_EQ(rings(c.ring).size(), 1u) << c.phase;
        // The count above doesn't stop the test when it fails, so an empty list must not be
        // indexed.
        if (!rings(c.ring).empty()) {
            EXPECT_NEAR(rings(c.ring)[0].distance_to(bob), 0, 0.5);
        }
        bool line = false, ball = false;
        for (const Canvas::Call& call : canvas.calls()) {
            // The line has to start at the player's side and end at the bobbing float, in that
            // order of points.
            if (call.kind == Kind::Line && call.points.size() == 2 &&
                call.points[0].distance_to(me + Vec2{16, -47}) < 0.01 &&
                call.points[1].distance_to(bob) < 0.01)
                line = true;
            if (call.kind == Kind::Circle &&
                call.bounds.center().distance_to(bob + Vec2{0, c.ball}) < 0.5)
                ball = true;
        }
        EXPECT_TRUE(line) << c.phase;
        EXPECT_TRUE(ball) << c.phase;
        const Canvas::Call* caption = canvas.find_text(c.caption);
        ASSERT_NE(caption, nullptr) << c.phase;
        EXPECT_NEAR(caption->bounds.center().x, me.x, 0.5);
        EXPECT_LT(caption->bounds.bottom(), me.y - 90);
        // The pier is the model's target while fishing, but the float stands for it.
        EXPECT_TRUE(rings(55).empty()) << c.phase;
    }
}

TEST_F(ExploreViewTest, CargoDrawsBinsWaitingBoxesAndTheCarriedOne) {
    ASSERT_TRUE(state.start("cargo").done());
    // Six boxes less two delivered and one carried leave 1, 2 and 5.
    state.delivered = {0, 3};
    state.carrying = 4;
    const Vec2 me{2600, 2150};
    draw_at(me);
    for (size_t k = 0; k < 3; ++k) {
        std::string name = std::string(district_tables::GOODS[k]) + "卸货区";
        const Canvas::Call* t = canvas.find_text(name);
        ASSERT_NE(t, nullptr) << name;
        EXPECT_TRUE(engine::same_color(t->color, Color::hex(district_tables::GOODS_COLORS[k])));
        EXPECT_NEAR(t->bounds.center().x, district_tables::BINS[k].x, 0.5);
    }
    // Boxes 1, 2 and 5 wait on the ground, each captioned with its goods.
    size_t goods_captions = 0;
    // Anything that isn't a bin's name counts, so a stray text elsewhere in the frame would break
    // the total of three too.
    for (const Canvas::Call& c : canvas.calls())
        if (c.kind == Kind::Text && c.text.find("卸货区") == std::string::npos) ++goods_captions;
    EXPECT_EQ(goods_captions, 3u);
    // Box 4 is in the player's hands, so its place on the ground must be as empty as those of the
    // delivered ones.
    for (int i : {0, 3, 4})
        EXPECT_EQ(calls_near(district_tables::BOXES[static_cast<size_t>(i)], 25), 0u) << i;
    for (int i : {1, 2, 5})
        EXPECT_GT(calls_near(district_tables::BOXES[static_cast<size_t>(i)], 25), 0u) << i;
    // The carried crate rides above the player, and the target ring waits on its bin.
    EXPECT_GT(calls_near(me + Vec2{0, -60 - 17}, 12), 0u);
    EXPECT_TRUE(ring_at(district_tables::BINS[static_cast<size_t>(state.cargo_kind(4))], 55,
                        Color::hex("ffe3a1")));
}
