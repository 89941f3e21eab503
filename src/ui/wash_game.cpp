/*
 * Runs a washing-up game in which the player rubs dirt spots off one bowl after another. Pointer
 * events enter at handle_input, which decides who holds the sponge; rub_to turns positions into
 * distances, and scrub turns distances into less dirt, the next bowl or the end. The field finger
 * is shared by input and drawing: -1 means nobody is rubbing, -2 the mouse, and 0 or more the id
 * of a touch. draw only reads this state, so the rules of play all sit in the input path.
 */
#include "ui/wash_game.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/strf.h"
#include "model/city_jobs.h"
#include "model/messages.h"
#include "ui/hud.h"
#include "ui/theme.h"

using engine::Canvas;
using engine::PointerKind;
using engine::PointerPhase;

namespace {

constexpr double PI = std::numbers::pi;

constexpr Vec2 BOWL{640, 370};
constexpr double TOUCH_REACH = 240.0;  // a touch must land this close to the bowl to scrub
constexpr double SPOT_RING = 90.0;
// Smaller than SPOT_RING, so rubbing the exact middle of the bowl cleans nothing: each spot's
// centre is 90 away and only 58 is in reach.
constexpr double SPOT_REACH = 58.0;
constexpr double STROKE_MAX = 35.0;  // no single movement counts for more
// Dirt runs from 1 to 0, so a spot needs about 83 units of rubbing (1 / 0.012). With STROKE_MAX
// one movement removes at most 35 * 0.012 = 0.42, hence at least three movements for a fresh spot.
constexpr double CLEAN_PER_UNIT = 0.012;

constexpr Rect SINK{355, 175, 570, 410};
constexpr double SINK_RADIUS = 36.0;
constexpr double SINK_RIM = 8.0;

const Color BACKDROP = Color::hex("12291f").with_alpha(0.97f);
const Color TILE_LINE = theme::CREAM.with_alpha(0.035f);
const Color SINK_RIM_COLOR = Color::hex("c9d5d2");
const Color SINK_BASIN = Color::hex("7f9a9b");
const Color WATER = Color::hex("a9d3d6").with_alpha(0.35f);
const Color BOWL_OUTSIDE = Color::hex("e6ddca");
const Color BOWL_GLAZE = Color::hex("fbf8f0");
const Color BOWL_BAND = theme::BOWL_BLUE;
const Color DIRT = Color::hex("7a4e2c");
const Color SPONGE = Color::hex("f2c94c");
const Color SPONGE_DARK = Color::hex("d9a93a");
const Color SCOURER = theme::LEAF;
const Color SHADOW = Color::hex("0a1a13");

// The texts are placed by their baseline, as the layout gives them.
void text_on_baseline(Canvas& c, Vec2 at, const std::string& s, double size, Color color) {
    // The canvas is given the middle of the line, so the baseline is raised by 0.36 of the size:
    // size 34 on baseline 100 is centred at about 87.8.
    c.text({at.x, at.y - size * 0.36}, s,
           engine::TextStyle{size, color, engine::Align::Left, 0.0, engine::VAlign::Middle});
}

// A small bowl seen from the side, its foot on `base`, for the stacks beside the sink.
void side_bowl(Canvas& c, Vec2 base, double width, bool dirty) {
    // For width 120 this gives rx 60 and ry 36, with the rim 44 above the base. The body then ends
    // 8 above the base, and the foot, 12 high and drawn first, tucks 4 under it.
    const double rx = width / 2, ry = width * 0.3;
    const Vec2 rim = base + Vec2{0, -ry - 8};
    std::vector<Vec2> body;  // the lower half of an ellipse under the rim
    for (int k = 0; k <= 16; ++k) {
        // Angles from 0 to PI have a sine of zero or more, and y grows downwards, so the points
        // trace the half below the rim.
        double a = PI * k / 16.0;
        body.push_back(rim + Vec2{std::cos(a) * rx, std::sin(a) * ry});
    }
    c.rounded_box(Rect{base.x - rx * 0.32, base.y - 12, rx * 0.64, 12}, 4, BOWL_OUTSIDE);
    c.polygon(body, BOWL_GLAZE);
    c.line(rim + Vec2{-rx * 0.86, ry * 0.42}, rim + Vec2{rx * 0.86, ry * 0.42}, 3, BOWL_BAND);
    c.ellipse(rim, {rx, width * 0.08}, BOWL_OUTSIDE);
    if (dirty) {
        c.circle(rim + Vec2{-rx * 0.4, ry * 0.25}, 6, DIRT.with_alpha(0.75f));
        c.circle(rim + Vec2{rx * 0.3, ry * 0.55}, 4.5, DIRT.with_alpha(0.6f));
    }
}

// A board with a dim word under it, where a stack of bowls stands.
void shelf(Canvas& c, double center_x, const char* word) {
    c.rounded_box(Rect{center_x - 100, 560, 200, 14}, 7, theme::WOOD);
    c.text(
        {center_x, 596}, word,
        engine::TextStyle{20, theme::DIM_TEXT, engine::Align::Center, 0.0, engine::VAlign::Middle});
}

}  // namespace

