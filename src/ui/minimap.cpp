/*
 * Paints the city map from the HUD's current fields at every draw, so a new target, position or
 * closed place shows without any notice to the map. The order of drawing matters: ground, roads
 * and river first, then the place dots, the target's ring and the player on top. Indoors a caption
 * replaces all of it.
 */
#include "ui/minimap.h"

#include <algorithm>

#include "model/city_places.h"
#include "model/district_tables.h"
#include "ui/hud.h"
#include "ui/theme.h"

CityMinimap::CityMinimap(const Rect& r, const CityHUD& hud) : Control(r), hud_(hud) {
    set_mouse_filter(engine::MouseFilter::Ignore);
}

void CityMinimap::draw(engine::Canvas& c) {
    const Rect own(0, 0, rect().w, rect().h);
    c.rounded_box(own, 14.0, theme::STATUS_PANEL);  // solid, as the status panels: cheap and clear
    if (hud_.indoors) {
        engine::TextStyle style;
        style.size = 22;
        style.color = theme::CREAM;
        style.align = engine::Align::Center;
        style.valign = engine::VAlign::Middle;
        c.text(own.center(), "老陈面馆内", style);
        return;
    }
    // These factors serve sizes only; corners go through minimap_point like the marks, so areas
    // and marks line up.
    const double sx = CityHUD::MINIMAP_SIZE.x / city_places::SIZE.x;
    const double sy = CityHUD::MINIMAP_SIZE.y / city_places::SIZE.y;
    auto scaled = [&](const Rect& w) {
        Vec2 at = CityHUD::minimap_point(w.position());
        return Rect(at.x, at.y, w.w * sx, w.h * sy);
    };
    // The districts in their ground colours, dimmed so the marks stand out.
    for (const auto& d : district_tables::DISTRICTS)
        c.rect(scaled(d.rect), Color::hex(d.color) * Color(0.62f, 0.62f, 0.62f, 1.0f));
    for (const Rect& road : district_tables::ROADS) c.rect(scaled(road), theme::MAP_ROAD);
    c.rect(scaled(district_tables::RIVER), theme::MAP_RIVER);
    const auto& closed = hud_.closed_places;
    for (const auto& t : city_places::TITLES)
        if (const auto* p = city_places::find_place(t.id);
            p != nullptr && std::find(closed.begin(), closed.end(), t.id) == closed.end())
            c.circle(CityHUD::minimap_point(p->pos), PLACE_RADIUS, theme::MAP_PLACE);
    // Spots inside the shop are no places of the city and get no ring.
    if (const auto* p = city_places::find_place(hud_.target))
        c.ring(CityHUD::minimap_point(p->pos), RING_RADIUS - 1.0, RING_RADIUS + 1.0, theme::WARN);
    // A position outside the city is held at its border, so x = -20 is drawn at 0 and the player's
    // dot stays on the map.
    Vec2 me = hud_.player_position;
    me.x = std::clamp(me.x, 0.0, city_places::SIZE.x);
    me.y = std::clamp(me.y, 0.0, city_places::SIZE.y);
    const Vec2 at = CityHUD::minimap_point(me);
    // The larger disc goes first; the dot over it leaves a rim 1.2 wide.
    c.circle(at, PLAYER_RADIUS + 1.2, theme::MAP_PLAYER_EDGE);
    c.circle(at, PLAYER_RADIUS, theme::MAP_PLAYER);
}
