/*
 * Plays a short full-screen scene: a rest or night, a bus ride, or a hand-over at the noodle shop
 * or at a customer's door. start() creates the texts and fixes the duration, advance() adds time
 * and refreshes the texts, and the end of the time or the skip button leads to finish(), which
 * emits completed once. The pictures keep no state of their own: they are worked out from
 * progress(), elapsed and the shown clock at each draw. draw() opens a tint for the fade that
 * draw_over() must close. With reduced motion a single still moment is shown.
 */
#include "ui/transition.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "core/strf.h"
#include "engine/texture.h"
#include "ui/hud.h"
#include "ui/theme.h"

using engine::Canvas;
using engine::TextureStyle;

namespace {

constexpr double PI = std::numbers::pi;
constexpr double DAY_MINUTES = 1440.0;

constexpr Rect STAGE{150, 140, 980, 414};
constexpr double STAGE_RADIUS = 40.0;
constexpr double FLOOR_TOP = 456.0;
// The stage ends at y = 554 and the floor starts at 456, so the figures stand 44 into a strip 98
// deep. Shadows, counter and bus are placed from this line too.
constexpr double FEET_Y = 500.0;  // where the figures stand
constexpr double FLOOR_LINE_STEP = 65.0;
constexpr double FLOOR_LINE_SLANT = 36.0;
constexpr Rect CLOCK_PILL{490, 90, 300, 42};
constexpr double DETAIL_CENTER_Y = 630.0;
constexpr double DETAIL_WIDTH = 800.0;
constexpr double DETAIL_PAD = 22.0;

// The sheets: props 2 x 2 (sleeper, bag, cook, customer), the walk 4 x 4.
constexpr int PROPS_SIDE = 2;
constexpr int SLEEPER_CELL = 0, BAG_CELL = 1, COOK_CELL = 2, CUSTOMER_CELL = 3;
constexpr int WALK_SIDE = 4;
// A walk cell's index is row * 4 + step, so walking left uses cells 4 to 7 and walking right 8 to
// 11.
constexpr int WALK_LEFT_ROW = 1, WALK_RIGHT_ROW = 2;
// Sizes on the canvas and where the feet sit in a cell (share of its height from the top).
constexpr double HERO_CELL = 256.0;
// Puts the soles, not the cell's lower edge, on the floor line. 256 * 108 / 128 = 216, so a hero
// standing at y = 500 has the top of the cell at 284 and some empty cell below the feet.
constexpr double HERO_FOOT = 108.0 / 128.0;
constexpr double PERSON_CELL = 250.0;
constexpr double PERSON_FOOT = 506.0 / 512.0;
constexpr double SLEEPER_WIDTH = 460.0;
constexpr double SLEEPER_FOOT = 500.0 / 512.0;
constexpr double SLEEPER_X = 684.0;
constexpr double BAG_CELL_SIZE = 92.0;  // the bag itself is about 67 high in its cell
constexpr double BAG_HANDLE = 27.0;     // from the bag's centre up to its handle
constexpr double BAG_BOTTOM = 40.0;     // from the bag's centre down to its base

// The hand-over.
constexpr double HERO_FROM = 390.0, HERO_TO = 605.0, HERO_BACK = 155.0;
constexpr double COUNTERPART_X = 825.0;
// With the feet at (825, 500) the hand is at (753, 417). The bag and the coins both start or end
// here, so a new customer or cook picture with another pose needs a new offset.
constexpr Vec2 COUNTERPART_HAND{-72.0, -83.0};  // from the counterpart's feet, facing left
constexpr double HERO_HAND_Y = -54.0;           // from the hero's feet
constexpr double COUNTER_TOP = 438.0;
constexpr double BAG_ARC = 25.0;
constexpr double COIN_ARC = 30.0;
// Both times are shares of the scene, not seconds. Coin i sets off at 0.68 + 0.06 * i and needs
// 0.2 for the flight, so several coins are in the air together.
constexpr double COIN_GAP = 0.06;
constexpr double COIN_FLIGHT = 0.2;
constexpr int COINS = 5;
constexpr double WALK_FPS = 10.0;
constexpr double BOB = 2.0;

const Color BACKDROP = Color::hex("0c1d16").with_alpha(0.91f);
const Color STAGE_EDGE = theme::CREAM.with_alpha(0.16f);
const Color CLOCK_PILL_FILL = theme::CREAM.with_alpha(0.1f);
const Color SHADOW = theme::NIGHT_GREEN;
const Color WOOD = theme::WOOD;
const Color WOOD_DARK = Color::hex("7a5037");
const Color INK = Color::hex("3b312b");
// Drawn in more than one picture.
const Color BARK = Color::hex("8a5a3c");  // trunks and the customer's door
const Color DEEP_LEAF = Color::hex("4f8a6c");
const Color COIN_EDGE = Color::hex("d3962c");
const Color TROUSERS = Color::hex("3f4756");
const Color SKIN = Color::hex("eab98f");
const Color PLASTER = Color::hex("efdcb8");  // the shop's wall and its bowls
const Color SIGN_RED = Color::hex("c94f3d");
const Color HILL = Color::hex("b4d6c6");
const Color LAMPLIGHT = Color::hex("fff1b8");
const Color LANTERN_RED = Color::hex("e2674e");
const Color BRASS = Color::hex("e9b44c");

// Goes from 0 to 1 as x goes from a to b, slow at both ends, and stays flat outside. A quarter of
// the way gives 0.0625 * 2.5 = 0.156, and halfway gives 0.5. The two early returns also keep a
// zero-width range from dividing by zero.
double ease(double a, double b, double x) {
    if (x <= a) return 0.0;
    if (x >= b) return 1.0;
    double u = (x - a) / (b - a);
    return u * u * (3.0 - 2.0 * u);
}

// The floor makes negative input wrap upwards: -0.25 gives 0.75. The trees of the bus ride depend
// on that, since their position runs below zero.
double wrap01(double v) {
    return v - std::floor(v);
}

Vec2 lerp(Vec2 a, Vec2 b, double t) {
    return a + (b - a) * t;
}

// Along a straight line from a to b, lifted by a parabola `height` high at the middle.
Vec2 arc_point(Vec2 a, Vec2 b, double t, double height) {
    // The canvas has y pointing down, so subtracting lifts the point. The factor 4 makes the lift
    // exactly the height at t = 0.5, and it is zero at both ends, so the path starts at a and ends
    // at b.
    return lerp(a, b, t) - Vec2{0.0, 4.0 * height * t * (1.0 - t)};
}

// Room things catch the night's blue.
Color room_light(double daylight) {
    return Color::hex("aab5d6").lerp(Color(1, 1, 1, 1), daylight);
}

// Both kinds share the bedroom, its art and its clock; they differ in the duration and in the
// turns of the wall clock.
bool is_rest(const std::string& kind) {
    return kind == "rest" || kind == "night";
}

// A soft round shadow: a few stacked ellipses, darkest at the middle.
void soft_shadow(Canvas& c, Vec2 center, double rx, double ry) {
    // The ellipses shrink to 1, 0.76 and 0.52 of the size, each at a tenth of full opacity. Where
    // all three overlap the cover is about 0.27, against 0.1 at the rim.
    for (int k = 0; k < 3; ++k) {
        double s = 1.0 - 0.24 * k;
        c.ellipse(center, Vec2{rx * s, ry * s}, SHADOW.with_alpha(0.1f));
    }
}

void star(Canvas& c, Vec2 at, double r, Color color) {
    const Vec2 vertical[4] = {at + Vec2{0, -r}, at + Vec2{r * 0.3, 0}, at + Vec2{0, r},
                              at + Vec2{-r * 0.3, 0}};
    const Vec2 horizontal[4] = {at + Vec2{-r, 0}, at + Vec2{0, -r * 0.3}, at + Vec2{r, 0},
                                at + Vec2{0, r * 0.3}};
    c.polygon(vertical, color);
    c.polygon(horizontal, color);
}

void tree(Canvas& c, double x, double base, bool tall) {
    double h = tall ? 1.15 : 0.95;
    soft_shadow(c, {x, base + 2}, 34 * h, 6);
    c.rounded_box(Rect{x - 7, base - 76 * h, 14, 76 * h}, 6, BARK);
    Color deep = DEEP_LEAF, leaf = theme::LEAF, light = Color::hex("7fb495");
    c.circle({x - 26 * h, base - 84 * h}, 30 * h, deep);
    c.circle({x + 26 * h, base - 88 * h}, 30 * h, deep);
    c.circle({x, base - 110 * h}, 42 * h, leaf);
    c.circle({x - 12 * h, base - 124 * h}, 16 * h, light);
}

void coin(Canvas& c, Vec2 at, float alpha) {
    c.circle(at + Vec2{0, 2}, 13, Color::hex("a8731f").with_alpha(alpha * 0.5f));
    c.circle(at, 13, theme::GOLD.with_alpha(alpha));
    c.ring(at, 8, 9.6, COIN_EDGE.with_alpha(alpha));
    c.rect(Rect{at.x - 3, at.y - 3, 6, 6}, COIN_EDGE.with_alpha(alpha));
    c.circle(at + Vec2{-5, -6}, 2.6, theme::SUNLIGHT.with_alpha(alpha));
}

// Simple figures for a missing sheet, so the scene still reads without its art.
void stand_in_person(Canvas& c, Vec2 feet, double height, Color coat, double facing) {
    // The measures below are for a figure about 190 high, so s scales them all. Facing is 1 or -1
    // and only moves the eye to that side.
    double s = height / 190.0;
    c.rounded_box(Rect{feet.x - 16 * s, feet.y - 50 * s, 12 * s, 50 * s}, 5 * s, TROUSERS);
    c.rounded_box(Rect{feet.x + 4 * s, feet.y - 50 * s, 12 * s, 50 * s}, 5 * s, TROUSERS);
    c.rounded_box(Rect{feet.x - 30 * s, feet.y - 130 * s, 60 * s, 86 * s}, 20 * s, coat);
    c.circle({feet.x, feet.y - 158 * s}, 30 * s, SKIN);
    c.circle({feet.x + 12 * s * facing, feet.y - 160 * s}, 3.5 * s, INK);
}

}  // namespace

