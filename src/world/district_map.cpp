#include "world/district_map.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/geometry.h"
#include "engine/canvas.h"
#include "engine/palette.h"
#include "model/city_places.h"
#include "model/district_tables.h"

namespace {

const Color VERGE = Color::hex("cfc6ad");
const Color GRASS_TICK = Color::hex("6f8f5c").with_alpha(0.35f);
const Color ASPHALT = Color::hex("4a4e52");
const Color DASH = Color::hex("e8d98a");
const Color ZEBRA = Color::hex("ecebe2");
const Color BANK = Color::hex("d6c79a");
const Color WATER = Color::hex("5f9fb8");
const Color WAVE = Color::hex("a9d3e0");
const Color DECK = Color::hex("a47b52");
const Color PLANK = Color::hex("7d5b3b");
const Color YARD = Color::hex("b9b5a8");
const Color YARD_JOINT = Color::hex("a29e91");
const Color TRAINING = Color::hex("5a5d5f");
const Color TRAINING_LINE = Color::hex("e6e3d6");
const Color SHADOW = Color(0, 0, 0, 0.22f);
const Color CONE = palette::CONE_ORANGE;
const Color CONE_BAND = palette::IVORY;
const Color STOP_RING = palette::CREAM;
const Color POLE = Color::hex("5b6770");
const Color SIGN = Color::hex("3f7fb5");
const Color FORECOURT = Color::hex("c9bea3");

// Each district's own ground beyond its colour, so that a player knows where he is: the old
// town's pavements of bluestone slabs, the riverside's gravel paths through grass and
// flowers, the night market's brick pavements over big paving tiles, the freight area's
// concrete in slabs with oil stains. Verge is the pavement colour along the district's roads.
struct DistrictLook {
    Color verge;
    Color seam;    // joints of the pavement
    double joint;  // joints across a verge this far apart
    bool bricks;   // the joints of every other row fall half-way
};

// By district_tables::Ground.
const std::array<DistrictLook, 4> LOOKS = {{
    {Color::hex("c2c8c1"), Color::hex("a3aba4"), 36, false},
    {Color::hex("dcd3ad"), Color::hex("c5b98f"), 0, false},
    {Color::hex("c9a189"), Color::hex("aa7f66"), 32, true},
    {Color::hex("c9c9c0"), Color::hex("a8aaa0"), 80, false},
}};

const Color TUFT = Color::hex("6f9a5f");
const std::array<Color, 3> FLOWERS = {Color::hex("f2c06a"), Color::hex("e58a9a"), palette::IVORY};
const Color GRAVEL = Color::hex("b8ad86");
const Color MARKET_TILE = Color::hex("a6956f").with_alpha(0.6f);
const Color SLAB_JOINT = Color::hex("939689");
const Color OIL = Color::hex("6d7068").with_alpha(0.25f);

// A small deterministic scatter: the same few bits for the same cell every time.
uint32_t scatter(int i, int j) {
    uint32_t h = uint32_t(i) * 73856093u ^ uint32_t(j) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return h ^ (h >> 15);
}

// Whether something within `bounds` can show in `area`.
bool touches(const Rect& bounds, const Rect& area) {
    return bounds.intersects(area);
}

Rect overlap(const Rect& a, const Rect& b) {
    const double x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const double x1 = std::min(a.right(), b.right()), y1 = std::min(a.bottom(), b.bottom());
    return x1 > x0 && y1 > y0 ? Rect{x0, y0, x1 - x0, y1 - y0} : Rect{};
}

bool on_pavement(Vec2 p, double margin) {
    for (const Rect& road : district_tables::ROADS)
        if (road.grown(32 + margin).contains(p)) return true;
    return district_tables::RIVER.grown(18 + margin).contains(p);
}

// The district's own marks over its colour, within `ground` (the district's part of the area).
void draw_district_marks(engine::Canvas& c, size_t district, const Rect& ground) {
    using district_tables::Ground;
    const Rect& whole = district_tables::DISTRICTS[district].rect;
    const Ground kind = district_tables::DISTRICTS[district].ground;
    if (kind == Ground::tiles) {  // paving tiles, 64 across
        for (double x = 64 * std::ceil(ground.x / 64); x < ground.right(); x += 64)
            c.rect({x - 1, ground.y, 2, ground.h}, MARKET_TILE);
        for (double y = 64 * std::ceil(ground.y / 64); y < ground.bottom(); y += 64)
            c.rect({ground.x, y - 1, ground.w, 2}, MARKET_TILE);
        return;
    }
    if (kind == Ground::concrete) {  // concrete slabs, 160 across
        for (double x = 160 * std::ceil(ground.x / 160); x < ground.right(); x += 160)
            c.rect({x - 1, ground.y, 2, ground.h}, SLAB_JOINT);
        for (double y = 160 * std::ceil(ground.y / 160); y < ground.bottom(); y += 160)
            c.rect({ground.x, y - 1, ground.w, 2}, SLAB_JOINT);
    }
    if (kind == Ground::bluestone) return;
    // Scattered: tufts and flowers on the meadow, oil stains on the concrete.
    const bool meadow = kind == Ground::meadow;
    const double cell = meadow ? 70 : 150;
    const int i0 = int(std::floor((ground.x - 20) / cell)),
              i1 = int(std::floor((ground.right() + 20) / cell));
    const int j0 = int(std::floor((ground.y - 20) / cell)),
              j1 = int(std::floor((ground.bottom() + 20) / cell));
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) {
            const uint32_t h = scatter(i, j);
            const Vec2 p{(i + 0.15 + 0.7 * double(h & 0xff) / 255) * cell,
                         (j + 0.15 + 0.7 * double((h >> 8) & 0xff) / 255) * cell};
            // Kept or left out by the district alone, so that every tile agrees on each mark.
            if (!whole.grown(-24).contains(p) || on_pavement(p, 14)) continue;
            if (!Rect{p.x - 34, p.y - 16, 68, 32}.intersects(ground)) continue;
            if (meadow) {
                if ((h >> 16) % 3 == 0) {
                    const Color& f = FLOWERS[(h >> 20) % FLOWERS.size()];
                    c.circle(p, 3.5, f);
                    c.circle(p + Vec2{7, 4}, 3, f);
                    c.circle(p + Vec2{-3, 7}, 3, f);
                } else {
                    c.line(p, p + Vec2{-4, -9}, 2, TUFT);
                    c.line(p, p + Vec2{1, -11}, 2, TUFT);
                    c.line(p, p + Vec2{6, -8}, 2, TUFT);
                }
            } else if ((h >> 16) % 2 == 0) {
                c.ellipse(p, {18.0 + (h >> 24) % 14, 9.0 + (h >> 20) % 5}, OIL);
            }
        }
}

