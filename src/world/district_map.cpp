#include "world/district_map.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/geometry.h"
#include "engine/canvas.h"
#include "model/city_places.h"
#include "model/district_tables.h"

namespace {

const Color GRASS_TICK = Color::hex("6f8f5c").with_alpha(0.35f);
const Color VERGE = Color::hex("cfc6ad");
const Color ASPHALT = Color::hex("4a4e52");
const Color DASH = Color::hex("e8d98a");
const Color ZEBRA = Color::hex("ecebe2");
const Color BANK = Color::hex("d6c79a");
const Color WATER = Color::hex("5f9fb8");
const Color WAVE = Color::hex("a9d3e0");
const Color DECK = Color::hex("a47b52");
const Color PLANK = Color::hex("7d5b3b");
const Color YARD = Color::hex("b9b5a8");
const Color TRAINING = Color::hex("5a5d5f");
const Color TRAINING_LINE = Color::hex("e6e3d6");
const Color SHADOW = Color(0, 0, 0, 0.22f);
const Color CONE = Color::hex("f08a3c");
const Color CONE_BAND = Color::hex("fbf6ea");
const Color STOP_RING = Color::hex("f5e4bd");
const Color POLE = Color::hex("5b6770");
const Color SIGN = Color::hex("3f7fb5");
const Color FORECOURT = Color::hex("c9bea3");

// Whether something within `bounds` can show in `area`.
bool touches(const Rect& bounds, const Rect& area) {
    return bounds.intersects(area);
}

void draw_road_dashes(engine::Canvas& c, const Rect& road, const Rect& area) {
    if (road.w > road.h) {
        double cy = road.y + road.h / 2.0;
        for (double x = 40; x < 4200; x += 100)
            if (touches({x, cy - 2, 45, 4}, area)) c.rect({x, cy - 2, 45, 4}, DASH);
    } else {
        double cx = road.x + road.w / 2.0;
        for (double y = 30; y < 2600; y += 100)
            if (touches({cx - 2, y, 4, 45}, area)) c.rect({cx - 2, y, 4, 45}, DASH);
    }
}

void draw_river(engine::Canvas& c, const Rect& area) {
    const Rect& river = district_map::RIVER;
    if (!touches(river.grown(18), area)) return;
    c.rounded_box(river.grown(18), 18, BANK);
    c.rect(river, WATER);
    for (double y = 290; y <= 1170; y += 55)
        for (int i = 0; i < 4; ++i) {
            double x = 3595 + 100 * i;
            if (touches({x - 2, y - 2, 50, 4}, area)) c.line({x, y}, {x + 46, y}, 3, WAVE);
        }
}

void draw_pier(engine::Canvas& c) {
    const Rect deck{3370, 950, 200, 190};
    c.rect(deck, DECK);
    for (double y = 956; y < deck.bottom(); y += 18)
        c.line({deck.x, y}, {deck.right(), y}, 2, PLANK);
}

void draw_cone(engine::Canvas& c, Vec2 p) {
    c.circle(p + Vec2{4, 3}, 16, SHADOW);
    std::array<Vec2, 3> tri{p + Vec2{-13, 10}, p + Vec2{13, 10}, p + Vec2{0, -20}};
    c.polygon(tri, CONE);
    c.line(p + Vec2{-6, -3}, p + Vec2{6, -3}, 5, CONE_BAND);
}

void draw_bus_stop(engine::Canvas& c, Vec2 p) {
    c.ring(p, 43.5, 46.5, STOP_RING);
    c.line(p + Vec2{-34, -15}, p + Vec2{-34, -94}, 5, POLE);
    c.rounded_box(Rect{p + Vec2{-53, -115}, {38, 32}}, 6, SIGN);
}

}  // namespace

void CityDistrictMap::draw(engine::Canvas& c) const {
    draw(c, Rect{-1e9, -1e9, 2e9, 2e9});
}

void CityDistrictMap::draw(engine::Canvas& c, const Rect& area) const {
    using namespace district_map;
    for (const District& d : DISTRICTS)
        if (touches(d.rect, area)) c.rect(d.rect, Color::hex(d.color));

    // The ticks on a grid: only the columns and rows that reach into the area.
    const double x_from = std::max(40.0, 40 + 110 * std::ceil((area.x - 10 - 40) / 110));
    const double y_from = std::max(35.0, 35 + 110 * std::ceil((area.y - 10 - 35) / 110));
    for (double x = x_from; x < 4200 && x <= area.right() + 10; x += 110)
        for (double y = y_from; y < 2600 && y <= area.bottom() + 10; y += 110)
            c.line({x, y}, {x + 6, y - 5}, 2, GRASS_TICK);

    for (const Rect& road : ROADS)
        if (touches(road.grown(32), area)) c.rect(road.grown(32), VERGE);
    for (const Rect& road : ROADS)
        if (touches(road, area)) c.rect(road, ASPHALT);
    for (const Rect& road : ROADS)
        if (touches(road, area)) draw_road_dashes(c, road, area);

    if (touches({890, 600, 300, 250}, area))
        for (int i = 0; i < 6; ++i) {
            c.rect({980.0 + 35 * i, 600, 18, 35}, ZEBRA);
            c.rect({890, 650.0 + 32 * i, 40, 17}, ZEBRA);
        }

    draw_river(c, area);
    if (touches({3368, 948, 204, 194}, area)) draw_pier(c);
    if (touches({2250, 1840, 760, 550}, area)) c.rect({2250, 1840, 760, 550}, YARD);

    if (touches({TRAINING_X, TRAINING_Y, TRAINING_W, TRAINING_H}, area)) {
        c.rect({TRAINING_X, TRAINING_Y, TRAINING_W, TRAINING_H}, TRAINING);
        const std::array<Vec2, 4> outline{Vec2{3245, 1865}, Vec2{3935, 1865}, Vec2{3935, 2375},
                                          Vec2{3245, 2375}};
        c.polyline(outline, 3, TRAINING_LINE, true);
    }

    for (Vec2 cone : CONES)
        if (touches({cone.x - 14, cone.y - 21, 34, 37}, area)) draw_cone(c, cone);
    for (std::string_view id : BUS_STOPS)
        if (const city_places::Place* p = city_places::find_place(id))
            if (touches({p->pos.x - 54, p->pos.y - 116, 102, 164}, area)) draw_bus_stop(c, p->pos);

    for (Vec2 p : {Vec2{470, 550}, Vec2{1610, 550}, Vec2{1610, 1250}, Vec2{470, 1250}})
        if (touches(Rect{p + Vec2{-220, -40}, {440, 95}}, area))
            c.rect(Rect{p + Vec2{-220, -40}, {440, 95}}, FORECOURT);
}