// The texts and the skip button are null until start() creates them. The art fields are filled by
// load_art() on the first draw, which has to run before cell() is asked for anything.
struct CityTransition::Impl {
    bool started = false;
    engine::Label* caption = nullptr;
    engine::Label* clock = nullptr;
    engine::Paragraph* detail = nullptr;
    engine::Button* skip = nullptr;
    float scene_alpha = 1.0f;
    float detail_alpha = 1.0f;

    // The cells of the art drawn, each cut from its sheet when first drawn and held while
    // the scene lasts; a sheet that cannot be read is asked for once.
    engine::TextureCache* art_from = nullptr;
    std::string props_path, walk_path;
    std::map<std::pair<bool, int>, std::shared_ptr<const engine::Texture>> cells;
    // While the scene fades in, a cell still being cut is left out rather than waited for:
    // the first frame does not wait on a sheet's decoding, and at that opacity nothing shows.
    bool wait_for_art = true;
    const std::shared_ptr<const engine::Texture>& cell(bool walking, int index) {
        auto it = cells.find({walking, index});
        if (it == cells.end()) {
            const int side = walking ? WALK_SIDE : PROPS_SIDE;
            auto tex =
                art_from->cell(walking ? walk_path : props_path, side, side, index, wait_for_art);
            // The function returns a reference, so "not ready" needs an empty pointer that lives
            // on. It is not put into the map: a cell stored as empty now would stay empty, while
            // this way the next frame asks again.
            static const std::shared_ptr<const engine::Texture> not_yet;
            if (!tex && !wait_for_art) return not_yet;
            // When waiting is allowed, an empty result is stored as well. The drawing code then
            // uses its simple shapes for the rest of the scene without asking for the sheet again.
            it = cells.emplace(std::pair{walking, index}, std::move(tex)).first;
        }
        return it->second;
    }
    const std::shared_ptr<const engine::Texture>& props(int index) { return cell(false, index); }
    const std::shared_ptr<const engine::Texture>& walk(int index) { return cell(true, index); }
};

