/*
 * Keeps the people of the street or the kitchen and paints them. start() builds the walkers and
 * the passenger; after that no walker stores its own position. One clock, advanced by process(),
 * gives each walker a phase, and from it follow the foot point, the direction and the picture.
 * update_life() sets the hour, the reduced-motion switch and the passenger, which the next
 * process() and draw() calls read. draw() gathers the visible figures, orders them by depth and
 * paints each from a sheet cell, or as a simple drawn person when the cell is missing.
 */
#include "world/street_life.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/canvas.h"
#include "engine/texture.h"

namespace {

// Colours of the drawn stand-in people, used while an art sheet is missing.
constexpr Color SHADOW{0.0f, 0.0f, 0.0f, 0.22f};
constexpr Color SKIN{0.91f, 0.77f, 0.62f, 1.0f};
constexpr Color HAIR{0.22f, 0.18f, 0.16f, 1.0f};
constexpr Color TROUSERS{0.24f, 0.29f, 0.36f, 1.0f};
constexpr Color APRON{0.96f, 0.94f, 0.88f, 1.0f};
constexpr Color EYE{0.15f, 0.12f, 0.10f, 1.0f};

// How far each foot swings forward in the four frames of a walking row.
constexpr double STRIDE[4] = {0.0, 8.0, 0.0, -8.0};

}  // namespace

CityStreetLife::CityStreetLife() : CityStreetLife(false) {}

CityStreetLife::CityStreetLife(bool in_kitchen, std::string art_dir)
    : inside(in_kitchen), resource_dir(std::move(art_dir)) {
    start();
}

// Rebuilds from nothing, so it can be called again. The hour, the reduced switch and the
// passenger's point are left as update_life() last set them.
void CityStreetLife::start() {
    walkers.clear();
    elapsed = 0.0;
    if (inside) {
        // Both ends of a seat's beat are the same point, so foot_point() returns the seat whatever
        // the phase.
        for (size_t i = 0; i < SEATS.size(); ++i)
            walkers.push_back({make_person(int(i)), SEATS[i], SEATS[i], OFFSET_STEP * double(i)});
    } else {
        for (size_t i = 0; i < BEATS.size(); ++i)
            walkers.push_back(
                {make_person(int(i)), BEATS[i].a, BEATS[i].b, OFFSET_STEP * double(i)});
    }
    passenger = make_person(PASSENGER_INDEX);
    show_passenger = false;
}

StreetPerson CityStreetLife::make_person(int index) const {
    int i = index < 0 ? -index : index;
    StreetPerson p;
    p.index = index;
    // Nobody walks in the kitchen. Outdoors the even indices walk except 4: 0, 2 and 6 walk, while
    // 1, 3, 4 and 5 stand.
    p.walking = !(inside || i % 2 == 1 || i == 4);
    if (p.walking) {
        p.cell = 0;
        p.lift = WALK_LIFT;
    } else {
        p.cell = inside && i == 0 ? COOK_CELL : CUSTOMER_CELL;
        p.lift = STILL_LIFT;
        p.seated = inside;
    }
    p.tint = Color::hex(TINTS[size_t(i) % TINTS.size()]);
    return p;
}

void CityStreetLife::update_life(double minute_of_day, bool reduced_motion, bool passenger_wanted,
                                 Vec2 passenger_at) {
    minute = minute_of_day;
    reduced = reduced_motion;
    show_passenger = passenger_wanted;
    passenger_point = passenger_at;
}

void CityStreetLife::process(double delta) {
    // Reduced motion stops the clock rather than resetting it, so people freeze where they are and
    // later go on from there.
    if (!reduced && delta > 0.0) elapsed += delta;
}

// Position in a round trip, in [0, 2): below 1 the walker goes from a to b, from 1 on he comes
// back.
double CityStreetLife::phase(size_t i) const {
    if (i >= walkers.size()) return 0.0;
    double p = std::fmod(elapsed / LEG_SECONDS + walkers[i].offset, 2.0);
    // fmod keeps the sign of its first argument. Adding 2 to a tiny negative value can round to
    // exactly 2, which the next line turns into 0.
    if (p < 0.0) p += 2.0;
    return p >= 2.0 ? 0.0 : p;
}

