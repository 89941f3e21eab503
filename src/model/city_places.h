#pragma once
// The named points of the city and of the noodle shop's kitchen. Every subsystem keys into
// these tables by id; their order breaks ties and is the order of iteration everywhere.
#include <array>
#include <string_view>

#include "core/geometry.h"

namespace city_places {

// The open city, and the kitchen room of the noodle shop.
inline constexpr Vec2 SIZE{4200.0, 2600.0};
inline constexpr Vec2 KITCHEN_SIZE{1000.0, 720.0};

// Districts as numbered by the district map.
inline constexpr int OLD_TOWN = 0;
inline constexpr int RIVERSIDE = 1;
inline constexpr int NIGHT_MARKET = 2;
inline constexpr int FREIGHT_AREA = 3;

struct Place {
    std::string_view id;
    Vec2 pos;
    int district = 0;
    bool walk = false;   // `nearest` may return it on foot
    bool drive = false;  // ... and at the wheel
};

inline constexpr std::array<Place, 29> PLACES{{
    {"sponsor", {1260, 555}, 0, true, false},
    {"home", {470, 550}, 0, true, false},
    {"restaurant", {1610, 550}, 0, true, false},
    {"office", {1610, 1250}, 0, true, false},
    {"shop", {470, 1250}, 0, true, false},
    {"taxi", {980, 740}, 0, true, true},
    {"pickup", {1630, 775}, 0, false, true},
    {"dropoff", {1080, 1180}, 0, false, true},
    {"north_stop", {1080, 260}, 0, false, true},
    {"west_stop", {300, 740}, 0, false, true},
    {"east_stop", {1940, 740}, 0, false, true},
    {"clinic", {1940, 1380}, 0, true, true},
    {"park", {770, 1110}, 0, true, false},
    {"newsstand", {820, 570}, 0, true, false},
    {"gas", {1280, 1380}, 0, true, true},
    {"board", {790, 310}, 0, true, false},
    {"old_bus", {1260, 910}, 0, true, false},
    {"riverside", {2690, 550}, 1, true, false},
    {"pier", {3450, 1090}, 1, true, false},
    {"river_bus", {3100, 910}, 1, true, false},
    {"market", {550, 1930}, 2, true, false},
    {"recycle", {1640, 1920}, 2, true, false},
    {"market_bus", {1080, 2250}, 2, true, false},
    {"depot", {2700, 1810}, 3, true, false},
    {"driving_school", {3520, 1770}, 3, true, false},
    {"freight_bus", {3100, 2440}, 3, true, false},
    {"river_stop", {2860, 740}, 1, false, true},
    {"market_stop", {800, 2100}, 2, false, true},
    {"freight_stop", {3100, 1780}, 3, false, true},
}};

struct Title {
    std::string_view id;
    std::string_view title;
};

// Display names of the titled places. The taxi stand has none; texts name it TAXI_STAND.
inline constexpr std::array<Title, 20> TITLES{{
    {"sponsor", "街坊赞助 · 广告"},
    {"home", "合租小院"},
    {"restaurant", "老陈面馆"},
    {"office", "远航写字楼"},
    {"shop", "街角便利店"},
    {"clinic", "社区诊所"},
    {"park", "街心公园"},
    {"newsstand", "报刊亭"},
    {"gas", "南街加油点"},
    {"board", "街坊公告栏"},
    {"old_bus", "老街公交站"},
    {"riverside", "河滨茶歇"},
    {"pier", "河湾钓鱼台"},
    {"river_bus", "河滨公交站"},
    {"market", "灯火夜市"},
    {"recycle", "老周回收铺"},
    {"market_bus", "夜市公交站"},
    {"depot", "南站货运站"},
    {"driving_school", "老马练车场"},
    {"freight_bus", "货运公交站"},
}};

inline constexpr std::string_view TAXI_STAND = "出租车站";

struct Spot {
    std::string_view id;
    Vec2 pos;
};

// The kitchen: the way back to the street, the pickup counter, the sink.
inline constexpr std::array<Spot, 3> INSIDE{{
    {"exit", {500, 625}},
    {"counter", {735, 265}},
    {"wash", {230, 265}},
}};

// The roadwork site on the main east-west street: solid, drawn with cones.
inline constexpr Rect ROADWORK{1340.0, 642.0, 132.0, 62.0};

// The city place with this id, or nullptr.
const Place* find_place(std::string_view id);
// The kitchen spot with this id, or nullptr.
const Spot* find_inside(std::string_view id);
// The display title, or "" for an untitled or unknown id.
std::string_view title_of(std::string_view id);

}  // namespace city_places