CityTransition::CityTransition(std::string resource_dir)
    : Control(Rect{0, 0, engine::CANVAS_WIDTH, engine::CANVAS_HEIGHT}),
      resource_dir_(std::move(resource_dir)),
      impl_(std::make_unique<Impl>()) {
    set_mouse_filter(engine::MouseFilter::Stop);
    set_fills_screen(true);
}

CityTransition::~CityTransition() = default;

// Set kind and reduced_motion before calling this, because the duration is fixed here. A second
// call does nothing, so the texts and the button are not created twice.
void CityTransition::start() {
    if (impl_->started) return;
    impl_->started = true;
    set_rect(Rect{0, 0, engine::CANVAS_WIDTH, engine::CANVAS_HEIGHT});
    set_mouse_filter(engine::MouseFilter::Stop);
    if (reduced_motion)
        duration = 0.35;
    else
        duration = kind == "night" ? 2.4 : kind == "rest" ? 2.1 : 1.65;

    Impl& m = *impl_;
    // Centred between the skip button and its mirror image on the left.
    constexpr double CAPTION_SIDE = 24 + 124 + 8;
    m.caption = add<engine::Label>(caption, Rect{CAPTION_SIDE, 18, 1280 - 2 * CAPTION_SIDE, 64},
                                   32.0, theme::CREAM);
    m.caption->align = engine::Align::Center;
    m.caption->valign = engine::VAlign::Middle;
    m.clock = add<engine::Label>("", CLOCK_PILL, 26.0, theme::CREAM);
    m.clock->align = engine::Align::Center;
    m.clock->valign = engine::VAlign::Middle;
    m.detail = add<engine::Paragraph>(detail, Rect{0, 0, DETAIL_WIDTH - 2 * DETAIL_PAD, 10}, 21.0,
                                      theme::CREAM);
    m.detail->align = engine::Align::Center;
    m.detail->valign = engine::VAlign::Middle;
    m.skip = CityHUD::button(
        "跳过", Rect{1280 - 24 - 124, 18, 124, 58}, [this] { finish(); }, this);
    // Fills in the clock line and the fade for time zero, so a frame drawn before the first
    // advance() already has them.
    update_presentation();
}

void CityTransition::advance(double delta) {
    if (finished || !impl_->started) return;
    // A negative, infinite or NaN step is dropped, as it would spoil elapsed for good. The texts
    // are still refreshed, and before finish(), because its handler may destroy this object.
    if (std::isfinite(delta) && delta > 0.0) elapsed += delta;
    update_presentation();
    if (elapsed >= duration) finish();
}

void CityTransition::finish() {
    if (finished) return;
    // Set before the signal goes out, so a handler that calls back into finish() or advance()
    // returns at once. The skip button and the timer both come through here, and completed still
    // fires once.
    finished = true;
    completed.emit();  // the handler may remove this scene: nothing may follow
}

double CityTransition::progress() const {
    // The still moment for reduced motion. At 0.75 the walk in and the handing over are complete,
    // and the clock stands at its end time. For a pickup the hero has just turned to leave.
    if (reduced_motion) return 0.75;
    return duration > 0 ? std::clamp(elapsed / duration, 0.0, 1.0) : 1.0;
}

double CityTransition::daylight() const {
    double minute = std::fmod(double(shown_clock()), DAY_MINUTES);
    if (minute < 0) minute += DAY_MINUTES;
    // Dark until 05:00, full light from 07:00 to 17:00, and dark again from 21:00; minute 360,
    // 06:00, gives 0.5. The product works because the evening factor is still 1 while the morning
    // rises. It reads the shown clock, so the light moves with the time on screen.
    return ease(300, 420, minute) * (1.0 - ease(1020, 1260, minute));
}

bool CityTransition::shows_clock() const {
    return is_rest(kind) || kind == "bus";
}

int64_t CityTransition::shown_clock() const {
    double start = double(from_day) * DAY_MINUTES + from_minute;
    double end = double(to_day) * DAY_MINUTES + to_minute;
    // Counts minutes across days, so a night past midnight needs no special case. From day 3,
    // 23:00 (5700) to day 4, 07:00 (6180), progress 0.43 is halfway and shows 5940, which is 03:00
    // on day 4. The clock arrives at 0.86 and then stands still, leaving time to read it.
    double shown = reduced_motion ? end : start + (end - start) * ease(0.0, 0.86, progress());
    // Converting a NaN or an infinity to an integer is undefined in C++, so such a value becomes
    // 0.
    if (!std::isfinite(shown)) return 0;
    return int64_t(std::floor(shown));
}