CityWash::CityWash() : Control(Rect{0, 0, engine::CANVAS_WIDTH, engine::CANVAS_HEIGHT}) {
    set_mouse_filter(engine::MouseFilter::Stop);
    set_fills_screen(true);
    new_plate();
    // Giving up only emits the signal; dirt, plate and done stay as they are.
    engine::Button* cancel = CityHUD::button(
        "先不洗了", Rect{1280 - 24 - 150, 24, 150, 56}, [this] { canceled.emit(); }, this);
    cancel->font_size = 22.0;
}

CityWash::~CityWash() = default;

// Reads plate for the angle, so scrub must raise plate before calling it. It leaves finger and
// previous alone, which lets a rub that finishes one bowl carry straight on to the next without
// lifting.
void CityWash::new_plate() {
    dirt.fill(1.0);
    // Each bowl is turned one radian further, so no two look alike.
    for (int i = 0; i < SPOTS; ++i) {
        double a = i * 2.0 * PI / SPOTS + plate;
        centers[size_t(i)] = BOWL + Vec2::from_angle(a) * SPOT_RING;
    }
}

void CityWash::scrub(Vec2 point, double distance) {
    // Once done is set no further rub counts, so completed cannot be emitted twice from here. The
    // negated test also turns away a distance that is not a number.
    if (done || !(distance > 0.0)) return;
    sponge = point;
    double amount = std::min(distance, STROKE_MAX) * CLEAN_PER_UNIT;
    // Reach is measured from the end of the movement, not along its path, and one rub cleans every
    // spot in range by the full amount.
    for (int i = 0; i < SPOTS; ++i) {
        if (centers[size_t(i)].distance_to(point) < SPOT_REACH)
            dirt[size_t(i)] = std::max(0.0, dirt[size_t(i)] - amount);
    }
    // The exact comparison with zero works because the loop above clamps each spot at 0.0 instead
    // of letting it go negative.
    if (std::any_of(dirt.begin(), dirt.end(), [](double d) { return d > 0.0; })) return;
    plate += 1;
    if (plate >= BOWLS) {
        // State is settled before the signal goes out, so a handler already sees the game as done
        // and no pointer as holding the sponge.
        done = true;
        finger = -1;
        completed.emit();  // the handler may remove this game: nothing may follow
        return;
    }
    new_plate();
}

// Stores previous before scrubbing because scrub may end the game and the object with it; no
// member may be touched after that call. The same holds for handle_input after rub_to returns.
void CityWash::rub_to(Vec2 point) {
    Vec2 from = previous;
    previous = point;
    scrub(point, from.distance_to(point));
}

void CityWash::handle_input(const engine::InputEvent& e) {
    if (done || !e.is_pointer()) return;
    const engine::PointerEvent& p = e.pointer;
    if (p.kind == PointerKind::Touch) {
        switch (p.phase) {
            case PointerPhase::Down:
                // Only the landing point is tested; a finger that began near the bowl may wander
                // further out and still rub. A second finger landing in reach takes the sponge
                // over, and moves of the first are then ignored.
                if (p.pos.distance_to(BOWL) < TOUCH_REACH) {
                    finger = p.finger;
                    // Starts the stroke here, otherwise the first move would count the gap from
                    // where the last rub ended.
                    previous = p.pos;
                }
                break;
            case PointerPhase::Up:
                if (finger >= 0 && p.finger == finger) finger = -1;
                break;
            case PointerPhase::Move:
                if (finger >= 0 && p.finger == finger) rub_to(p.pos);
                break;
            case PointerPhase::Wheel:
                break;
        }
        return;
    }
    switch (p.phase) {
        case PointerPhase::Down:
            if (p.button != 1) break;
            // Unlike a touch, the mouse may start its rub anywhere on the control.
            finger = -2;
            previous = p.pos;
            break;
        case PointerPhase::Up:
            if (p.button != 1) break;
            // Only the mouse's own rub ends: a finger scrubbing meanwhile goes on.
            if (finger == -2) finger = -1;
            previous = p.pos;
            break;
        case PointerPhase::Move:
            if (finger == -2) rub_to(p.pos);
            break;
        case PointerPhase::Wheel:
            break;
    }
}

