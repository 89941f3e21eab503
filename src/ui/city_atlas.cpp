/*
 * Builds the city map panel and draws the map inside it. open copies the figures to show into a
 * Summary, and build lays out the district buttons, the map, the list of places and the totals; a
 * district button runs build again with the same copy and another region. A press on the map goes
 * through on_pointer to the selected signal, which, like a list button, closes the panel and emits
 * a track action on the HUD. Drawing and picking both place things with point, so a press lands
 * where the dot is seen.
 */
#include "ui/city_atlas.h"

#include <algorithm>
#include <array>

#include "core/strf.h"
#include "model/city_places.h"
#include "model/district_tables.h"
#include "model/leisure.h"
#include "model/messages.h"
#include "ui/hud.h"
#include "ui/theme.h"

using district_tables::DISTRICTS;

namespace {

constexpr double MARGIN = 24.0;
constexpr Rect MAP{MARGIN, 148, 590, 370};
// The side column starts 24 right of the map, at 638, and takes what is left of the 1160 width up
// to the margin: 498.
constexpr double SIDE_X = MAP.x + MAP.w + 24.0;
constexpr double SIDE_W = 1160.0 - MARGIN - SIDE_X;

const Color MAP_BACK = Color::hex("183e35");
const Color OUTLINE = theme::HEADING;
const Color ROAD = Color::hex("c1c0a3").with_alpha(0.65f);
const Color WATER = Color::hex("6296aa");
const Color FOUND = Color::hex("ffe4a1");
const Color UNFOUND = Color::hex("e2e5ce");
const Color NAME = Color::hex("fff0c8");
const Color PLAYER = Color::hex("ffd46e");
const Color PLAYER_RING = MAP_BACK;
const Color SHOWN = Color::hex("887844");
const Color DESCRIPTION = theme::HEADING;

// Maps two opposite corners and takes their difference as the size, since the two axes may scale
// differently.
Rect project(const CityAtlas& a, const Rect& world) {
    Vec2 p = a.point(world.position());
    Vec2 q = a.point(Vec2{world.right(), world.bottom()});
    return {p, q - p};
}

// What the atlas shows of the leisure model, copied so that the district buttons can
// reopen it without holding the model, which a restore may replace.
struct Summary {
    std::vector<std::string> stamps;
    int64_t scrap = 0;
    size_t species = 0;
    double best_race = 0.0;
};

void build(CityHUD& h, const Summary& s, Vec2 position, int region);

}  // namespace

CityAtlas::CityAtlas(const Rect& r) : Control(r) {}

bool CityAtlas::is_closed(std::string_view id) const {
    return std::find(closed.begin(), closed.end(), id) != closed.end();
}

// Scales each axis by itself into the widget less a border of 12 on every side. At a width of 590
// the inner width is 566, so the middle of the world lands at 12 + 283 = 295. Points outside the
// world are not clamped.
Vec2 CityAtlas::point(Vec2 world) const {
    Vec2 inner{rect().w - 24.0, rect().h - 24.0};
    return {12.0 + world.x / city_places::SIZE.x * inner.x,
            12.0 + world.y / city_places::SIZE.y * inner.y};
}

void CityAtlas::open(CityHUD& h, const CityEconomy& e, const CityLeisure& state, Vec2 position,
                     int region) {
    (void)e;
    // A snapshot: switching districts keeps showing the figures from the moment of opening.
    Summary s;
    s.stamps = state.stamps;
    s.scrap = state.scrap;
    s.species = state.fish_album.size();
    s.best_race = state.best_race;
    build(h, s, position, region);
}

namespace {

void build(CityHUD& h, const Summary& s, Vec2 position, int region) {
    // An index from outside shows the first district rather than reading past the table.
    if (region < 0 || region >= static_cast<int>(DISTRICTS.size())) region = 0;
    const auto& district = DISTRICTS[static_cast<size_t>(region)];
    engine::Panel* p = h.base_panel("城市地图 · 四个街区，自由探索", true);

    // District buttons across the top of the map.
    constexpr double TAB_W = (MAP.w - 3 * 10.0) / 4.0;
    for (size_t i = 0; i < DISTRICTS.size(); ++i) {
        const int index = static_cast<int>(i);
        // Tabs of 140 with gaps of 10 span the map's 590, so the first starts at 24 and the second
        // at 174. The callback holds its own copies of s and position, as this call has ended when
        // it is pressed; h is held by reference and must outlive the panel.
        engine::Button* b = CityHUD::button(
            std::string(DISTRICTS[i].name), {MAP.x + i * (TAB_W + 10.0), 84, TAB_W, 52},
            [&h, s, position, index] { build(h, s, position, index); }, p);
        // The hover fill is set as well, or the chosen tab would lose its mark under the pointer.
        if (index == region) {
            b->looks.normal.fill = SHOWN;
            b->looks.normal.border = theme::CREAM;
            b->looks.hover.fill = SHOWN;
        }
    }

    auto* map = p->add<CityAtlas>(MAP);
    map->player_point = position;
    map->region = region;
    map->discovered = s.stamps;
    map->closed = h.closed_places;
    // Closes first and emits second; the other way round, close_panel could shut a panel that the
    // action had just opened.
    map->selected.connect([&h](const std::string& id) {
        h.close_panel();
        h.action.emit("track_" + id);
    });

    CityHUD::paragraph(std::string(district.description), {SIDE_X, 92, SIDE_W, 40}, 22, p)->color =
        DESCRIPTION;

    auto* list = p->add<engine::ScrollBox>(Rect{SIDE_X, 140, SIDE_W, 398});
    double y = 0.0;
    for (std::string_view id : district.places) {
        // Skipped before y moves on, so a closed place leaves no gap in the list.
        if (std::find(h.closed_places.begin(), h.closed_places.end(), id) != h.closed_places.end())
            continue;
        std::string caption = id == "taxi" ? std::string(city_places::TAXI_STAND)
                                           : std::string(city_places::title_of(id));
        const bool stamped = std::find(s.stamps.begin(), s.stamps.end(), id) != s.stamps.end();
        if (stamped) caption += " · 已到访";
        std::string track = "track_" + std::string(id);
        engine::Button* b = CityHUD::button(
            caption, {0, y, SIDE_W - 14, 56},
            [&h, track] {
                h.close_panel();
                h.action.emit(track);
            },
            list);
        // Stamped places read in the gold of their dots on the map.
        if (stamped) b->looks.normal.text = b->looks.hover.text = FOUND;
        // 56 for the button and 8 of space.
        y += 64.0;
    }

    // A best time of exactly 0 stands for no finished run, so it is not printed as a record.
    std::string race = s.best_race == 0.0 ? std::string("尚未完成") : strf("%.1f秒", s.best_race);
    CityHUD::paragraph(strf("手账 %zu/8 · 集齐奖励%s    旧物 %lld件 · 每件%s\n"
                            "鱼种 %zu/%zu · 绕桩纪录 %s\n"
                            "点地图或右侧地点导航；到公交站可跨区乘车。",
                            s.stamps.size(), yuan(CityLeisure::PASSPORT_REWARD).c_str(),
                            static_cast<long long>(s.scrap), yuan(CityLeisure::SCRAP_PRICE).c_str(),
                            s.species, CityLeisure::SPECIES.size(), race.c_str()),
                       {MAP.x, MAP.bottom() + 14, MAP.w, 112}, 20, p);

    CityHUD::button(
        "跟随当前主线", {SIDE_X, 556, SIDE_W, 72},
        [&h] {
            h.close_panel();
            h.action.emit("track_auto");
        },
        p);
}

}  // namespace