std::string CityTransition::clock_line() const {
    if (!shows_clock()) return {};
    int64_t clock = shown_clock();
    int64_t day = clock / 1440, minute = clock % 1440;
    // Integer division rounds toward zero, so a clock below zero leaves a negative minute.
    // Borrowing a day repairs it: -30 becomes minute 1410 of day -1, that is 23:30.
    if (minute < 0) minute += 1440, day -= 1;
    return strf("第 %lld 天  %02lld:%02lld", static_cast<long long>(day),
                static_cast<long long>(minute / 60), static_cast<long long>(minute % 60));
}

void CityTransition::update_presentation() {
    Impl& m = *impl_;
    double t = progress();
    if (reduced_motion) {
        m.scene_alpha = 1.0f;
        m.detail_alpha = 1.0f;
    } else {
        // These fades are in seconds, so they last equally long in a short and a long scene; the
        // smaller of the two wins. The detail text follows progress instead and appears between
        // 0.36 and 0.65 of the scene.
        double in = std::clamp(elapsed / 0.12, 0.0, 1.0);
        double out = std::clamp((duration - elapsed) / 0.14, 0.0, 1.0);
        m.scene_alpha = float(std::min(in, out));
        m.detail_alpha = float(ease(0.36, 0.65, t));
    }
    if (m.clock) {
        m.clock->text = clock_line();
        m.clock->set_visible(shows_clock());
    }
    if (m.caption) m.caption->text = caption;
    if (m.detail) {
        m.detail->text = detail;
        m.detail->color = theme::CREAM.with_alpha(m.detail_alpha);
        m.detail->set_visible(!detail.empty());
    }
}

void CityTransition::load_art(engine::TextureCache& cache) {
    Impl& m = *impl_;
    // A missing file is asked for once per cache, not on every frame.
    if (m.art_from == &cache) return;
    m.art_from = &cache;
    auto path = [&](const char* relative) {
        return resource_dir_.empty() ? std::string(relative) : resource_dir_ + "/" + relative;
    };
    m.props_path = path(PROPS_SHEET);
    m.walk_path = path(WALK_SHEET);
    // The held cells came from the previous cache, so they are dropped and cut again from the new
    // one.
    m.cells.clear();
    // What this kind of scene draws, cut from each sheet in one reading of it, rather than
    // a reading for each cell as it first shows.
    std::vector<int> props, walk;
    // Keep this list in step with the cells the draw functions ask for. One left out is still
    // found by cell(), but costs another reading of the sheet. The bus ride is drawn from shapes
    // alone and needs none.
    if (is_rest(kind)) {
        props = {SLEEPER_CELL};
    } else if (kind != "bus") {
        props = {BAG_CELL, kind == "pickup" ? COOK_CELL : CUSTOMER_CELL};
        for (int row : {WALK_LEFT_ROW, WALK_RIGHT_ROW})
            for (int i = 0; i < WALK_SIDE; ++i) walk.push_back(row * WALK_SIDE + i);
    }
    if (!props.empty()) cache.prefetch_cells(m.props_path, PROPS_SIDE, PROPS_SIDE, props);
    if (!walk.empty()) cache.prefetch_cells(m.walk_path, WALK_SIDE, WALK_SIDE, walk);
}

void CityTransition::draw(Canvas& c) {
    // Comes first because it sets the cache and the sheet paths that every later request for a
    // cell uses.
    load_art(c.textures());
    // Headless a cell is only its size: nothing to wait for.
    impl_->wait_for_art = impl_->scene_alpha >= 0.5f || c.textures().headless();
    c.push_tint(Color(1, 1, 1, impl_->scene_alpha));  // popped in draw_over, after the texts
    double t = progress();
    draw_frame(c);
    if (is_rest(kind))
        draw_rest(c, t);
    else if (kind == "bus")
        draw_bus(c, t);
    else
        draw_handover(c, t);
}

void CityTransition::draw_over(Canvas& c) {
    c.pop_tint();
}

bool CityTransition::on_pointer(const engine::PointerEvent& local) {
    (void)local;
    return true;  // nothing under the scene may be pressed
}

