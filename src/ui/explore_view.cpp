/*
 * Paints the leisure activities over the streets from the leisure state and the player's position,
 * changing neither. draw() stops early indoors or while state or actor is null, so the helpers it
 * calls use both pointers unchecked. Uncollected scrap comes first, then the drawing for the
 * current mode, then the target ring, each over what went before. Labels go through _caption(),
 * which hands the stored cover list to the static caption(). The clock summed by advance() moves
 * just the scrap sparkle and the fishing float.
 */
#include "ui/explore_view.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "model/district_tables.h"
#include "model/leisure.h"
#include "world/player.h"
#include "world/world.h"

using engine::Canvas;

namespace {

const Color PLATE = Color::hex("203d34");
const Color SHADOW = Color(0, 0, 0, 0.2f);

// Scrap bundle.
const Color GLOW = Color::hex("ffe9a8");
const Color PAPER = Color::hex("eadfc4");
const Color PAPER_EDGE = Color::hex("b9a67e");
const Color PRINT = Color::hex("a4937a");
const Color TWINE = Color::hex("b5533c");
const Color TWINKLE = Color::hex("fff6d2");

// Crate.
const Color CARDBOARD = Color::hex("b07a45");
const Color CARDBOARD_EDGE = Color::hex("875a31");
const Color CARDBOARD_FACE = Color::hex("c99560");
const Color TAPE = Color::hex("e6c992");

// Course and target.
const Color NEXT_GATE = Color::hex("ffe1a0");
const Color LATER_GATE = Color::hex("a6c7b3");
constexpr float LATER_OPACITY = 0.35f;
const Color TARGET = Color::hex("ffe3a1");

// Fishing.
const Color LINE = Color::hex("f3f0dc").with_alpha(0.85f);
const Color RIPPLE = Color::hex("fff3c8");
const Color BOBBER = Color::hex("e05a48");
const Color BOBBER_CAP = Color::hex("fff4e0");

// Canvas::ring takes an inner and an outer radius, so the stroke is centred on the radius: 55 with
// width 3 fills 53.5 to 56.5.
void ring_line(Canvas& c, Vec2 at, double radius, double width, Color color) {
    c.ring(at, radius - width / 2, radius + width / 2, color);
}

}  // namespace

void CityExploreView::caption(Canvas& c, Vec2 baseline, std::string_view text, Color color,
                              float opacity, std::span<const Rect> cover) {
    const double w = c.measure_text(text, 20).x;
    const engine::Transform2D& t = c.transform();
    // The cover is in canvas units and the baseline in world units, so the plate is taken to the
    // screen, moved there, and the shift divided by the scale: at scale 2, a spot 30 to the right
    // moves the baseline by 15. That division does not hold for a rotated or mirrored transform,
    // so the caption then stays at its place.
    if (!cover.empty() && t.axis_aligned() && t.a > 0 && t.d > 0) {
        const Vec2 a = t.apply({baseline.x - w / 2 - 8, baseline.y - 22});
        const Vec2 b = t.apply({baseline.x + w / 2 + 8, baseline.y + 7});
        const Rect screen{a, b - a};
        const std::optional<Rect> spot = clear_spot(screen, cover, c.screen());
        if (!spot) return;
        baseline += Vec2{(spot->x - screen.x) / t.a, (spot->y - screen.y) / t.d};
    }
    c.rounded_box({baseline.x - w / 2 - 8, baseline.y - 22, w + 16, 29}, 8,
                  PLATE.with_alpha(0.94f * opacity));
    // The plate reaches 22 above the baseline and 7 below; the text sits in its middle.
    c.text({baseline.x, baseline.y - 7.5}, text,
           engine::TextStyle{20, color.with_alpha(color.a * opacity), engine::Align::Center, 0.0,
                             engine::VAlign::Middle});
}

void CityExploreView::_caption(Canvas& c, Vec2 baseline, std::string_view text, Color color,
                               float opacity) const {
    // A null cover becomes an empty span, which makes caption() skip the search for a free spot.
    caption(c, baseline, text, color, opacity,
            cover != nullptr ? std::span<const Rect>(*cover) : std::span<const Rect>());
}