// The verges of the district: its pavement colour, and the joints of its slabs or bricks
// (across the strip beside the road, the road itself covering the rest).
void draw_district_verges(engine::Canvas& c, size_t district, const Rect& ground) {
    const DistrictLook& look =
        LOOKS[static_cast<size_t>(district_tables::DISTRICTS[district].ground)];
    for (const Rect& road : district_tables::ROADS) {
        const Rect verge = overlap(road.grown(32), ground);
        if (verge.w > 0) c.rect(verge, look.verge);
    }
    for (const Rect& road : district_tables::ROADS) {
        const bool across = road.w > road.h;  // an east-west road: strips above and below
        const Rect strips[2] = {
            across ? Rect{road.x, road.y - 32, road.w, 32} : Rect{road.x - 32, road.y, 32, road.h},
            across ? Rect{road.x, road.bottom(), road.w, 32}
                   : Rect{road.right(), road.y, 32, road.h}};
        for (const Rect& whole : strips) {
            const Rect strip = overlap(whole, ground);
            if (strip.w <= 0) continue;
            if (look.joint <= 0) {  // gravel: a few specks along the strip
                const double from = across ? strip.x : strip.y,
                             to = across ? strip.right() : strip.bottom();
                for (double t = 23 * std::ceil((from - 4) / 23); t < to + 4; t += 23) {
                    const uint32_t h = scatter(int(t), int(across ? whole.y : whole.x));
                    const double off = 4 + double(h % 24);
                    const Vec2 p = across ? Vec2{t, whole.y + off} : Vec2{whole.x + off, t};
                    // A speck belongs to the district its centre lies in, whatever the tile.
                    if (district_tables::DISTRICTS[district].rect.contains(p))
                        c.circle(p, 1.8, GRAVEL);
                }
                continue;
            }
            // Two rows of slabs across the 32-unit strip, joints every `joint` along it.
            const double half = 16;
            if (across)
                c.rect({strip.x, whole.y + half - 1, strip.w, 2}, look.seam);
            else
                c.rect({whole.x + half - 1, strip.y, 2, strip.h}, look.seam);
            for (int row = 0; row < 2; ++row) {
                const double shift = look.bricks && row == 1 ? look.joint / 2 : 0;
                const double from = across ? strip.x : strip.y,
                             to = across ? strip.right() : strip.bottom();
                for (double t = look.joint * std::ceil((from - shift) / look.joint) + shift; t < to;
                     t += look.joint) {
                    if (across)
                        c.rect({t - 1, whole.y + row * half, 2, half}, look.seam);
                    else
                        c.rect({whole.x + row * half, t - 1, half, 2}, look.seam);
                }
            }
        }
    }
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
    const Rect& river = district_tables::RIVER;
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
    using namespace district_tables;
    for (const District& d : DISTRICTS)
        if (touches(d.rect, area)) c.rect(d.rect, Color::hex(d.color));
    for (size_t i = 0; i < DISTRICTS.size(); ++i) {
        const Rect ground = overlap(DISTRICTS[i].rect, area.grown(2));
        if (ground.w > 0) draw_district_marks(c, i, ground);
    }

    // The ticks on a grid: only the columns and rows that reach into the area.
    const double x_from = std::max(40.0, 40 + 110 * std::ceil((area.x - 10 - 40) / 110));
    const double y_from = std::max(35.0, 35 + 110 * std::ceil((area.y - 10 - 35) / 110));
    for (double x = x_from; x < 4200 && x <= area.right() + 10; x += 110)
        for (double y = y_from; y < 2600 && y <= area.bottom() + 10; y += 110)
            c.line({x, y}, {x + 6, y - 5}, 2, GRASS_TICK);

    // The verges in stone, then each district's own pavement over them.
    for (const Rect& road : ROADS)
        if (touches(road.grown(32), area)) c.rect(road.grown(32), VERGE);
    for (size_t i = 0; i < DISTRICTS.size(); ++i) {
        const Rect ground = overlap(DISTRICTS[i].rect, area.grown(2));
        if (ground.w > 0) draw_district_verges(c, i, ground);
    }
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
    if (touches({2250, 1840, 760, 550}, area)) {
        // The yard's paving in slabs of 95 x 110.
        c.rect({2250, 1840, 760, 550}, YARD);
        for (int i = 1; i < 8; ++i) c.rect({2250 + 95.0 * i - 1, 1840, 2, 550}, YARD_JOINT);
        for (int j = 1; j < 5; ++j) c.rect({2250, 1840 + 110.0 * j - 1, 760, 2}, YARD_JOINT);
    }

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