void CityTransition::draw_frame(Canvas& c) {
    c.rect(c.screen_local(), BACKDROP);  // over the sides of a wide screen too

    Color wall, floor, lines;
    if (is_rest(kind)) {
        wall = Color::hex("33435a"), floor = Color::hex("8a6446"), lines = Color::hex("75533a");
    } else if (kind == "bus") {
        wall = Color::hex("cfe8e2"), floor = Color::hex("5b646b"), lines = Color::hex("646d74");
    } else if (kind == "pickup") {
        wall = PLASTER, floor = Color::hex("c7b493"), lines = Color::hex("b29f7f");
    } else {
        wall = Color::hex("dde6d4"), floor = Color::hex("b9b1a0"), lines = Color::hex("a59d8c");
    }
    // The wall fades to a morning colour of its own, while floor and lines are multiplied by the
    // room's light. At full daylight that light is white and leaves them as they are.
    if (is_rest(kind)) {
        // The room brightens with the morning.
        double d = daylight();
        wall = wall.lerp(Color::hex("e6d6b6"), d);
        Color light = room_light(d);
        floor = floor * light, lines = lines * light;
    }
    c.rounded_box(STAGE.grown(4), STAGE_RADIUS + 4, STAGE_EDGE);
    c.rounded_box(STAGE, STAGE_RADIUS, wall);
    // The floor strip: its bottom corners follow the stage's.
    double r = STAGE_RADIUS;
    // The plain strip runs down to y = 514 and covers the upper corners of the rounded box, which
    // starts at 474. What remains visible of the box's rounding is the two lower corners, matching
    // the stage.
    c.rect(Rect{STAGE.x, FLOOR_TOP, STAGE.w, STAGE.bottom() - r - FLOOR_TOP}, floor);
    c.rounded_box(Rect{STAGE.x, STAGE.bottom() - 2 * r, STAGE.w, 2 * r}, r, floor);
    c.rect(Rect{STAGE.x, FLOOR_TOP, STAGE.w, 5}, lines);
    // The boards slant to the left, so the first line starts a slant further in: its top is at x =
    // 226 and its foot at 190, clear of the rounded corner.
    for (double x = STAGE.x + r + FLOOR_LINE_SLANT; x <= STAGE.right() - r; x += FLOOR_LINE_STEP)
        c.line({x, FLOOR_TOP + 5}, {x - FLOOR_LINE_SLANT, STAGE.bottom() - 2}, 3, lines);

    // The caption box, fitted to its text.
    double w = std::clamp(c.measure_text(caption, 32.0).x + 96.0, 320.0, 1000.0);
    // The text gets 48 of room on either side, within a width of 320 to 1000. A caption measured
    // at 500 gives a box of 596, from x = 342 to 938.
    c.rounded_box(Rect{640 - w / 2, 18, w, 64}, 20, theme::PANEL);
    if (shows_clock()) c.rounded_box(CLOCK_PILL, CLOCK_PILL.h / 2, CLOCK_PILL_FILL);

    if (!detail.empty() && impl_->detail) {
        double inner = DETAIL_WIDTH - 2 * DETAIL_PAD;
        // The height has to be measured on the canvas, so the paragraph is placed here and not in
        // start(). The box grows evenly around y = 630: a text 60 high gives a box from 578 to
        // 682.
        double h = std::clamp(c.measure_text(detail, 21.0, inner).y, 30.0, 120.0);
        Rect box{640 - DETAIL_WIDTH / 2, DETAIL_CENTER_Y - h / 2 - DETAIL_PAD, DETAIL_WIDTH,
                 h + 2 * DETAIL_PAD};
        c.rounded_box(box, 18, theme::PANEL.with_alpha(theme::PANEL.a * impl_->detail_alpha));
        impl_->detail->set_rect(Rect{box.x + DETAIL_PAD, box.y + DETAIL_PAD, inner, h});
    }
}

void CityTransition::draw_rest(Canvas& c, double t) {
    Impl& m = *impl_;
    double d = daylight();
    Color light = room_light(d);

    // The window.
    const Rect frame{204, 186, 224, 204};
    const Rect sky_rect{216, 198, 200, 180};
    Color sky = Color::hex("1f2d55").lerp(Color::hex("f6c779"), d);
    c.rounded_box(frame, 12, WOOD * light);
    c.rect(sky_rect, sky);
    c.push_clip(sky_rect);
    // One disc serves as sun and moon, rising from y = 348 in the dark to 244 in full daylight.
    Vec2 sun{266, 348 - 104 * d};
    Color disc = Color::hex("f4eed2").lerp(Color::hex("fff8e1"), d);
    if (d > 0.0) c.circle(sun, 24 + 14 * d, theme::SUNLIGHT.with_alpha(float(0.35 * d)));
    c.circle(sun, 24, disc);
    // The second circle bites into the disc and must have the sky's exact colour, or its own
    // outline would show.
    if (d < 0.5) c.circle(sun + Vec2{11, -7}, 21, sky);  // what is left is a crescent
    if (d < 0.6) {
        Color s = Color::hex("fff7d6").with_alpha(float(1.0 - d / 0.6));
        star(c, {354, 224}, 8, s);
        star(c, {396, 258}, 6, s);
        star(c, {378, 340}, 7, s);
    }
    c.pop_clip();
    c.rect(Rect{sky_rect.center().x - 4, sky_rect.y, 8, sky_rect.h}, WOOD * light);
    c.rect(Rect{sky_rect.x, sky_rect.center().y - 4, sky_rect.w, 8}, WOOD * light);
    c.rounded_box(Rect{frame.x - 12, frame.bottom() - 4, frame.w + 24, 16}, 6, WOOD_DARK * light);
    // Curtains drawn aside.
    Color curtain = theme::LEAF * light;
    c.rounded_box(Rect{frame.x - 22, frame.y - 10, 34, frame.h + 10}, 14, curtain);
    c.rounded_box(Rect{frame.right() - 12, frame.y - 10, 34, frame.h + 10}, 14, curtain);
    c.rounded_box(Rect{frame.x - 30, frame.y - 18, frame.w + 60, 12}, 6, WOOD_DARK * light);

    // The sleeper, breathing twice in the scene.
    double breath = reduced_motion ? 0.0 : std::sin(2.0 * PI * 2.0 * t);
    // Sets the cell's lower edge about 11 below the floor line, so that the bed's feet, at 500 /
    // 512 of the cell, stand on it.
    double bed_bottom = FEET_Y + SLEEPER_WIDTH * (1.0 - SLEEPER_FOOT);
    soft_shadow(c, {SLEEPER_X, FEET_Y + 4}, 220, 14);
    if (const auto& sleeper = m.props(SLEEPER_CELL)) {
        TextureStyle style;
        style.tint = light;
        // Breathing changes the height by 1.2 percent, about 5.5 either way. The lower edge is
        // fixed, so the sleeper swells upwards and the bed does not slide.
        double h = SLEEPER_WIDTH * (1.0 + 0.012 * breath);
        c.texture(*sleeper, {},
                  Rect{SLEEPER_X - SLEEPER_WIDTH / 2, bed_bottom - h, SLEEPER_WIDTH, h}, style);
    } else {
        c.rounded_box(Rect{SLEEPER_X - 200, FEET_Y - 80, 400, 60}, 14, WOOD * light);
        c.rounded_box(Rect{SLEEPER_X - 120, FEET_Y - 120 - 3 * breath, 300, 60}, 28,
                      theme::LEAF * light);
        c.circle({SLEEPER_X - 150, FEET_Y - 110}, 28, SKIN * light);
    }

    // Rings of sleep rising over the head, each at its own phase.
    if (t < 0.75) {
        const Vec2 head{SLEEPER_X - 70, FEET_Y - 222};
        const Color ring = theme::CREAM.lerp(Color::hex("6f89a3"), d);  // seen on a pale wall too
        for (int i = 0; i < 3; ++i) {
            // Each ring runs from 0 to 1 and starts over, offset by 0.32 from the one before. The
            // opacity below is zero at both ends, so the jump back to the head is not seen.
            double p = wrap01(t * 1.4 + 0.32 * i);
            Vec2 at = head + Vec2{34 * p, -96 * p};
            double radius = 5 + 10 * p;
            float alpha = float(std::min(1.0, p * 6.0) * (1.0 - p) * 0.9);
            c.ring(at, radius - 2.6, radius, ring.with_alpha(alpha));
        }
    }

    // The wall clock: the long hand turns twice in a rest, three times in a night.
    const Vec2 o = WALL_CLOCK_CENTER;
    const double radius = 60;
    c.circle(o + Vec2{0, 5}, radius + 6, SHADOW.with_alpha(0.18f));
    c.circle(o, radius + 6, WOOD_DARK * light);
    c.circle(o, radius, theme::IVORY * light);
    for (int i = 0; i < 12; ++i) {
        Vec2 dir = Vec2::from_angle(i * PI / 6.0);
        bool quarter = i % 3 == 0;
        c.line(o + dir * (radius - (quarter ? 14 : 9)), o + dir * (radius - 4), quarter ? 4 : 2.5,
               INK * light);
    }
    double turns = kind == "night" ? 3.0 : 2.0;
    double long_angle = turns * 2.0 * PI * t;
    // The hands show time passing, not the time in the clock line: they follow t alone. The short
    // one goes at a sixth of the long one's speed, so the three turns of a night move it half a
    // turn.
    double short_angle = long_angle / 6.0;
    // Angle zero points up and growing angles go clockwise, which on a canvas with y down takes
    // sine for x and minus cosine for y.
    auto hand = [&](double angle) { return Vec2{std::sin(angle), -std::cos(angle)}; };
    c.line(o, o + hand(short_angle) * 30, 7, INK * light);
    c.line(o, o + hand(long_angle) * 46, 4.5, INK * light);
    c.circle(o, 6, SIGN_RED * light);
}