void CityExploreView::crate(Canvas& c, Vec2 foot, int goods, double size) {
    const double s = size;
    // The foot is the middle of the bottom edge: size 42 gives a box reaching 21 to each side and
    // 42 up.
    const Rect box{foot.x - s / 2, foot.y - s, s, s};
    c.ellipse(foot + Vec2{0, -1}, {s * 0.62, s * 0.17}, SHADOW);
    c.rounded_box(box, s * 0.12, CARDBOARD, CARDBOARD_EDGE, 1.5);
    c.rounded_box(Rect{box.x + s * 0.12, box.y + s * 0.12, s * 0.76, s * 0.76}, s * 0.07,
                  CARDBOARD_FACE);
    c.rect({foot.x - s * 0.08, box.y, s * 0.16, s}, TAPE);
    // A kind outside 0 to 2 takes the nearest end's colour instead of reading past the table.
    const char* hex = district_tables::GOODS_COLORS[static_cast<size_t>(std::clamp(goods, 0, 2))];
    c.rounded_box(Rect{box.x + s * 0.13, foot.y - s * 0.42, s * 0.27, s * 0.24}, 2,
                  Color::hex(hex));
}

void CityExploreView::draw(Canvas& c) const {
    if (inside || state == nullptr || actor == nullptr) return;
    const Vec2 me = actor->position();
    _draw_scrap(c, me);
    if (state->mode == Activity::cargo) _draw_cargo(c, me);
    if (state->mode == Activity::race) _draw_course(c);
    if (state->mode == Activity::fish) _draw_fishing(c, me);
    const Vec2 target = state->target();
    // A target with x at or below zero counts as none; fishing draws no ring even when there is
    // one.
    if (target.x > 0 && state->mode != Activity::fish) ring_line(c, target, 55, 3, TARGET);
}

void CityExploreView::_draw_scrap(Canvas& c, Vec2 me) const {
    for (size_t i = 0; i < district_tables::SALVAGE.size(); ++i) {
        // The picked list holds indices into SALVAGE, so reordering that table would change which
        // pieces count as taken.
        if (std::find(state->picked.begin(), state->picked.end(), static_cast<int>(i)) !=
            state->picked.end())
            continue;
        const Vec2 p = district_tables::SALVAGE[i];
        if ((p - me).length_squared() > SCRAP_SHOWN_SQUARED) continue;

        c.circle(p, 34, GLOW.with_alpha(0.12f));
        c.circle(p, 22, GLOW.with_alpha(0.16f));
        c.ellipse(p + Vec2{2, 12}, {22, 6}, SHADOW);
        // The bundle lies a little askew, like something dropped.
        c.push();
        // Moving before turning makes the bundle tilt about its own centre; pop() then returns to
        // world coordinates, so the sparkle below stays upright and is placed from p.
        c.translate(p);
        c.rotate(-0.14);
        c.rounded_box(Rect{-19, -13, 38, 26}, 5, PAPER, PAPER_EDGE, 1.5);
        for (double y : {-6.0, 0.0, 6.0}) c.line({-14, y}, {-4, y}, 2, PRINT);
        for (double y : {-6.0, 0.0, 6.0}) c.line({8, y}, {14, y}, 2, PRINT);
        c.line({3, -13}, {3, 13}, 2.5, TWINE);
        c.line({-19, 1}, {19, 1}, 2.0, TWINE.with_alpha(0.75f));
        c.circle({3, 1}, 3, TWINE);
        c.pop();

        // Opacity swings between 0.5 and 0.9, and adding the index shifts the phase so that the
        // pieces do not pulse in step.
        const double twinkle = 0.7 + 0.2 * std::sin(2.0 * time + static_cast<double>(i));
        const Color spark = TWINKLE.with_alpha(static_cast<float>(twinkle));
        const Vec2 s = p + Vec2{17, -18};
        c.line(s + Vec2{0, -8}, s + Vec2{0, 8}, 2.5, spark);
        c.line(s + Vec2{-6, 0}, s + Vec2{6, 0}, 2.5, spark);
        c.circle(s, 2.2, spark);

        if ((p - me).length() < SCRAP_CAPTION_RANGE) _caption(c, p + Vec2{0, 45}, "旧物 · 可拾取");
    }
}