void CityWash::draw(Canvas& c) {
    // The kitchen's wall fills the screen, beside the canvas too on a wide one; its faint
    // tiles run on from the canvas's grid.
    const Rect wall = c.screen_local();
    c.rect(wall, BACKDROP);
    // Starts at the first multiple of 64 right of the wall's edge, which may be negative: an edge
    // at -100 gives floor(-1.56) * 64 + 64 = -64.
    for (double x = std::floor(wall.x / 64) * 64 + 64; x < wall.right(); x += 64)
        c.line({x, wall.y}, {x, wall.bottom()}, 2, TILE_LINE);
    for (double y = std::floor(wall.y / 64) * 64 + 64; y < wall.bottom(); y += 64)
        c.line({wall.x, y}, {wall.right(), y}, 2, TILE_LINE);

    text_on_baseline(c, {80, 100}, "后厨洗碗", 34, theme::CREAM);
    text_on_baseline(c, {80, 150},
                     strf("用手指来回擦掉污渍，洗好 %d 只碗赚 %s", BOWLS,
                          spaced_yuan(CityJobs::WASH_PAY).c_str()),
                     24, theme::DIM_TEXT);

    // The sink and its tap.
    c.rounded_box(Rect{SINK.x, SINK.y + 10, SINK.w, SINK.h}, SINK_RADIUS, SHADOW.with_alpha(0.45f));
    c.rounded_box(SINK, SINK_RADIUS, SINK_BASIN, SINK_RIM_COLOR, SINK_RIM);
    c.rounded_box(SINK.grown(-SINK_RIM - 10), SINK_RADIUS - 14, WATER);
    c.circle({SINK.right() - 64, SINK.bottom() - 60}, 16, Color::hex("6a8384"));
    c.ring({SINK.right() - 64, SINK.bottom() - 60}, 9, 12, Color::hex("5a7172"));
    const Vec2 tap{SINK.right() - 80, SINK.y - 4};
    c.rounded_box(Rect{tap.x - 26, tap.y - 8, 52, 16}, 8, Color::hex("9fb1af"));
    c.line(tap, tap + Vec2{0, -44}, 14, SINK_RIM_COLOR);
    // The half circle's centre lies 30 to the left, so its ends meet the upright pipe and the
    // short spout 60 away.
    c.arc(tap + Vec2{-30, -44}, 30, -PI, 0, 14, SINK_RIM_COLOR);
    c.line(tap + Vec2{-60, -44}, tap + Vec2{-60, -30}, 14, SINK_RIM_COLOR);
    c.circle(tap + Vec2{-60, -18}, 4, theme::GLINT.with_alpha(0.8f));

    // Washed bowls drying on the right, the ones still waiting on the left.
    shelf(c, 190, "待洗");
    shelf(c, 1090, "洗好");
    // The bowl in the sink is neither waiting nor washed, so one more is taken off until the game
    // is done. At the start that leaves BOWLS - 1 on the left; at the end plate equals BOWLS and
    // the left shelf is empty.
    int waiting = std::max(0, BOWLS - plate - (done ? 0 : 1));
    // Each bowl stands 26 above the one below, less than its height of 44, so the stack looks
    // nested.
    for (int i = 0; i < waiting; ++i) side_bowl(c, {190, 560.0 - i * 26.0}, 120, true);
    for (int i = 0; i < plate; ++i) side_bowl(c, {1090, 560.0 - i * 26.0}, 120, false);

    // The bowl, seen from above.
    c.circle(BOWL + Vec2{0, 10}, 170, SHADOW.with_alpha(0.28f));
    c.circle(BOWL, 166, BOWL_OUTSIDE);
    const Vec2 inside = BOWL + Vec2{0, -8};
    c.circle(inside, 158, BOWL_GLAZE);
    c.ring(inside, 137 - 2.5, 137 + 2.5, BOWL_BAND);
    c.ring(inside, 44, 46, BOWL_BAND.with_alpha(0.45f));
    c.arc(inside, 118, -2.5, -1.7, 10, Color(1, 1, 1, 0.8f));

    for (int i = 0; i < SPOTS; ++i) {
        double d = dirt[size_t(i)];
        // Without this skip a clean spot would still get a circle of radius 5, though fully
        // transparent.
        if (d <= 0.0) continue;
        // Spots shrink and fade together: radius 35 at full dirt, 20 at half. The reach in scrub
        // does not shrink with them.
        c.circle(centers[size_t(i)], 30.0 * d + 5.0, DIRT.with_alpha(float(d * 0.85)));
    }

    // The sponge sits at the last point scrub accepted and shows only while a pointer holds it.
    if (finger != -1 && !done) {
        const Rect block{sponge.x - 28, sponge.y - 19, 56, 38};
        c.rounded_box(Rect{block.x, block.y + 4, block.w, block.h}, 10, SHADOW.with_alpha(0.3f));
        c.rounded_box(block, 10, SPONGE);
        c.rounded_box(Rect{block.x, block.y, block.w, 11}, 6, SCOURER);
        for (Vec2 pore : {Vec2{-14, 6}, Vec2{3, 11}, Vec2{16, 4}, Vec2{-4, 2}})
            c.circle(sponge + pore, 2.4, SPONGE_DARK);
        for (double dx : {-24.0, -12.0, 0.0, 12.0, 24.0}) {
            Vec2 b = sponge + Vec2{dx, -27};
            c.circle(b, 5, Color::hex("d8eef2").with_alpha(0.7f));
            c.ring(b, 3.6, 5, Color::hex("8fc4cf"));
            c.circle(b + Vec2{-1.6, -1.6}, 1.3, Color(1, 1, 1, 0.95f));
        }
    }

    text_on_baseline(c, {510, 650}, strf("已洗好 %d / 3 只", plate), 28, theme::CREAM);
}