Vec2 CityStreetLife::foot_point(size_t i) const {
    if (i >= walkers.size()) return {};
    const StreetWalker& w = walkers[i];
    double p = phase(i);
    // Folds the round trip into a share of the way from a to b: phase 0.25 gives 0.25, and phase
    // 1.75 gives 0.25 again on the way back.
    double fraction = p < 1.0 ? p : 2.0 - p;
    return w.a + (w.b - w.a) * fraction;
}

bool CityStreetLife::walkers_visible() const {
    // The day includes DAY_START and excludes NIGHT_START; in the kitchen the hour does not
    // matter.
    return inside || (minute >= DAY_START && minute < NIGHT_START);
}

StreetFigure CityStreetLife::walker_figure(size_t i) const {
    StreetFigure f;
    if (i >= walkers.size()) return f;
    const StreetPerson& person = walkers[i].person;
    bool outbound = phase(i) < 1.0;
    f.person = person;
    f.foot = foot_point(i);
    f.center = f.foot - Vec2{0.0, person.lift};
    if (person.walking) {
        if (!inside && !reduced) {
            // Reduced to 0..3 before the conversion, so a long-running clock cannot overflow the
            // int. A product of 9.7 becomes 9, then step 1.
            int step = int(std::fmod(std::floor(elapsed * FRAMES_PER_SECOND), 4.0));
            f.frame = (outbound ? WALK_RIGHT : WALK_LEFT) + step;
        }
    } else {
        f.flip = !inside && outbound;
    }
    return f;
}

StreetFigure CityStreetLife::passenger_figure() const {
    StreetFigure f;
    f.person = passenger;
    f.foot = passenger_point;
    f.center = passenger_point - Vec2{0.0, passenger.lift};
    return f;
}

std::vector<StreetFigure> CityStreetLife::figures() const {
    std::vector<StreetFigure> out;
    if (walkers_visible()) {
        out.reserve(walkers.size() + 1);
        for (size_t i = 0; i < walkers.size(); ++i) out.push_back(walker_figure(i));
    }
    // The passenger does not depend on walkers_visible(), so he can be shown at night too.
    if (passenger_visible()) out.push_back(passenger_figure());
    return out;
}

std::vector<int> CityStreetLife::walk_cells() {
    std::vector<int> out;
    for (int i = 0; i < WALK_COLUMNS; ++i) {
        out.push_back(WALK_LEFT + i);
        out.push_back(WALK_RIGHT + i);
    }
    return out;
}

const std::shared_ptr<const engine::Texture>& CityStreetLife::cell(engine::TextureCache& cache,
                                                                   const char* sheet, int columns,
                                                                   int rows, int index) const {
    // The entry is made before the cache is asked, and an empty answer stays in it, so a missing
    // picture is not requested on every draw.
    Held& held = cells_[{sheet, index}];
    if (!held.asked) {
        held.asked = true;
        const std::string path =
            resource_dir.empty() ? std::string(sheet) : resource_dir + "/" + sheet;
        held.texture = cache.cell(path, columns, rows, index);
    }
    return held.texture;
}

void CityStreetLife::draw_figure(engine::Canvas& canvas, const StreetFigure& figure) const {
    engine::TextureCache& cache = canvas.textures();
    // Held answers, empty ones included, hold for one cache and one directory only; a change of
    // either drops them all.
    if (cells_from_ != &cache || cells_dir_ != resource_dir) {
        cells_from_ = &cache;
        cells_dir_ = resource_dir;
        cells_.clear();
    }
    const StreetPerson& person = figure.person;
    engine::TextureStyle style;
    style.tint = person.tint;
    if (person.walking) {
        const auto& frame = cell(cache, WALK_SHEET, WALK_COLUMNS, WALK_ROWS, figure.frame);
        if (frame && frame->width() > 0) {
            canvas.texture(*frame, {}, figure.center, WALK_WIDTH / frame->width(), style);
            return;
        }
        draw_fallback(canvas, figure);
        return;
    }
    // The people standing or seated are large cells: cut only for one on the screen, and
    // ahead of time for one near it. Off the screen a person shows nothing.
    const Rect screen = canvas.screen_local();
    // Reaches a full STILL_HEIGHT from the centre each way, twice what the picture's height needs,
    // which leaves room for wide cells.
    const Rect box{figure.center.x - STILL_HEIGHT, figure.center.y - STILL_HEIGHT, 2 * STILL_HEIGHT,
                   2 * STILL_HEIGHT};
    if (!box.intersects(screen)) {
        if (box.intersects(screen.grown(STILL_MARGIN)) &&
            !cells_.count({person.seated ? SEATED_SHEET : PROPS_SHEET, person.cell})) {
            const char* sheet = person.seated ? SEATED_SHEET : PROPS_SHEET;
            cache.prefetch_cells(
                resource_dir.empty() ? std::string(sheet) : resource_dir + "/" + sheet,
                PROPS_COLUMNS, PROPS_ROWS, {person.cell});
        }
        return;
    }
    const std::shared_ptr<const engine::Texture>* still = nullptr;
    if (person.seated) still = &cell(cache, SEATED_SHEET, PROPS_COLUMNS, PROPS_ROWS, person.cell);
    // A seated person without a seated picture falls back to the same cell number on the props
    // sheet.
    if (!still || !*still)
        still = &cell(cache, PROPS_SHEET, PROPS_COLUMNS, PROPS_ROWS, person.cell);
    if (*still && (*still)->height() > 0) {
        style.flip_h = figure.flip;
        canvas.texture(**still, {}, figure.center, STILL_HEIGHT / (*still)->height(), style);
        return;
    }
    draw_fallback(canvas, figure);
}