void CityExploreView::_draw_cargo(Canvas& c, Vec2 me) const {
    for (size_t k = 0; k < district_tables::BINS.size(); ++k) {
        // One index k serves BINS, GOODS_COLORS and GOODS, so the three tables must keep the same
        // order.
        const Vec2 b = district_tables::BINS[k];
        const Color goods = Color::hex(district_tables::GOODS_COLORS[k]);
        c.rounded_box(Rect{b.x - 85, b.y - 50, 170, 100}, 10, goods.with_alpha(0.25f), goods, 4);
        _caption(c, b + Vec2{0, 73}, std::string(district_tables::GOODS[k]) + "卸货区", goods);
    }
    std::vector<int> waiting;  // boxes on the ground: neither sorted nor carried
    for (int i = 0; i < static_cast<int>(district_tables::BOXES.size()); ++i)
        if (i != state->carrying && std::find(state->delivered.begin(), state->delivered.end(),
                                              i) == state->delivered.end())
            waiting.push_back(i);
    for (int i : waiting)
        crate(c, district_tables::BOXES[static_cast<size_t>(i)], state->cargo_kind(i));
    // The rows stand close: captions go over every crate so none is hidden.
    for (int i : waiting)
        _caption(c, district_tables::BOXES[static_cast<size_t>(i)] + Vec2{0, 25},
                 district_tables::GOODS[static_cast<size_t>(state->cargo_kind(i))]);
    // A negative carrying means empty hands. The carried crate is drawn last, above the player's
    // point and over the crates on the ground.
    if (state->carrying >= 0)
        crate(c, me + Vec2{0, -60}, state->cargo_kind(state->carrying), CARRIED_CRATE_SIZE);
}

void CityExploreView::_draw_course(Canvas& c) const {
    const auto& course = district_tables::COURSE;
    // step is the index of the next gate; a negative one counts as 0, and past the end of the
    // course nothing is drawn.
    const size_t next = static_cast<size_t>(std::max(0, state->step));
    if (next >= course.size()) return;
    // Later gates first, so the next one lies on top where they come close.
    for (size_t i = course.size(); i-- > next + 1;) {
        // The index runs down from the last gate to next + 1: with 5 gates and next at 1 it visits
        // 4, 3, 2. A gate at the same point as the next one is left out, or its number would lie
        // under the next one's.
        if (course[i] == course[next]) continue;  // the shared start and finish gate
        ring_line(c, course[i], 66, 5, LATER_GATE.with_alpha(LATER_OPACITY));
        _caption(c, course[i] + Vec2{0, -56}, std::to_string(i + 1), LATER_GATE, LATER_OPACITY);
    }
    c.circle(course[next], 63, NEXT_GATE.with_alpha(0.08f));
    ring_line(c, course[next], 66, 5, NEXT_GATE);
    _caption(c, course[next] + Vec2{0, -56}, std::to_string(next + 1), NEXT_GATE);
}

void CityExploreView::_draw_fishing(Canvas& c, Vec2 me) const {
    const bool bite = state->phase == "bite";
    const Vec2 bob = FLOAT_POINT + Vec2{0, 3.0 * std::sin(4.0 * time)};
    c.line(me + Vec2{16, -47}, bob, 1.6, LINE);
    ring_line(c, bob, bite ? 15 : 9, 2.5, RIPPLE.with_alpha(bite ? 0.95f : 0.7f));
    if (bite) ring_line(c, bob, 24, 1.5, RIPPLE.with_alpha(0.35f));
    const Vec2 ball = bob + Vec2{0, bite ? 8.0 : -3.0};
    // Pulled under, the bobber shows dimly through the water.
    const float seen = bite ? 0.6f : 1.0f;
    c.circle(ball, 5, BOBBER.with_alpha(seen));
    c.circle(ball + Vec2{-1.6, -1.8}, 2, BOBBER_CAP.with_alpha(seen));
    // Every phase other than bite and wait gets the reeling text.
    const char* text = bite                     ? "咬钩了！提竿"
                       : state->phase == "wait" ? "等浮漂下沉"
                                                : "看绿色区，稳稳收线";
    _caption(c, me + Vec2{0, -100}, text);
}
