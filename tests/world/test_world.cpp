/*
 * Puts a CityWorld into a room and an hour and checks what it answers and draws: places in reach,
 * speed limits, light, walls, lamps, labels and pictures. A new world starts in the city, and
 * switch_room() rebuilds walls, trees, lamps and street life, so a test picks its room before it
 * asks or draws. update_life() applies the hour and the taxi trip, and draw() records calls on a
 * canvas, where the tests count kinds and compare texts and positions. clear_spot(), which moves a
 * box out from under panels, is also checked by itself.
 */
#include "world/world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/headless/recording_canvas.h"
#include "engine/texture.h"
#include "model/city_places.h"
#include "model/district_tables.h"

namespace {

using city_places::Place;

// An empty expected id means that no place answers.
struct NearestCase {
    const char* name;
    bool inside;
    Vec2 pos;
    bool driving;
    const char* expected;
};

TEST(CityWorldNearest, PicksThePlaceOfTheModeWithinReach) {
    // The reach is a straight-line distance below 94. The diagonal case is 56.4 across and 75.2
    // down, which makes 94, so it is out just like 94 along one axis.
    const NearestCase cases[] = {
        {"pure taxi stop on foot", false, {1630, 775}, false, ""},
        {"pure taxi stop at the wheel", false, {1630, 775}, true, "pickup"},
        {"home at the wheel", false, {470, 550}, true, ""},
        {"home on foot", false, {470, 550}, false, "home"},
        {"clinic on foot", false, {1940, 1380}, false, "clinic"},
        {"clinic at the wheel", false, {1940, 1380}, true, "clinic"},
        {"stand at the wheel", false, {980, 740}, true, "taxi"},
        {"petrol at the wheel", false, {1280, 1380}, true, "gas"},
        {"94 away is out of reach", false, {470 + 94, 550}, false, ""},
        {"93.9 away is at hand", false, {470 + 93.9, 550}, false, "home"},
        {"94 away diagonally", false, {470 + 94 * 0.6, 550 + 94 * 0.8}, false, ""},
        {"kitchen counter", true, {735, 300}, false, "counter"},
        {"kitchen sink", true, {230, 265}, false, "wash"},
        {"kitchen door", true, {500, 625}, false, "exit"},
        {"kitchen middle", true, {500, 400}, false, ""},
        {"city id at its own point in the kitchen", true, {1610, 550}, false, ""},
        {"nothing to drive to in the kitchen", true, {735, 265}, true, ""},
    };
    CityWorld world;
    for (const NearestCase& c : cases) {
        // nearest() looks only at the places of the current room, so after this switch the
        // restaurant's own point finds nothing.
        world.switch_room(c.inside);
        EXPECT_EQ(world.nearest(c.pos, c.driving), c.expected) << c.name;
    }
}

TEST(CityWorldNearest, EveryPlaceAnswersAtItsOwnPointOnlyInItsModes) {
    CityWorld world;
    int walk = 0, drive = 0;
    for (const Place& p : city_places::PLACES) {
        // This also fails if two places of the same mode share a point, since the later one would
        // never be returned.
        EXPECT_EQ(world.nearest(p.pos, false), p.walk ? p.id : "") << p.id;
        EXPECT_EQ(world.nearest(p.pos, true), p.drive ? p.id : "") << p.id;
        walk += p.walk;
        drive += p.drive;
    }
    // The loop compares the table with itself and would accept a place that was dropped or lost a
    // mode; the totals catch that.
    EXPECT_EQ(walk, 21);
    EXPECT_EQ(drive, 11);
}

TEST(CityWorldNearest, EqualDistancesGoToTheEarlierPlaceAndCloserWins) {
    const std::array<Place, 4> table{{
        {"walk_only_near", {0, 20}, 0, true, false},
        {"first", {50, 0}, 0, true, true},
        {"second", {-50, 0}, 0, true, true},
        {"third", {0, -50}, 0, true, true},
    }};
    std::array<Place, 3> ties{table[1], table[2], table[3]};
    // From (0, -10) third is 40 away and the other two about 51, so distance decides before order
    // does.
    EXPECT_EQ(CityWorld::pick_nearest(ties, {0, -10}, true), "third");  // closer, though last
    EXPECT_EQ(CityWorld::pick_nearest(ties, {0, 0}, true), "first");    // all three at 50
    // The swap changes the order and not the distances, so a tie has to follow the table.
    std::swap(ties[0], ties[1]);
    EXPECT_EQ(CityWorld::pick_nearest(ties, {0, 0}, true), "second");
    // On foot the place at 20 wins over the three at 50.
    EXPECT_EQ(CityWorld::pick_nearest(table, {0, 0}, false), "walk_only_near");
    EXPECT_EQ(CityWorld::pick_nearest(table, {0, 0}, true),
              "first");  // the nearer one is walk-only
}

// The training ground is decided before the streets: (3500, 2100) gets 290, while (3229.9, 2100),
// on the same street but outside the ground, gets 300. Off both the limit is 145. A street
// includes its top edge, so y 640 gives 350 and 639.9 gives 145.
TEST(CityWorld, SpeedLimitByZone) {
    struct Case {
        Vec2 pos;
        double limit;
    } cases[] = {
        {{1400, 740}, 350},                         // main east-west street
        {{1080, 1000}, 350},                        // main north-south street
        {{0, 640}, 350},                            // its top-left corner belongs to it
        {{0, 639.9}, 145},     {{100, 300}, 300},   // a 140-wide street
        {{2100, 2100}, 300},                        // crossing of two narrow streets
        {{3500, 1950}, 290},                        // training ground, off the roads
        {{3500, 2100}, 290},                        // training ground beats the street crossing it
        {{3229.9, 2100}, 300}, {{1610, 550}, 145},  // the noodle shop's door
    };
    CityWorld world;
    for (const Case& c : cases)
        EXPECT_EQ(world.speed_limit(c.pos), c.limit) << c.pos.x << "," << c.pos.y;
}

// Blended channels carry rounding, so they are compared within 0.001; alpha is left out.
bool near_color(Color a, Color b) {
    return std::abs(a.r - b.r) < 1e-3 && std::abs(a.g - b.g) < 1e-3 && std::abs(a.b - b.b) < 1e-3;
}

// The colour blends over three stretches of 120 minutes: night to white from 300, white to dusk
// from 1020 and dusk to night from 1140. In between it holds. Minute 360 is 60 / 120 = 0.5 of the
// way, and 419.999 is almost white already, so nothing jumps at 420.
TEST(CityWorld, LightColourAcrossTheDay) {
    const Color night = Color::hex("596d98"), white(1, 1, 1), dusk = Color::hex("d8aa85");
    struct Case {
        double minute;
        Color expected;
    } cases[] = {
        {0, night},
        {299, night},
        {300, night},
        {360, night.lerp(white, 0.5)},
        {419.999, night.lerp(white, 0.99999 - 0.00001)},
        {420, white},
        {1019, white},
        {1020, white},
        {1080, white.lerp(dusk, 0.5)},
        {1140, dusk},
        {1200, dusk.lerp(night, 0.5)},
        {1260, night},
        {1439, night},
    };
    CityWorld world;
    for (const Case& c : cases)
        EXPECT_TRUE(near_color(world.light_color(c.minute), c.expected)) << c.minute;
    // Indoors the colour is fixed, so the same minutes must now give one and the same value.
    world.switch_room(true);
    for (const Case& c : cases)
        EXPECT_TRUE(near_color(world.light_color(c.minute), Color::hex("fff2d9"))) << c.minute;
}

TEST(CityWorld, TargetPointOnlyInTheCurrentRoom) {
    CityWorld world;
    EXPECT_EQ(world.target_point("restaurant"), Vec2(1610, 550));
    // A place of the other room gives the same answer as an empty id, so one comparison with
    // NO_TARGET covers both.
    EXPECT_EQ(world.target_point("counter"), CityWorld::NO_TARGET);
    EXPECT_EQ(world.target_point(""), CityWorld::NO_TARGET);
    world.switch_room(true);
    EXPECT_EQ(world.target_point("counter"), Vec2(735, 265));
    EXPECT_EQ(world.target_point("restaurant"), CityWorld::NO_TARGET);
}

// The marker is the only thing of the kitchen drawn as a ring; the route only as a polyline.
TEST(CityWorld, MarkerAndRouteOnlyForATargetInThisRoom) {
    CityWorld world;
    world.switch_room(true);
    engine::RecordingCanvas canvas;
    auto rings = [&](const char* destination) {
        world.destination = destination;
        // Starts a new list of calls, so each count belongs to a single drawing.
        canvas.begin_frame();
        world.draw(canvas);
        return canvas.count(engine::Canvas::Kind::Ring);
    };
    // The restaurant is a place of the city and has no target point in here, which makes this the
    // number of rings without a marker.
    size_t without = rings("restaurant");
    EXPECT_EQ(rings("counter"), without + 1);
    EXPECT_EQ(rings(""), without);

    // The destination is still empty from the last call above, so the route depends on the path
    // alone.
    world.navigation.path = {{500, 600}, {600, 400}, {735, 265}};
    canvas.begin_frame();
    world.draw(canvas);
    size_t with_route = canvas.count(engine::Canvas::Kind::Polyline);
    // A line needs two points, so a path cut down to one must draw one polyline fewer.
    world.navigation.path.resize(1);
    canvas.begin_frame();
    world.draw(canvas);
    EXPECT_EQ(canvas.count(engine::Canvas::Kind::Polyline) + 1, with_route);
}

TEST(CityWorld, KitchenWalls) {
    CityWorld world;
    std::vector<Rect> handed;
    // The listener reads the walls while the signal is being sent, which proves that rebuilt fires
    // after the new walls are in place. Listeners may rely on that order.
    world.rebuilt.connect([&] { handed = world.walls(); });
    world.switch_room(true);
    // Four walls, 50 thick, surround the 1000 by 720 room from outside, then come five blocks
    // inside it. The comparison covers the order as well as the sizes.
    const std::vector<Rect> expected = {
        {-50, -50, 1100, 50}, {-50, 720, 1100, 50}, {-50, 0, 50, 720},
        {1000, 0, 50, 720},   {70, 70, 860, 110},   {120, 180, 220, 55},
        {620, 180, 260, 55},  {150, 385, 120, 70},  {720, 385, 120, 70},
    };
    EXPECT_EQ(world.walls(), expected);
    EXPECT_EQ(handed, expected);
    EXPECT_TRUE(world.trees.empty());
    EXPECT_TRUE(world.night_lamps.empty());
    EXPECT_FALSE(world.house_lamp.has_value());
    ASSERT_EQ(world.navigation.grids.size(), 2u);
    // Grid cells are 32 wide and a part cell counts as a whole one: 1000 / 32 = 31.25 gives 32
    // columns, 720 / 32 = 22.5 gives 23 rows.
    EXPECT_EQ(world.navigation.grids[0].width(), 32);
    EXPECT_EQ(world.navigation.grids[0].height(), 23);
    ASSERT_TRUE(world.street_life);
    EXPECT_TRUE(world.street_life->inside);
    EXPECT_EQ(world.street_life->walkers.size(), 2u);
}

// Finds a wall wherever it stands in the list. The tolerance is needed because sums such as 570 -
// 133 - 25 may round differently when the world works them out in another order.
bool has_wall(const std::vector<Rect>& walls, const Rect& r) {
    return std::any_of(walls.begin(), walls.end(), [&](const Rect& w) {
        return std::abs(w.x - r.x) < 1e-9 && std::abs(w.y - r.y) < 1e-9 &&
               std::abs(w.w - r.w) < 1e-9 && std::abs(w.h - r.h) < 1e-9;
    });
}

TEST(CityWorld, CityWallsAndTrees) {
    CityWorld world;
    world.switch_room(true);
    world.switch_room(false);  // a rebuild starts from nothing
    const std::vector<Rect>& walls = world.walls();
    // 4 boundary, 4 buildings, 13 + 12 trees, 4 street props, roadwork, 10 district props,
    // river, 5 cones, sponsor board.
    EXPECT_EQ(walls.size(), 55u);
    EXPECT_EQ(walls[0], Rect(-50, -50, 4300, 50));
    EXPECT_EQ(walls[3], Rect(4200, 0, 50, 2600));
    // The block ends at y 230 + 295 = 525, which is 25 above the home's own point at 550, so that
    // point stays free to stand on.
    EXPECT_EQ(walls[4], Rect(470 - 192, 550 - 320, 384, 295));  // the home
    EXPECT_EQ(world.trees.size(), 25u);
    // Spots that must stay without a tree; the first is right beside the sponsor board at (1260,
    // 555).
    for (Vec2 gone : {Vec2{1270, 555}, Vec2{1270, 1270}, Vec2{2000, 1270}})
        EXPECT_EQ(std::count(world.trees.begin(), world.trees.end(), gone), 0);
    // The tree at (220, 270) blocks from (206, 252) to (234, 282), a small area around its point.
    EXPECT_TRUE(has_wall(walls, Rect(220 - 14, 270 - 18, 28, 30)));  // a grid tree
    EXPECT_TRUE(has_wall(walls, city_places::ROADWORK));
    EXPECT_TRUE(has_wall(walls, district_tables::RIVER));
    EXPECT_TRUE(has_wall(walls, Rect(3490 - 10, 2050 - 9, 20, 20)));               // a cone
    EXPECT_TRUE(has_wall(walls, Rect(1260 - 65, 555 - 48, 130, 28)));              // sponsor board
    EXPECT_TRUE(has_wall(walls, Rect(820 - 74.1, 570 - 133 - 25, 148.2, 112.1)));  // newsstand
    EXPECT_TRUE(has_wall(walls, Rect(550 - 140.4, 1930 - 237.6 - 25, 280.8, 208.8)));  // market
    // 4200 / 32 = 131.25, so the city's grid has 132 columns.
    EXPECT_EQ(world.navigation.grids[0].width(), int(std::ceil(4200 / 32.0)));
    EXPECT_FALSE(world.street_life->inside);
}

TEST(CityWorld, RoadworkConesStandInARowOnTheSite) {
    const Rect& site = city_places::ROADWORK;
    // Cones are 16 wide and start 25 apart, which leaves a gap of 9: cone 0 covers 1344 to 1360
    // and cone 1 starts at 1369. The sixth starts at 1344 + 125 = 1469.
    for (int k = 0; k < 6; ++k) {
        const std::array<Vec2, 3> cone = CityWorld::roadwork_cone(k);
        EXPECT_DOUBLE_EQ(cone[0].x, 1344.0 + 25.0 * k);
        EXPECT_TRUE(site.contains(cone[0])) << "cone " << k;
        EXPECT_DOUBLE_EQ(cone[1].x - cone[0].x, 16.0);
        EXPECT_DOUBLE_EQ(cone[2].y, 674.0);
        // Cone 0 has no neighbour on its left to compare with.
        if (k > 0) {
            EXPECT_GT(cone[0].x, CityWorld::roadwork_cone(k - 1)[1].x) << k;
        }
    }
    EXPECT_DOUBLE_EQ(CityWorld::roadwork_cone(0)[0].x, 1344.0);
}

// The night lamps burn after minute 1020 and before 420, with both edges dark. The porch light
// needs the improved home as well.
TEST(CityWorld, LampsFollowTheNightAndTheRenovation) {
    struct Case {
        double minute;
        bool improved;
        bool night_lit;
        bool porch_lit;
    } cases[] = {
        {1020, true, false, false}, {1021, true, true, true},   {419, true, true, true},
        {420, true, false, false},  {1021, false, true, false},
    };
    CityWorld world;
    ASSERT_EQ(world.night_lamps.size(), 3u);
    // One world goes through the cases in turn, so the lamps have to go out again as well as come
    // on.
    for (const Case& c : cases) {
        // Set before update_life(), which works out the porch light from it.
        world.home_improved = c.improved;
        world.update_life(c.minute, std::nullopt, TaxiStage::none, false);
        for (const CityLight& lamp : world.night_lamps)
            EXPECT_EQ(lamp.enabled, c.night_lit) << c.minute;
        // The lamp itself appears with the renovation at any hour; the night decides only whether
        // it gives light.
        EXPECT_EQ(world.house_lamp->visible, c.improved);
        EXPECT_EQ(world.porch_light->enabled, c.porch_lit) << c.minute;
    }
}

TEST(CityWorld, PassengerWaitsAtThePickupStopOnly) {
    CityWorld world;
    TaxiTrip trip;
    trip.from = "pickup";
    world.update_life(600, trip, TaxiStage::pickup, false);
    EXPECT_TRUE(world.street_life->show_passenger);
    // The passenger stands 68 below the point of the pickup place, at y 843.
    EXPECT_EQ(world.street_life->passenger_point, Vec2(1630, 775 + 68));
    world.update_life(600, trip, TaxiStage::passenger, false);
    EXPECT_FALSE(world.street_life->show_passenger);
    // The stage alone is not enough: without a trip there is no place to wait at.
    world.update_life(600, std::nullopt, TaxiStage::pickup, false);
    EXPECT_FALSE(world.street_life->show_passenger);
}

// An actor is two callbacks, one giving its foot line and one drawing it. The world sorts by the
// foot line, and the smaller value is drawn first, behind the others.
TEST(CityWorld, ActorsDrawByFootLineAmongEachOther) {
    CityWorld world;
    world.switch_room(true);
    std::vector<int> order;
    // Captured by reference, so the world has to ask for the foot line again at each draw; a value
    // stored when the actor was added would keep the old order after the swap.
    double low = 500, high = 100;
    world.add_actor([&] { return low; }, [&](engine::Canvas&) { order.push_back(1); });
    // The returned id is the handle for taking this actor out again later.
    auto id = world.add_actor([&] { return high; }, [&](engine::Canvas&) { order.push_back(2); });
    engine::RecordingCanvas canvas;
    world.draw(canvas);
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
    std::swap(low, high);
    order.clear();
    world.draw(canvas);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    world.remove_actor(id);
    order.clear();
    world.draw(canvas);
    EXPECT_EQ(order, (std::vector<int>{1}));
}

}  // namespace

