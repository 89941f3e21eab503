#include "ui/city_atlas.h"

#include "model/city_places.h"
#include "ui/hud.h"

CityAtlas::CityAtlas(const Rect& r) : Control(r) {}

Vec2 CityAtlas::point(Vec2 world) const {
    Vec2 inner{rect().w - 24.0, rect().h - 24.0};
    return {12.0 + world.x / city_places::SIZE.x * inner.x,
            12.0 + world.y / city_places::SIZE.y * inner.y};
}

void CityAtlas::open(CityHUD& h, const CityEconomy& e, const CityLeisure& state, Vec2 position,
                     int region) {
    (void)e, (void)state, (void)position, (void)region;
    h.base_panel("城市地图 · 四个街区，自由探索", true);
}

void CityAtlas::draw(engine::Canvas& c) {
    (void)c;
}

bool CityAtlas::on_pointer(const engine::PointerEvent& local) {
    (void)local;
    return false;
}
