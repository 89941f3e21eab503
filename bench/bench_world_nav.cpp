#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/geometry.h"
#include "model/city_places.h"
#include "model/district_tables.h"
#include "world/city_navigation.h"

namespace {

Vec2 at(const char* id) {
    return city_places::find_place(id)->pos;
}

// The open city's walls, raised from the place and district tables the way the world
// raises them: boundary, buildings, trees, props, roadwork, sponsor board, river, cones.
std::vector<Rect> city_walls() {
    const Vec2 size = city_places::SIZE;
    std::vector<Rect> walls = {{-50, -50, size.x + 100, 50},
                               {-50, size.y, size.x + 100, 50},
                               {-50, 0, 50, size.y},
                               {size.x, 0, 50, size.y}};
    for (const char* id : {"home", "restaurant", "office", "shop"})
        walls.push_back({at(id) + Vec2{-192, -320}, {384, 295}});
    auto tree = [&](Vec2 p) { walls.push_back({p - Vec2{14, 18}, {28, 30}}); };
    for (double x : {220.0, 900.0, 1270.0, 2000.0})
        for (double y : {270.0, 555.0, 940.0, 1270.0}) {
            const Vec2 p{x, y};
            if (p.distance_to(at("sponsor")) < 85 || p.distance_to(at("clinic")) < 170 ||
                p.distance_to(at("gas")) < 170)
                continue;
            tree(p);
        }
    struct Prop {
        Vec2 p;
        double w;
    };
    for (Prop s : {Prop{at("newsstand"), 190}, Prop{at("clinic"), 225}, Prop{at("park"), 190},
                   Prop{at("gas"), 215}})
        walls.push_back({s.p + Vec2{-0.39 * s.w, -0.7 * s.w - 25}, {0.78 * s.w, 0.59 * s.w}});
    walls.push_back(city_places::ROADWORK);
    for (Prop d : {Prop{at("market"), 360}, Prop{at("depot"), 420}, Prop{at("pier"), 240},
                   Prop{at("recycle"), 320}, Prop{at("driving_school"), 300},
                   Prop{at("riverside"), 260}, Prop{{295, 1900}, 185}, Prop{{825, 1900}, 185},
                   Prop{{2520, 1030}, 190}, Prop{{3800, 1750}, 180}})
        walls.push_back({d.p + Vec2{-0.39 * d.w, -0.66 * d.w - 25}, {0.78 * d.w, 0.58 * d.w}});
    walls.push_back({at("sponsor") + Vec2{-65, -48}, {130, 28}});
    walls.push_back(district_map::RIVER);
    for (Vec2 c : district_map::CONES) walls.push_back({c - Vec2{10, 9}, {20, 20}});
    for (Vec2 p : {Vec2{2410, 300}, Vec2{2890, 400}, Vec2{3290, 350}, Vec2{3330, 850},
                   Vec2{2460, 1160}, Vec2{2850, 1170}, Vec2{300, 1680}, Vec2{1880, 1680},
                   Vec2{380, 2340}, Vec2{1810, 2360}, Vec2{2360, 1550}, Vec2{3960, 1680}})
        tree(p);
    return walls;
}

// The worst frame for guidance: the player jumps between two cells every frame, so neither
// the memo nor the kept path can answer and every call plans across the city.
void run_replanning(benchmark::State& state, Vec2 start, Vec2 goal, bool driving) {
    CityNavigation nav;
    nav.configure(city_places::SIZE, city_walls());
    const Vec2 starts[2] = {start, start + Vec2{40, 0}};
    int frame = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(nav.waypoint(starts[frame & 1], goal, driving));
        ++frame;
    }
    if (nav.path.empty()) state.SkipWithError("no route across the city");
    if (nav.plans < frame) state.SkipWithError("the memo answered a call");
    state.counters["path_points"] = static_cast<double>(nav.path.size());
}

void BM_WalkingWaypointPlansEveryFrame(benchmark::State& state) {
    run_replanning(state, at("home") + Vec2{0, 60}, at("driving_school"), false);
}
BENCHMARK(BM_WalkingWaypointPlansEveryFrame)->Unit(benchmark::kMicrosecond);

void BM_DrivingWaypointPlansEveryFrame(benchmark::State& state) {
    run_replanning(state, {600, 740}, at("freight_stop"), true);
}
BENCHMARK(BM_DrivingWaypointPlansEveryFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
