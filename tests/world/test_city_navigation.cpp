#include "world/city_navigation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/city_places.h"
#include "model/district_tables.h"
#include "world/world.h"

namespace {

// The four walls, 50 thick, just outside a room, as every room has them.
std::vector<Rect> boundary(Vec2 size) {
    return {{-50, -50, size.x + 100, 50},
            {-50, size.y, size.x + 100, 50},
            {-50, 0, 50, size.y},
            {size.x, 0, 50, size.y}};
}

// A 640 x 640 room (20 x 20 cells) split by a wall from the top down to y 480: the way from
// the left half to the right half bends round the wall's lower end.
constexpr Rect kSplit{300, 0, 40, 480};
constexpr Vec2 kLeft{100, 100};
constexpr Vec2 kRight{540, 100};

CityNavigation split_room(std::vector<Rect> extra = {}) {
    std::vector<Rect> walls = boundary({640, 640});
    walls.push_back(kSplit);
    walls.insert(walls.end(), extra.begin(), extra.end());
    CityNavigation nav;
    nav.configure({640, 640}, walls);
    return nav;
}

TEST(CityNavigationGrid, CityEdgesAreSolidByEachModesClearance) {
    CityNavigation nav;
    nav.configure(city_places::SIZE, boundary(city_places::SIZE));
    ASSERT_EQ(nav.grids.size(), 2u);
    for (const GridPathFinder& g : nav.grids) {
        EXPECT_EQ(g.width(), 132);
        EXPECT_EQ(g.height(), 82);
    }
    struct Case {
        int grid;
        GridCell cell;
        bool solid;
    };
    const Case cases[] = {
        // On foot only the outermost ring is solid.
        {CityNavigation::WALKING, {0, 40}, true},
        {CityNavigation::WALKING, {1, 40}, false},
        {CityNavigation::WALKING, {60, 0}, true},
        {CityNavigation::WALKING, {60, 1}, false},
        {CityNavigation::WALKING, {131, 40}, true},  // its centre lies past the city's edge
        {CityNavigation::WALKING, {130, 40}, false},
        {CityNavigation::WALKING, {60, 81}, true},
        {CityNavigation::WALKING, {60, 80}, false},
        {CityNavigation::WALKING, {1, 1}, false},
        // At the wheel two on the left and top, three on the right and bottom.
        {CityNavigation::DRIVING, {1, 40}, true},
        {CityNavigation::DRIVING, {2, 40}, false},
        {CityNavigation::DRIVING, {60, 1}, true},
        {CityNavigation::DRIVING, {60, 2}, false},
        {CityNavigation::DRIVING, {129, 40}, true},
        {CityNavigation::DRIVING, {128, 40}, false},
        {CityNavigation::DRIVING, {60, 79}, true},
        {CityNavigation::DRIVING, {60, 78}, false},
        {CityNavigation::DRIVING, {2, 2}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nav.grids[c.grid].is_solid(c.cell), c.solid)
            << "grid " << c.grid << " cell " << c.cell.x << "," << c.cell.y;
}

TEST(CityNavigationGrid, KitchenGridSize) {
    CityNavigation nav;
    nav.configure(city_places::KITCHEN_SIZE, boundary(city_places::KITCHEN_SIZE));
    EXPECT_EQ(nav.grids[0].width(), 32);
    EXPECT_EQ(nav.grids[0].height(), 23);
}

TEST(CityNavigationGrid, NearestCell) {
    CityNavigation nav = split_room();
    struct Case {
        Vec2 point;
        GridCell cell;
    };
    const Case cases[] = {
        {{100, 100}, {3, 3}},
        {{64, 64}, {1, 1}},    // four centres equally near: the first looked at
        {{320, 100}, {8, 3}},  // inside the wall, free columns 8 and 11 equally near
        {{10, 10}, {1, 1}},    // the corner cell itself is solid
        {{-10000, -10000}, {-1, -1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nav.nearest_cell(nav.grids[CityNavigation::WALKING], c.point), c.cell)
            << c.point.x << "," << c.point.y;
}

TEST(CityNavigationSight, ClearSegment) {
    CityNavigation nav = split_room();
    struct Case {
        Vec2 a, b;
        bool driving;
        bool clear;
    };
    const Case cases[] = {
        {kLeft, kRight, false, false},
        {{100, 520}, {540, 520}, false, true},  // below the wall's walking clearance
        {{100, 520}, {540, 520}, true, false},  // but within its driving clearance
        {kLeft, {281, 100}, false, true},
        {kLeft, {282, 100}, false, false},       // the end lies in the grown wall
        {{290, 498}, {350, 498}, false, true},   // along the grown wall's lower edge
        {{290, 497}, {350, 497}, false, false},  // just inside it
    };
    for (const Case& c : cases)
        EXPECT_EQ(nav.clear_segment(c.a, c.b, c.driving), c.clear)
            << c.a.x << "," << c.a.y << " -> " << c.b.x << "," << c.b.y << " driving " << c.driving;
}

TEST(CityNavigationWaypoint, BeforeConfigureHeadsStraightForTheGoal) {
    CityNavigation nav;
    EXPECT_EQ(nav.waypoint(kLeft, kRight), kRight);
    EXPECT_EQ(nav.plans, 0);
}

TEST(CityNavigationWaypoint, GoalInSightIsTheAnswer) {
    CityNavigation nav = split_room();
    const Vec2 goal{200, 500};
    EXPECT_EQ(nav.waypoint(kLeft, goal), goal);
    ASSERT_GE(nav.path.size(), 2u);
    EXPECT_EQ(nav.path.front(), CityNavigation::cell_centre({3, 3}));
    EXPECT_EQ(nav.path.back(), goal);  // in sight of the last centre, so appended
}

TEST(CityNavigationWaypoint, OutOfSightTakesTheLastPathPointBeforeSightIsLost) {
    struct Case {
        const char* what;
        std::vector<Rect> extra;
        bool driving;
        bool round_the_end;  // the answer already lies below the wall's lower end
    };
    const Case cases[] = {
        {"walking", {}, false, true},
        {"driving", {}, true, true},
        // The path passes behind a pillar and comes back into sight below the wall: the
        // answer stops before the pillar.
        {"behind a pillar", {{200, 200, 30, 30}}, false, false},
    };
    for (const Case& c : cases) {
        CityNavigation nav = split_room(c.extra);
        const Vec2 w = nav.waypoint(kLeft, kRight, c.driving);
        ASSERT_FALSE(nav.path.empty()) << c.what;
        EXPECT_EQ(nav.path.back(), kRight) << c.what;
        size_t k = 0;
        while (k < nav.path.size() && nav.path[k] != w) ++k;
        ASSERT_LT(k + 1, nav.path.size()) << c.what << ": not a path point short of the goal";
        for (size_t i = 0; i <= k; ++i)
            EXPECT_TRUE(nav.clear_segment(kLeft, nav.path[i], c.driving)) << c.what << " " << i;
        EXPECT_FALSE(nav.clear_segment(kLeft, nav.path[k + 1], c.driving)) << c.what;
        EXPECT_EQ(w.y > kSplit.bottom(), c.round_the_end) << c.what;
    }
}

TEST(CityNavigationWaypoint, GoalWithinAWallsClearanceEndsOnTheNearestFreeCell) {
    CityNavigation nav = split_room();
    const Vec2 goal{290, 100};  // 10 inside the wall's walking clearance
    const Vec2 w = nav.waypoint(kLeft, goal);
    ASSERT_FALSE(nav.path.empty());
    EXPECT_EQ(nav.path.back(), CityNavigation::cell_centre({8, 3}));  // the goal not appended
    EXPECT_EQ(w, nav.path.back());
}

TEST(CityNavigationWaypoint, DrivingPathKeepsTheCarsClearance) {
    CityNavigation nav = split_room();
    nav.waypoint(kLeft, kRight, false);
    const long walked = nav.plans;
    nav.waypoint(kLeft, kRight, true);  // getting into the taxi on the spot
    EXPECT_EQ(nav.plans, walked + 1);
    // Below the wall only the row of centre 560 is 57 clear of both it and the room's floor.
    const Rect band = kSplit.grown(CityNavigation::DRIVE_CLEARANCE);
    bool passed = false;
    for (Vec2 p : nav.path)
        if (p.x >= band.left() && p.x < band.right()) {
            EXPECT_EQ(p.y, 560) << p.x;
            passed = true;
        }
    EXPECT_TRUE(passed);
}

TEST(CityNavigationWaypoint, MemoAnswersUntilEightUnitsFromTheLastComputation) {
    CityNavigation nav = split_room();
    const Vec2 w = nav.waypoint(kLeft, kRight);
    EXPECT_EQ(nav.waypoint(kLeft + Vec2(5, 0), kRight), w);
    EXPECT_EQ(nav.previous_position, kLeft);
    // 10 from the last computation though only 5 from the last call: computed again, and
    // still in the same start cell, so the path is kept.
    nav.waypoint(kLeft + Vec2{10, 0}, kRight);
    EXPECT_EQ(nav.previous_position, kLeft + Vec2(10, 0));
    EXPECT_EQ(nav.plans, 1);

    struct Miss {
        const char* what;
        Vec2 from, to;
        bool driving;
    };
    const Miss misses[] = {
        {"another goal", kLeft + Vec2{10, 0}, kRight + Vec2{0, 40}, false},
        {"another mode", kLeft + Vec2{10, 0}, kRight + Vec2{0, 40}, true},
    };
    for (const Miss& m : misses) {
        const long before = nav.plans;
        nav.waypoint(m.from, m.to, m.driving);
        EXPECT_EQ(nav.plans, before + 1) << m.what;
        EXPECT_EQ(nav.previous_goal, m.to) << m.what;
    }
}

TEST(CityNavigationWaypoint, NewStartCellPlansAgainFromBesideThePlayer) {
    CityNavigation nav = split_room();
    nav.waypoint(kLeft, kRight);
    ASSERT_EQ(nav.plans, 1);
    const Vec2 moved{150, 100};  // the next cell to the right
    nav.waypoint(moved, kRight);
    EXPECT_EQ(nav.plans, 2);
    EXPECT_EQ(nav.path.front(), CityNavigation::cell_centre({4, 3}));
}

TEST(CityNavigationWaypoint, ConfigureOrAClearedPathForcesAPlan) {
    CityNavigation nav = split_room();
    nav.waypoint(kLeft, kRight);
    nav.path.clear();  // what the game root does while there is no destination
    nav.waypoint(kLeft, kRight);
    EXPECT_EQ(nav.plans, 2);
    EXPECT_FALSE(nav.path.empty());

    std::vector<Rect> walls = boundary({640, 640});
    walls.push_back(kSplit);
    nav.configure({640, 640}, walls);
    EXPECT_TRUE(nav.path.empty());
    EXPECT_EQ(nav.last_key, "");
    nav.waypoint(kLeft, kRight);
    EXPECT_EQ(nav.plans, 3);
}

TEST(CityNavigationWaypoint, UnreachableGoalLeavesThePlayerWhereTheyAre) {
    struct Case {
        const char* what;
        std::vector<Rect> walls;
        Vec2 goal;
    };
    const Case cases[] = {
        // Grown by 18 the block covers every one of the 121 cells round the goal.
        {"inside a block", {{320, 240, 320, 400}}, {500, 440}},
        // A free pocket with a finish cell, but walled in all round.
        {"walled in",
         {{400, 520, 200, 10}, {400, 630, 200, 10}, {400, 520, 10, 120}, {590, 520, 10, 120}},
         {500, 580}},
    };
    for (const Case& c : cases) {
        CityNavigation nav;
        std::vector<Rect> walls = boundary({640, 640});
        walls.insert(walls.end(), c.walls.begin(), c.walls.end());
        nav.configure({640, 640}, walls);
        EXPECT_EQ(nav.waypoint(kLeft, c.goal), kLeft) << c.what;
        EXPECT_TRUE(nav.path.empty()) << c.what;
        // An empty path defeats the memo: every call plans again.
        EXPECT_EQ(nav.waypoint(kLeft + Vec2(1, 0), c.goal), kLeft + Vec2(1, 0)) << c.what;
        EXPECT_EQ(nav.plans, 2) << c.what;
    }
}

// Guidance must lead to every place of the city's table, in each mode the place serves,
// and end close enough that the line reads "前往入口" on arrival.
TEST(CityNavigationCity, EveryPlaceCanBeReachedInItsModes) {
    CityWorld world;
    CityNavigation& nav = world.navigation;
    for (const city_places::Place& p : city_places::PLACES)
        for (bool driving : {false, true}) {
            if (driving ? !p.drive : !p.walk) continue;
            const Vec2 from = city_places::find_place(driving ? "taxi" : "home")->pos;
            nav.path.clear();
            nav.waypoint(from, p.pos, driving);
            ASSERT_FALSE(nav.path.empty()) << p.id << " driving " << driving;
            const Vec2 last =
                nav.path.back() == p.pos ? nav.path[nav.path.size() - 2] : nav.path.back();
            EXPECT_LT(last.distance_to(p.pos), 35.0) << p.id << " driving " << driving;
        }

    world.switch_room(true);
    for (const city_places::Spot& s : city_places::INSIDE) {
        nav.path.clear();
        nav.waypoint(city_places::find_inside("exit")->pos, s.pos);
        ASSERT_FALSE(nav.path.empty()) << s.id;
        EXPECT_EQ(nav.path.back(), s.pos) << s.id;
    }
}

// The drawn route line of every guided trip in the city: it starts and ends where the path
// does, never cuts through a wall (with the mode's clearance), and turns gently: the grid's
// 45-degree steps are pulled straight or rounded into pieces of a few degrees each.
TEST(CityNavigationRouteLine, SmoothWithinTheWallsForEveryPlaceInItsModes) {
    CityWorld world;
    CityNavigation& nav = world.navigation;
    std::vector<Vec2> line;
    for (const city_places::Place& p : city_places::PLACES)
        for (bool driving : {false, true}) {
            if (driving ? !p.drive : !p.walk) continue;
            const Vec2 from = city_places::find_place(driving ? "taxi" : "home")->pos;
            nav.path.clear();
            const Vec2 waypoint = nav.waypoint(from, p.pos, driving);
            nav.smooth_path(line);
            ASSERT_GE(line.size(), 2u) << p.id;
            EXPECT_EQ(line.front(), nav.path.front()) << p.id;
            EXPECT_EQ(line.back(), nav.path.back()) << p.id;
            for (size_t i = 0; i + 1 < line.size(); ++i)
                EXPECT_TRUE(nav.clear_segment(line[i], line[i + 1], driving))
                    << p.id << " driving " << driving << " piece " << i;
            for (size_t i = 1; i + 1 < line.size(); ++i) {
                const Vec2 in = (line[i] - line[i - 1]).normalized();
                const Vec2 out = (line[i + 1] - line[i]).normalized();
                EXPECT_LT(std::acos(std::clamp(in.dot(out), -1.0, 1.0)), 0.35)
                    << p.id << " driving " << driving << " at " << line[i].x << "," << line[i].y;
            }
            // The guidance itself still follows the planned path.
            nav.previous_position = {1e9, 1e9};
            EXPECT_EQ(nav.waypoint(from, p.pos, driving), waypoint) << p.id;
        }
}

// At the wheel the line keeps to the streets the car can use: between every two taxi stops
// (the stand, the stops, the petrol station all lie on a street) every point of it lies on a
// street; from a lawn it joins them once and stays on them.
TEST(CityNavigationRouteLine, AtTheWheelTheLineKeepsToTheStreets) {
    auto on_street = [](Vec2 p) {
        for (const Rect& r : district_tables::ROADS)
            if (p.x >= r.x - 0.5 && p.x <= r.right() + 0.5 && p.y >= r.y - 0.5 &&
                p.y <= r.bottom() + 0.5)
                return true;
        return false;
    };
    // How the line goes on and off the streets, in steps of 4 units: "0" off, "1" on, each
    // change once.
    auto runs = [&](const std::vector<Vec2>& line) {
        std::string out;
        for (size_t i = 0; i + 1 < line.size(); ++i) {
            const double length = line[i].distance_to(line[i + 1]);
            for (double d = 0; d <= length; d += 4.0) {
                const char c =
                    on_street(line[i] + (line[i + 1] - line[i]) * (d / length)) ? '1' : '0';
                if (out.empty() || out.back() != c) out += c;
            }
        }
        return out;
    };
    CityWorld world;
    CityNavigation& nav = world.navigation;
    std::vector<Vec2> line;
    std::vector<Vec2> stops;
    for (const city_places::Place& p : city_places::PLACES)
        if (p.drive) stops.push_back(p.pos);
    for (Vec2 from : stops)
        for (Vec2 to : stops) {
            if (from == to) continue;
            nav.path.clear();
            nav.previous_position = {1e9, 1e9};
            nav.waypoint(from, to, true);
            nav.smooth_path(line);
            ASSERT_GE(line.size(), 2u);
            EXPECT_EQ(runs(line), "1") << from.x << "," << from.y << " -> " << to.x << "," << to.y;
        }
    // From the lawns of the park's block and the market's, to the far side of the city.
    for (Vec2 lawn : {Vec2{620, 1000}, Vec2{1500, 1800}}) {
        nav.path.clear();
        nav.previous_position = {1e9, 1e9};
        nav.waypoint(lawn, city_places::find_place("freight_stop")->pos, true);
        nav.smooth_path(line);
        EXPECT_EQ(runs(line), "01") << lawn.x << "," << lawn.y;
    }
    // On foot it may cross a lawn.
    nav.path.clear();
    nav.previous_position = {1e9, 1e9};
    nav.waypoint({620, 1000}, city_places::find_place("shop")->pos, false);
    nav.smooth_path(line);
    EXPECT_NE(runs(line), "1");
}

}  // namespace