namespace {

// The nearest free spot, or none: a box under a panel moves out the shortest way, past two
// panels if it must, never farther than the reach, never mostly off the screen.
TEST(LabelPlacement, ClearSpot) {
    // A moved box keeps 4 units from the panel. The objective panel ends at 150, so the box goes
    // down by 54 to 154; a short move up would put it under the status panel.
    const Rect box{300, 100, 120, 40};
    const std::vector<Rect> status = {{16, 14, 560, 78}};
    const std::vector<Rect> objective = {{16, 14, 560, 78}, {16, 100, 560, 50}};
    // The third panel ends at 194, so the way down leads to 198, a move of 98 and out of reach. A
    // box at x 500 instead passes the right end at 576 + 4 = 580, a move of 80. From x 300 that
    // way takes 280, so it gets no spot.
    const std::vector<Rect> stacked = {{16, 14, 560, 78}, {16, 100, 560, 50}, {16, 154, 560, 40}};
    const Rect canvas{0, 0, 1280, 720};
    // Reaches from x -160 to 1440. The box beside the corner panel moves to 1280 + 4 = 1284, which
    // is inside this screen but wholly off the canvas. Left and up would each take 94, which is
    // beyond the reach, so the same box finds no spot on the canvas.
    const Rect wide{-160, 0, 1600, 720};  // a 20:9 screen
    struct Case {
        const char* what;
        Rect box;
        std::vector<Rect> cover;
        std::optional<Rect> spot;
        Rect screen;
    };
    const Case cases[] = {
        {"clear already", box, status, box, canvas},
        {"out below the objective panel", box, objective, Rect{300, 154, 120, 40}, canvas},
        {"out past the end of the panels", Rect{500, 100, 120, 40}, stacked,
         Rect{580, 100, 120, 40}, canvas},
        {"no room within reach", box, stacked, std::nullopt, canvas},
        {"only off the screen",
         Rect{1230, 650, 60, 40},
         {{1200, 600, 80, 120}},
         std::nullopt,
         canvas},
        {"beside the canvas on a wide screen",
         Rect{1230, 650, 60, 40},
         {{1200, 600, 80, 120}},
         Rect{1284, 650, 60, 40},
         wide},
    };
    for (const Case& c : cases) EXPECT_EQ(clear_spot(c.box, c.cover, c.screen), c.spot) << c.what;
}

// The labels come after everyone standing on the ground, so nobody hides a name; one under
// the interface moves clear of it whole, or is left out when there is no room near its place.
TEST(CityWorld, LabelsAreDrawnOverThePeopleAndKeepClearOfTheHud) {
    CityWorld world;
    world.switch_room(true);
    engine::RecordingCanvas canvas;
    size_t actor_at = 0;
    world.add_actor([] { return 300.0; },
                    [&](engine::Canvas& c) {
                        // The number of calls so far is the index that the rectangle below will
                        // get, so texts drawn after the actor have a larger one.
                        actor_at = canvas.calls().size();
                        c.rect({480, 60, 40, 80}, Color(1, 0, 0, 1));
                    });
    const char* title = "老陈面馆 · 后厨";
    // Looks through the labels of the last drawing, so it tells something only after draw().
    auto title_box = [&]() -> std::optional<Rect> {
        for (const CityWorld::ShownLabel& l : world.shown_labels())
            if (l.text == title) return l.box;
        return std::nullopt;
    };
    world.draw(canvas);
    const auto& calls = canvas.calls();
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].kind == engine::Canvas::Kind::Text) {
            EXPECT_GT(i, actor_at) << calls[i].text;
        }
    }
    ASSERT_TRUE(title_box());

    const Rect panel{16, 100, 560, 82};
    // Read while drawing, so it has to be set before draw().
    world.hud_cover = {panel};
    canvas.begin_frame();
    world.draw(canvas);
    ASSERT_TRUE(title_box());
    EXPECT_FALSE(title_box()->intersects(panel));
    // The listed box and the painted text are checked separately, because a label could be listed
    // in its new place and still be painted in the old one.
    const engine::Canvas::Call* text = canvas.find_text(title);
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(text->bounds.intersects(panel));

    // With the top 300 units covered there is no free spot near enough, so the title must be
    // missing from the list and from the canvas instead of lying under the panel.
    world.hud_cover = {{0, 0, 1280, 300}};
    canvas.begin_frame();
    world.draw(canvas);
    EXPECT_FALSE(title_box());
    EXPECT_FALSE(canvas.has_text(title));
    EXPECT_TRUE(canvas.has_text("回到街上"));  // far from it, at the door
}