// A soft round person standing on its foot point: shadow, legs, body in the person's
// colour, head. Walkers swing their legs with the frame; the cook wears a white hat.
void CityStreetLife::draw_fallback(engine::Canvas& canvas, const StreetFigure& figure) const {
    const StreetPerson& person = figure.person;
    double s = person.walking ? 1.0 : 1.25;  // still figures are drawn taller
    double facing = 1.0;
    if (person.walking)
        facing = figure.frame >= WALK_LEFT && figure.frame < WALK_RIGHT ? -1.0 : 1.0;
    else
        facing = figure.flip ? -1.0 : 1.0;
    // Frame 5 gives column 1 and a stride of 8, which puts the feet 8 ahead and 8 behind.
    double stride = person.walking && figure.frame != 0 ? STRIDE[figure.frame % 4] : 0.0;
    Vec2 foot = figure.foot;
    // Scales and mirrors an offset from the foot point; negative y is up. The eye at x = 5 thus
    // lands on the side the person faces.
    auto at = [&](double x, double y) { return foot + Vec2{x * s * facing, y * s}; };

    canvas.ellipse(foot, Vec2{17.0 * s, 5.0 * s}, SHADOW);
    if (stride == 0.0) {
        canvas.line(at(-5, -24), at(-5, -3), 6.0 * s, TROUSERS);
        canvas.line(at(5, -24), at(5, -3), 6.0 * s, TROUSERS);
    } else {  // mid-stride, seen from the side: one foot ahead, one behind
        canvas.line(at(-2, -24), at(stride, -3), 6.0 * s, TROUSERS);
        canvas.line(at(2, -24), at(-stride, -3), 6.0 * s, TROUSERS);
    }
    Rect body{foot.x - 12.0 * s, foot.y - 50.0 * s, 24.0 * s, 30.0 * s};
    canvas.rounded_box(body, 9.0 * s, person.tint);
    if (!person.walking && person.cell == COOK_CELL)
        canvas.rect(Rect{foot.x - 8.0 * s, foot.y - 40.0 * s, 16.0 * s, 18.0 * s}, APRON);
    canvas.circle(at(0, -60), 11.0 * s, SKIN);
    canvas.ellipse(at(-1, -67), Vec2{11.0 * s, 5.0 * s}, HAIR);
    canvas.circle(at(5, -60), 1.6 * s, EYE);
    if (!person.walking && person.cell == COOK_CELL)
        canvas.rounded_box(Rect{foot.x - 10.0 * s, foot.y - 82.0 * s, 20.0 * s, 14.0 * s}, 5.0 * s,
                           APRON);
}

void CityStreetLife::draw(engine::Canvas& canvas) const {
    std::vector<StreetFigure> all = figures();
    // Smaller y is painted first, so people nearer the bottom cover those behind. The stable sort
    // keeps equal feet in list order, so overlapping figures do not swap between frames.
    std::stable_sort(all.begin(), all.end(), [](const StreetFigure& l, const StreetFigure& r) {
        return l.foot.y < r.foot.y;
    });
    for (const StreetFigure& f : all) draw_figure(canvas, f);
}
