#include "world/district_map.h"

#include <array>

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

void draw_road_dashes(engine::Canvas& c, const Rect& road) {
    if (road.w > road.h) {
        double cy = road.y + road.h / 2.0;
        for (double x = 40; x < 4200; x += 100) c.rect({x, cy - 2, 45, 4}, DASH);
    } else {
        double cx = road.x + road.w / 2.0;
        for (double y = 30; y < 2600; y += 100) c.rect({cx - 2, y, 4, 45}, DASH);
    }
}

void draw_river(engine::Canvas& c) {
    const Rect& river = district_map::RIVER;
    c.rounded_box(river.grown(18), 18, BANK);
    c.rect(river, WATER);
    for (double y = 290; y <= 1170; y += 55)
        for (int i = 0; i < 4; ++i) {
            double x = 3595 + 100 * i;
            c.line({x, y}, {x + 46, y}, 3, WAVE);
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
    using namespace district_map;
    for (const District& d : DISTRICTS) c.rect(d.rect, Color::hex(d.color));

    for (double x = 40; x < 4200; x += 110)
        for (double y = 35; y < 2600; y += 110) c.line({x, y}, {x + 6, y - 5}, 2, GRASS_TICK);

    for (const Rect& road : ROADS) c.rect(road.grown(32), VERGE);
    for (const Rect& road : ROADS) c.rect(road, ASPHALT);
    for (const Rect& road : ROADS) draw_road_dashes(c, road);

    for (int i = 0; i < 6; ++i) {
        c.rect({980.0 + 35 * i, 600, 18, 35}, ZEBRA);
        c.rect({890, 650.0 + 32 * i, 40, 17}, ZEBRA);
    }

    draw_river(c);
    draw_pier(c);
    c.rect({2250, 1840, 760, 550}, YARD);

    c.rect({TRAINING_X, TRAINING_Y, TRAINING_W, TRAINING_H}, TRAINING);
    const std::array<Vec2, 4> outline{Vec2{3245, 1865}, Vec2{3935, 1865}, Vec2{3935, 2375},
                                      Vec2{3245, 2375}};
    c.polyline(outline, 3, TRAINING_LINE, true);

    for (Vec2 cone : CONES) draw_cone(c, cone);
    for (std::string_view id : BUS_STOPS)
        if (const city_places::Place* p = city_places::find_place(id)) draw_bus_stop(c, p->pos);

    for (Vec2 p : {Vec2{470, 550}, Vec2{1610, 550}, Vec2{1610, 1250}, Vec2{470, 1250}})
        c.rect(Rect{p + Vec2{-220, -40}, {440, 95}}, FORECOURT);
}