void CityTransition::draw_bus(Canvas& c, double t) {
    // Hills and trees behind the road, kept to the stage above the floor.
    c.push_clip(Rect{STAGE.x, STAGE.y, STAGE.w, FLOOR_TOP - STAGE.y});
    c.ellipse({330, 470}, {300, 120}, HILL);
    c.ellipse({800, 480}, {340, 100}, Color::hex("a6cdbb"));
    c.ellipse({1120, 470}, {220, 130}, HILL);
    for (Vec2 cloud : {Vec2{300, 200}, Vec2{760, 176}, Vec2{1010, 230}}) {
        const Color white = Color::hex("f7fbf8");
        c.ellipse(cloud, {52, 18}, white);
        c.circle(cloud + Vec2{-14, -12}, 20, white);
        c.circle(cloud + Vec2{14, -16}, 24, white);
    }
    c.rect(Rect{STAGE.x, FLOOR_TOP - 18, STAGE.w, 18}, Color::hex("cdbf9f"));
    // Six trees slide by and come round again.
    const double span = STAGE.w + 200.0, travel = 640.0;
    for (int i = 0; i < 6; ++i) {
        // The trees wrap over the stage plus 100 on each side, so one jumps back while it is
        // outside the clip. The first starts at x = 110; at t = 0.5 its offset is 60 - 320 = -260,
        // which wraps to 920 and puts it at 970.
        double x = STAGE.x - 100.0 + wrap01((i * span / 6.0 + 60.0 - t * travel) / span) * span;
        tree(c, x, FLOOR_TOP - 8, i % 2 == 0);
    }
    c.pop_clip();

    // The bus, left to right, its front to the right.
    double e = ease(0.0, 1.0, t);
    // The bus's centre goes from 360 to 920. With half its length of 180 added, the body stays
    // between 180 and 1100, inside the stage.
    double x = 360.0 + (920.0 - 360.0) * e;
    const double len = 360, high = 132, bottom = FEET_Y - 2;
    const Rect body{x - len / 2, bottom - high, len, high};
    const Color paint = Color::hex("3c8c74"), deep = Color::hex("2f6f5c");
    soft_shadow(c, {x, FEET_Y + 8}, 196, 15);
    c.rounded_box(body, 26, paint);
    c.rounded_box(Rect{body.x + 10, body.y, body.w - 20, 18}, 9, deep);
    c.rounded_box(Rect{body.right() - 96, body.y + 4, 70, 12}, 5, theme::CREAM);
    c.rect(Rect{body.x, body.bottom() - 50, body.w, 14}, theme::CREAM);
    // Four windows 64 apart end 266 from the rear, just before the door at 280. A longer row would
    // run into the door.
    for (int k = 0; k < 4; ++k) {
        Rect w{body.x + 22 + k * 64, body.y + 30, 52, 44};
        c.rounded_box(w, 9, deep);
        c.rounded_box(w.grown(-3), 7, theme::GLINT);
        c.rect(Rect{w.x + 8, w.y + 6, 9, w.h - 12}, Color::hex("ffffff").with_alpha(0.45f));
    }
    // The door by the driver.
    Rect door{body.right() - 80, body.y + 28, 44, body.h - 40};
    c.rounded_box(door, 8, deep);
    c.rounded_box(Rect{door.x + 5, door.y + 5, door.w - 10, 46}, 6, Color::hex("b9dfe2"));
    c.line({door.center().x, door.y + 4}, {door.center().x, door.bottom() - 4}, 2, paint);
    c.rounded_box(Rect{body.right() - 10, body.y + 36, 14, 30}, 5, deep);  // mirror
    c.rounded_box(Rect{body.right() - 16, body.bottom() - 34, 14, 14}, 5, LAMPLIGHT);
    c.rounded_box(Rect{body.x + 2, body.bottom() - 32, 9, 12}, 4, LANTERN_RED);
    c.rounded_box(Rect{body.x - 4, body.bottom() - 14, body.w + 8, 12}, 6, Color::hex("2a3a36"));
    // Dividing by 24, close to the tyre's radius of 25, makes the spokes turn about as fast as the
    // bus rolls: the 560 of travel give some 3.7 turns.
    double roll = (x - 360.0) / 24.0;  // the wheels turn with the distance
    for (double wx : {x - 108.0, x + 96.0}) {
        Vec2 hub{wx, bottom};
        c.circle(hub, 32, deep);
        c.circle(hub, 25, Color::hex("2d2d30"));
        c.circle(hub, 11, Color::hex("c9c9c4"));
        for (int s = 0; s < 3; ++s) {
            Vec2 dir = Vec2::from_angle(roll + s * 2.0 * PI / 3.0);
            c.line(hub + dir * 12, hub + dir * 21, 3, Color::hex("55555a"));
        }
    }
}