// Works in the widget's own coordinates. Later shapes cover earlier ones: ground, outline, roads
// and river first, then dots and names, the player last so that nothing hides it.
void CityAtlas::draw(engine::Canvas& c) {
    const Rect whole{0, 0, rect().w, rect().h};
    c.rounded_box(whole, 12, MAP_BACK);

    for (size_t i = 0; i < DISTRICTS.size(); ++i) {
        Color ground = Color::hex(DISTRICTS[i].color);
        c.rect(project(*this, DISTRICTS[i].rect),
               Color(ground.r * 0.75f, ground.g * 0.75f, ground.b * 0.75f));
    }
    // An index outside the table draws no outline, while the rest of the map still appears.
    if (region >= 0 && region < static_cast<int>(DISTRICTS.size())) {
        Rect r = project(*this, DISTRICTS[static_cast<size_t>(region)].rect);
        std::array<Vec2, 4> corners{r.position(), Vec2{r.right(), r.y}, Vec2{r.right(), r.bottom()},
                                    Vec2{r.x, r.bottom()}};
        c.polyline(corners, 3, OUTLINE, true);
    }
    for (const Rect& road : district_tables::ROADS) c.rect(project(*this, road), ROAD);
    c.rect(project(*this, district_tables::RIVER), WATER);

    for (const auto& t : city_places::TITLES) {
        const city_places::Place* place = city_places::find_place(t.id);
        // on_pointer applies the same filter, so a place without a dot cannot be picked.
        if (place == nullptr || is_closed(t.id)) continue;
        bool found = std::find(discovered.begin(), discovered.end(), t.id) != discovered.end();
        c.circle(point(place->pos), 5, found ? FOUND : UNFOUND);
    }

    for (const auto& d : DISTRICTS) {
        // The name's baseline sits 28 below the corner; the text is placed by its middle.
        Vec2 corner = point(d.rect.position());
        c.text(corner + Vec2{25, 28 - 7}, d.name,
               engine::TextStyle{20, NAME, engine::Align::Left, 0.0, engine::VAlign::Middle});
    }

    Vec2 me = point(player_point);
    // The wider disc goes first and leaves a rim of 2 around the player's dot, which sets it off
    // from the ground and from a place's dot beneath.
    c.circle(me, 7, PLAYER_RING);
    c.circle(me, 5, PLAYER);
}

// Picks the open place nearest to a press. False leaves the event unhandled: for moves and
// releases, for mouse buttons other than 1, and for a press with no place close by. The button is
// not checked for other pointer kinds.
bool CityAtlas::on_pointer(const engine::PointerEvent& local) {
    if (local.phase != engine::PointerPhase::Down) return false;
    if (local.kind == engine::PointerKind::Mouse && local.button != 1) return false;
    const std::string_view* best = nullptr;
    // Starting at the radius makes it the limit as well: a dot exactly PICK_RADIUS away is not
    // picked.
    double best_distance = PICK_RADIUS;
    for (const auto& t : city_places::TITLES) {
        const city_places::Place* place = city_places::find_place(t.id);
        if (place == nullptr || is_closed(t.id)) continue;
        // Measured on the widget, not in world units, so the reach of a press is the same however
        // the map is scaled.
        double d = point(place->pos).distance_to(local.pos);
        // Strictly nearer: on a tie the earlier place keeps it.
        if (d < best_distance) {
            best_distance = d;
            best = &t.id;
        }
    }
    if (best == nullptr) return false;
    // The handler that build connects closes the panel holding this map, so no member is read
    // after the emit.
    selected.emit(std::string(*best));
    return true;
}