// Searches for the file name inside the recorded text, so a folder in front of it or an ending
// behind it makes no difference.
size_t taxi_pictures(const engine::RecordingCanvas& canvas) {
    size_t n = 0;
    for (const auto& call : canvas.calls())
        if (call.kind == engine::Canvas::Kind::Texture &&
            call.text.find("taxi.svg") != std::string::npos)
            ++n;
    return n;
}

TEST(CityWorld, CityLabelsAndTheParkedTaxi) {
    // The project folder is passed so that the taxi's picture can be loaded and counted.
    CityWorld world(HALFWAY_SOURCE_DIR);
    engine::RecordingCanvas canvas;
    // The whole city on the screen: labels off it are not drawn.
    canvas.scale(0.25);
    world.draw(canvas);
    for (const auto& t : city_places::TITLES) EXPECT_TRUE(canvas.has_text(t.title)) << t.id;
    for (const auto& d : district_tables::DISTRICTS) EXPECT_TRUE(canvas.has_text(d.name));
    for (const char* text : {"出租车站", "施工 · 减速绕行", "东街路口", "货运区路口"})
        EXPECT_TRUE(canvas.has_text(text)) << text;
    EXPECT_FALSE(canvas.has_text("小院 · 已整修"));
    EXPECT_EQ(taxi_pictures(canvas), 1u);

    // Both flags take effect at the next drawing without a rebuild: the yard changes its title and
    // the parked taxi disappears.
    world.home_improved = true;
    world.taxi_out = true;
    canvas.begin_frame();
    // begin_frame() resets the scale, so it is set again; otherwise much of the 4200 by 2600 city
    // would be off the screen and its labels left out.
    canvas.scale(0.25);
    world.draw(canvas);
    EXPECT_TRUE(canvas.has_text("小院 · 已整修"));
    EXPECT_FALSE(canvas.has_text("合租小院"));
    EXPECT_EQ(taxi_pictures(canvas), 0u);
}

