#pragma once
// The fixed geography of the open city: roads, river, the four districts and the points of
// the leisure activities. Pure data; the world draws it and the models read it.
#include <array>
#include <span>
#include <string_view>

#include "core/geometry.h"

namespace district_tables {

// Five east-west streets across the whole width, then five north-south ones.
inline constexpr std::array<Rect, 10> ROADS = {
    Rect{0, 60, 4200, 140},   Rect{0, 640, 4200, 200},  Rect{0, 1310, 4200, 140},
    Rect{0, 2030, 4200, 140}, Rect{0, 2410, 4200, 140}, Rect{30, 0, 140, 2600},
    Rect{980, 0, 200, 2600},  Rect{2030, 0, 140, 2600}, Rect{3030, 0, 140, 2600},
    Rect{4030, 0, 140, 2600},
};

// Main streets are the 200-wide ones; the world gives them the higher speed limit.
constexpr bool is_main_street(const Rect& road) {
    return road.w == 200 || road.h == 200;
}

// Solid for the player.
inline constexpr Rect RIVER{3570, 260, 430, 940};

// What covers a district's ground beyond its colour: the old town's bluestone slabs, the
// riverside's grass and gravel, the night market's tiles and bricks, the freight area's
// concrete.
enum class Ground { bluestone, meadow, tiles, concrete };

struct District {
    std::string_view name;
    // Three activities joined by " · ", shown in the atlas.
    std::string_view description;
    // Six hex digits of the ground colour, for Color::hex.
    const char* color;
    Rect rect;
    // Place ids in the order the atlas lists them.
    std::span<const std::string_view> places;
    Ground ground = Ground::bluestone;
    bool birds = false;  // birds sing here by day
};

namespace detail {
inline constexpr std::array<std::string_view, 11> OLD_TOWN_PLACES = {
    "restaurant", "home", "taxi", "newsstand", "sponsor", "board",
    "office",     "shop", "park", "clinic",    "old_bus",
};
inline constexpr std::array<std::string_view, 3> RIVERSIDE_PLACES = {"riverside", "pier",
                                                                     "river_bus"};
inline constexpr std::array<std::string_view, 3> MARKET_PLACES = {"market", "recycle",
                                                                  "market_bus"};
inline constexpr std::array<std::string_view, 3> FREIGHT_PLACES = {"depot", "driving_school",
                                                                   "freight_bus"};
}  // namespace detail

// The four rectangles tile the city: x splits at 2200, y at 1500.
inline constexpr std::array<District, 4> DISTRICTS = {
    District{"青石老街", "面馆打工 · 看盘投资 · 街坊日常", "9eae88", Rect{0, 0, 2200, 1500},
             detail::OLD_TOWN_PLACES, Ground::bluestone, /*birds=*/true},
    District{"河滨绿道", "河湾垂钓 · 绿道漫步 · 拾捡旧物", "91ad91", Rect{2200, 0, 2000, 1500},
             detail::RIVERSIDE_PLACES, Ground::meadow, /*birds=*/true},
    District{"灯火夜市", "旧物回收 · 街坊消息 · 夜市灯火", "b4a480", Rect{0, 1500, 2200, 1100},
             detail::MARKET_PLACES, Ground::tiles},
    District{"南站货运区", "货物分拣 · 绕桩挑战 · 跨区订单", "a4a79b", Rect{2200, 1500, 2000, 1100},
             detail::FREIGHT_PLACES, Ground::concrete},
};

// One stop per district, in the order of the bus menu.
inline constexpr std::array<std::string_view, 4> BUS_STOPS = {"old_bus", "river_bus", "market_bus",
                                                              "freight_bus"};

// The places of the stamp book.
inline constexpr std::array<std::string_view, 8> STAMPS = {
    "newsstand", "park", "riverside", "pier", "market", "recycle", "depot", "driving_school",
};

// Scrap spots; each yields one piece per game day.
inline constexpr std::array<Vec2, 12> SALVAGE = {
    Vec2{740, 460},   Vec2{1330, 1180}, Vec2{2740, 615},  Vec2{3280, 510},
    Vec2{3330, 1210}, Vec2{2500, 1140}, Vec2{330, 2300},  Vec2{1740, 2280},
    Vec2{940, 1790},  Vec2{2330, 1760}, Vec2{3220, 1540}, Vec2{3940, 2440},
};

// Cargo boxes of the freight yard, two rows of three.
inline constexpr std::array<Vec2, 6> BOXES = {
    Vec2{2450, 1930}, Vec2{2630, 1930}, Vec2{2810, 1930},
    Vec2{2450, 2000}, Vec2{2630, 2000}, Vec2{2810, 2000},
};

// Unloading areas; bin k takes goods k.
inline constexpr std::array<Vec2, 3> BINS = {Vec2{2430, 2290}, Vec2{2690, 2290}, Vec2{2950, 2290}};

inline constexpr std::array<std::string_view, 3> GOODS = {"茶叶", "玩具", "电器"};
inline constexpr std::array<const char*, 3> GOODS_COLORS = {"99cc99", "f5c578", "9ac9e3"};

// Gates of the cone course in driving order; the lap ends where it began, so the sixth gate
// is the first point again.
inline constexpr std::array<Vec2, 6> COURSE = {
    Vec2{3350, 1970}, Vec2{3730, 1990}, Vec2{3810, 2240},
    Vec2{3550, 2370}, Vec2{3310, 2220}, Vec2{3350, 1970},
};

// Cones inside the course; the world makes each a small solid block.
inline constexpr std::array<Vec2, 5> CONES = {
    Vec2{3490, 2050}, Vec2{3650, 2130}, Vec2{3700, 2290}, Vec2{3440, 2280}, Vec2{3370, 2130},
};

// Index of the first district whose rectangle holds the point; 0 outside the city.
int district_at(Vec2 point);

}  // namespace district_tables