void CityTransition::draw_handover(Canvas& c, double t) {
    Impl& m = *impl_;
    const bool pickup = kind == "pickup";
    // The timetable of the scene: walk in until 0.3, hand over from 0.33 to 0.68, and for a pickup
    // leave from 0.73. The short gaps are pauses in which the hero stands still.
    const double approach = ease(0.0, 0.3, t);
    const double handing = ease(0.33, 0.68, t);
    const double leaving = pickup ? ease(0.73, 1.0, t) : 0.0;
    const bool going = pickup && t > 0.73;

    // The place behind.
    if (pickup) {
        c.rect(Rect{STAGE.x, FLOOR_TOP - 86, STAGE.w, 86}, Color::hex("d9b98c"));
        c.rect(Rect{STAGE.x, FLOOR_TOP - 92, STAGE.w, 8}, Color::hex("c49f72"));
        Rect sign{214, 184, 180, 64};
        c.line({sign.x + 30, STAGE.y}, {sign.x + 30, sign.y}, 3, WOOD_DARK);
        c.line({sign.right() - 30, STAGE.y}, {sign.right() - 30, sign.y}, 3, WOOD_DARK);
        c.rounded_box(sign, 14, SIGN_RED);
        c.rounded_box(sign.grown(-6), 10, Color(0, 0, 0, 0), theme::CREAM, 2);
        c.text(sign.center(), "面馆",
               engine::TextStyle{34, theme::CREAM, engine::Align::Center, 0.0,
                                 engine::VAlign::Middle});
        for (double lx : {520.0, 1064.0}) {
            c.line({lx, STAGE.y}, {lx, 196}, 2, WOOD_DARK);
            c.ellipse({lx, 226}, {24, 30}, LANTERN_RED);
            c.rect(Rect{lx - 14, 194, 28, 6}, BRASS);
            c.rect(Rect{lx - 14, 252, 28, 6}, BRASS);
            c.line({lx, 258}, {lx, 276}, 3, BRASS);
        }
        // A shelf of clean bowls beside the cook.
        c.rounded_box(Rect{960, 322, 140, 10}, 4, WOOD);
        for (int k = 0; k < 3; ++k) {
            Vec2 b{988.0 + k * 42.0, 306};
            c.ellipse(b + Vec2{0, 2}, {17, 14}, Color::hex("e9e1d0"));
            c.rect(Rect{b.x - 19, b.y - 16, 38, 16}, PLASTER);
            c.ellipse(b, {18, 4}, theme::IVORY);
            c.line(b + Vec2{-13, 8}, b + Vec2{13, 8}, 2, theme::BOWL_BLUE);
        }
    } else {
        // A landing: the customer's door, a lamp and a plant.
        Rect door{884, 226, 126, FLOOR_TOP - 226};
        c.rect(door.grown(8), Color::hex("b9a88a"));
        c.rect(door, BARK);
        c.rounded_box(Rect{door.x + 14, door.y + 16, door.w - 28, 82}, 6, WOOD);
        c.rounded_box(Rect{door.x + 14, door.y + 112, door.w - 28, 96}, 6, WOOD);
        c.circle({door.x + 18, door.y + 120}, 6, BRASS);
        c.rounded_box(Rect{door.center().x - 24, door.y - 40, 48, 24}, 6, Color::hex("3c6e5a"));
        c.text({door.center().x, door.y - 28}, "302",
               engine::TextStyle{18, theme::CREAM, engine::Align::Center, 0.0,
                                 engine::VAlign::Middle});
        c.ellipse({door.center().x, FLOOR_TOP + 22}, {70, 10}, Color::hex("8f6a52"));
        c.rounded_box(Rect{1062, 210, 22, 44}, 10, LAMPLIGHT);
        c.circle({1073, 232}, 34, LAMPLIGHT.with_alpha(0.25f));
        Vec2 pot{232, FEET_Y - 10};
        soft_shadow(c, pot + Vec2{0, 12}, 44, 8);
        c.circle(pot + Vec2{-20, -88}, 26, DEEP_LEAF);
        c.circle(pot + Vec2{20, -92}, 26, DEEP_LEAF);
        c.circle(pot + Vec2{0, -116}, 30, theme::LEAF);
        const Vec2 pot_shape[4] = {pot + Vec2{-34, -66}, pot + Vec2{34, -66}, pot + Vec2{24, 10},
                                   pot + Vec2{-24, 10}};
        c.polygon(pot_shape, Color::hex("c9734f"));
        c.rect(Rect{pot.x - 38, pot.y - 72, 76, 12}, Color::hex("b5613f"));
    }

    // Where everybody is.
    const double hero_x = HERO_FROM + (HERO_TO - HERO_FROM) * approach - HERO_BACK * leaving;
    // The hero walks from x = 390 to 605 and, after a pickup, back to 450. He turns the moment he
    // sets off, and the walk row and the hand's side follow from this sign.
    const double facing = going ? -1.0 : 1.0;
    const bool moving = t < 0.3 || going;
    int frame = 0;
    // Uses seconds rather than progress, so the steps keep ten frames a second whatever the
    // duration; 0.25 s gives frame 2. Standing still uses frame 0.
    if (moving && !reduced_motion) frame = int(std::floor(elapsed * WALK_FPS)) % WALK_SIDE;
    // The customer sways by 2 while waiting; the cook does not, as he stands behind the counter.
    // The hand is measured from the swaying feet, so a bag already handed over moves along.
    const double bob = pickup || reduced_motion ? 0.0 : BOB * std::sin(elapsed * 2.0 * PI * 1.4);
    const Vec2 other_feet{COUNTERPART_X, FEET_Y + bob};
    const Vec2 other_hand = other_feet + COUNTERPART_HAND;
    const Vec2 hero_hand{hero_x + 10.0 * facing, FEET_Y + HERO_HAND_Y};

    // The counterpart, facing the hero.
    soft_shadow(c, {COUNTERPART_X, FEET_Y + 4}, 54, 11);
    int cell = pickup ? COOK_CELL : CUSTOMER_CELL;
    if (const auto& counterpart = m.props(cell)) {
        TextureStyle style;
        style.flip_h = pickup;  // the cook is drawn facing right
        c.texture(*counterpart, {},
                  Rect{other_feet.x - PERSON_CELL / 2, other_feet.y - PERSON_CELL * PERSON_FOOT,
                       PERSON_CELL, PERSON_CELL},
                  style);
    } else {
        stand_in_person(c, other_feet, 190, pickup ? Color::hex("f2efe6") : theme::LEAF, -1.0);
    }
    if (pickup) {
        // The order of drawing matters: after the cook, so that the counter hides his legs, and
        // before the hero and the bag, which belong in front of it.
        const Rect counter{700, COUNTER_TOP, 250, FEET_Y + 16 - COUNTER_TOP};
        soft_shadow(c, {counter.center().x, counter.bottom()}, 140, 10);
        c.rounded_box(Rect{counter.x, counter.y + 8, counter.w, counter.h - 8}, 8, WOOD);
        for (int k = 1; k < 4; ++k)
            c.line({counter.x + k * counter.w / 4, counter.y + 22},
                   {counter.x + k * counter.w / 4, counter.bottom() - 8}, 3, WOOD_DARK);
        c.rounded_box(Rect{counter.x - 10, counter.y, counter.w + 20, 16}, 7, WOOD_DARK);
    }

    // The hero, from the walking sheet.
    soft_shadow(c, {hero_x, FEET_Y + 4}, 46, 10);
    const int row = facing > 0 ? WALK_RIGHT_ROW : WALK_LEFT_ROW;
    if (const auto& hero = m.walk(row * WALK_SIDE + frame)) {
        c.texture(
            *hero, {},
            Rect{hero_x - HERO_CELL / 2, FEET_Y - HERO_CELL * HERO_FOOT, HERO_CELL, HERO_CELL});
    } else {
        stand_in_person(c, {hero_x, FEET_Y}, 190, Color::hex("c48a4e"), facing);
    }

    // The food bag along its arc, held by its handle.
    const Vec2 held_by_hero = hero_hand + Vec2{6.0 * facing, BAG_HANDLE};
    const Vec2 held_by_other = other_hand + Vec2{0, BAG_HANDLE};
    const Vec2 on_counter{758, COUNTER_TOP - BAG_BOTTOM};
    // The ends of the arc are worked out anew at each draw. Before the hand-over a delivery's bag
    // sits at the hero's moving hand, and after it a pickup's bag does, so the bag is carried
    // along without extra code.
    Vec2 from = pickup ? on_counter : held_by_hero;
    Vec2 to = pickup ? held_by_hero : held_by_other;
    Vec2 bag = arc_point(from, to, handing, BAG_ARC);
    if (const auto& held = m.props(BAG_CELL)) {
        // The scale divides by the picture's height, so a cell without height is not drawn.
        if (held->height() > 0) c.texture(*held, {}, bag, BAG_CELL_SIZE / held->height());
    } else {
        c.rounded_box(Rect{bag.x - 22, bag.y - 18, 44, 54}, 6, Color::hex("d9a86a"));
    }

    // The pay, coin after coin, from the customer up to the hero.
    if (kind == "delivery") {
        Vec2 pocket{hero_x + 36, FEET_Y - 128};
        for (int i = 0; i < COINS; ++i) {
            // The coin's own time from 0 to 1; outside that range it is not drawn. Coin 2 leaves
            // at 0.80, so at t = 0.85 it is a quarter of the way along, and it fades as it nears
            // the hero.
            double p = (t - 0.68 - COIN_GAP * i) / COIN_FLIGHT;
            if (p <= 0.0 || p >= 1.0) continue;
            coin(c, arc_point(other_hand, pocket, p, COIN_ARC), float(1.0 - p));
        }
    }
}