// With the whole city on the screen every picture is drawn: from its own cell of its sheet,
// or, where the sheet is missing or cannot be read, as its footprint. Either way the sheet
// is read once, not again on the next frame.
TEST(CityWorld, EachPictureIsItsCellOrWithoutItsSheetItsFootprint) {
    namespace fs = std::filesystem;
    const fs::path broken = fs::temp_directory_path() / "halfway-broken-art";
    fs::create_directories(broken / "assets" / "art");
    // This folder has one sheet that cannot be read and lacks the rest, so both kinds of failure
    // occur in one pass. The unnamed stream closes at the end of the statement, so the file is
    // complete before a world opens it.
    std::ofstream(broken / "assets" / "art" / "buildings.png") << "\x89PNG\r\n\x1a\n torn off";
    for (const std::string& dir : {std::string(HALFWAY_SOURCE_DIR), broken.string()}) {
        const bool art = dir == HALFWAY_SOURCE_DIR;
        CityWorld world(dir);
        engine::RecordingCanvas canvas;
        int reads = 0;
        for (int frame = 0; frame < 2; ++frame) {
            canvas.begin_frame();
            canvas.scale(0.25);
            world.draw_scene(canvas);
            // The first frame may read sheets as it meets them. The total kept here must not grow
            // in the second, which means a failed read has to be remembered too.
            if (frame == 0) reads = canvas.textures().file_reads();
        }
        EXPECT_EQ(canvas.textures().file_reads(), reads) << dir;
        for (const CityPicture& p : world.pictures) {
            const std::string cell = p.sheet + "#" + std::to_string(p.cell);
            // Recorded bounds are in screen units, so the footprint is brought to the same quarter
            // size before comparing.
            const Rect f{p.footprint.x * 0.25, p.footprint.y * 0.25, p.footprint.w * 0.25,
                         p.footprint.h * 0.25};
            // Several pictures may use the same cell, so the name is not enough and the centre's x
            // has to match as well. A footprint box is compared by position and size on both axes.
            bool as_cell = false, as_footprint = false;
            for (const auto& call : canvas.calls()) {
                if (call.kind == engine::Canvas::Kind::Texture &&
                    call.text.find(cell) != std::string::npos &&
                    std::abs(call.bounds.center().x - p.center.x * 0.25) < 1e-6)
                    as_cell = true;
                if (call.kind == engine::Canvas::Kind::RoundedBox &&
                    std::abs(call.bounds.x - f.x) < 1e-6 && std::abs(call.bounds.y - f.y) < 1e-6 &&
                    std::abs(call.bounds.w - f.w) < 1e-6 && std::abs(call.bounds.h - f.h) < 1e-6)
                    as_footprint = true;
            }
            // Exactly one of the two may be found: with its sheet a picture must not leave a
            // footprint box as well, and without it no texture may be recorded.
            EXPECT_EQ(as_cell, art) << cell;
            EXPECT_EQ(as_footprint, !art) << cell;
        }
    }
    fs::remove_all(broken);
}

}  // namespace
