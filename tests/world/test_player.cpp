/*
 * Moves a player body through fixed physics steps, on foot and at the wheel, and checks how it
 * moves, collides, leads the camera and is drawn. A test sets walls, mode, position and the wished
 * direction, runs physics_process in a loop, then reads back speed, position, frame or the signals
 * sent. A listener connected before the first step collects those signals. The camera tests go
 * through process and jump_to instead, and the drawing tests inspect recorded canvas calls rather
 * than pixels.
 */
#include "world/player.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/headless/recording_canvas.h"

namespace {

const double kPi = std::numbers::pi;
// One step is a sixtieth of a second, so step counts below read as times: 15 are 0.25 s, 120 are 2
// s.
const double kDt = engine::PHYSICS_DT;

// The four walls just outside a room, as the world builds them.
std::vector<Rect> boundary(double w, double h) {
    // The top and bottom walls reach 50 past each side and so close the corners that the side
    // walls leave open.
    return {{-50, -50, w + 100, 50}, {-50, h, w + 100, 50}, {-50, 0, 50, h}, {w, 0, 50, h}};
}

struct Events {
    std::vector<double> bumps;
    std::vector<std::pair<double, double>> travels;
    // The connected slots hold this object's address, so it must stay where it was built for as
    // long as the player sends signals.
    explicit Events(CityPlayer& p) {
        p.bumped.connect([this](double s) { bumps.push_back(s); });
        p.traveled.connect([this](double d, double dt) { travels.push_back({d, dt}); });
    }
};

// A taxi at (100, 300) heading right, already at `speed`, toward a wall at x = 200.
struct CarAtWall {
    CityPlayer p;
    // Declared after p, because its initialiser connects to p, which must already exist.
    Events ev{p};
    explicit CarAtWall(double speed) {
        p.set_walls({{200, 200, 20, 200}});
        p.set_driving(true);
        p.set_position({100, 300});
        // With the limit equal to the starting speed the car neither speeds up nor slows on the
        // way, so the bump reports exactly this speed.
        p.road_speed_limit = speed;
        p.direction = {1, 0};
        p.car_speed = speed;
    }
    // Steps until the car stands; false when it never does.
    bool drive_until_stopped(int max_steps = 600) {
        // Even at 60 the 100 units to the wall take less than 1.7 s, so 600 steps, ten seconds,
        // run out only if the car fails to stop.
        for (int i = 0; i < max_steps; ++i) {
            p.physics_process(kDt);
            if (p.car_speed == 0.0) return true;
        }
        return false;
    }
};

TEST(PlayerCar, StopsDeadAtTheFirstTouchAndBumpsOnlyAboveSeventy) {
    // 70 and 71 lie on either side of the threshold: exactly 70 is still silent.
    struct Case {
        double speed;
        bool bumps;
    } cases[] = {{60, false}, {70, false}, {71, true}, {350, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        CarAtWall car(c.speed);
        ASSERT_TRUE(car.drive_until_stopped());
        // Nose (half the length ahead of the centre) against the wall, no slide sideways.
        EXPECT_NEAR(car.p.position().x, 200 - CityPlayer::CAR_LENGTH / 2, 0.1);
        EXPECT_DOUBLE_EQ(car.p.position().y, 300);
        EXPECT_EQ(car.p.velocity, Vec2{});
        ASSERT_EQ(car.ev.bumps.size(), c.bumps ? 1u : 0u);
        if (c.bumps) {
            EXPECT_DOUBLE_EQ(car.ev.bumps[0], c.speed);
        }
    }
}

TEST(PlayerCar, BumpCooldownRunsOnlyWhileDriving) {
    CarAtWall car(350);
    ASSERT_TRUE(car.drive_until_stopped());
    ASSERT_EQ(car.ev.bumps.size(), 1u);
    // Each stop leaves the speed at 0, so it has to be set again, along with a position short of
    // the wall, to get another hit.
    auto hit_again = [&] {
        car.p.set_position({120, 300});
        car.p.car_speed = 350;
        car.p.road_speed_limit = 350;
        car.drive_until_stopped();
    };
    hit_again();  // well within 1.2 s
    EXPECT_EQ(car.ev.bumps.size(), 1u);

    // Two seconds on foot do not count down the cooldown.
    car.p.set_driving(false);
    for (int i = 0; i < 120; ++i) car.p.physics_process(kDt);
    car.p.set_driving(true);
    hit_again();
    EXPECT_EQ(car.ev.bumps.size(), 1u);

    // Standing at the wheel does.
    car.p.direction = {};
    // 72 steps are 1.2 s, the whole cooldown. It must end at exactly 0 and not run below it.
    for (int i = 0; i < 72; ++i) car.p.physics_process(kDt);
    EXPECT_EQ(car.p.bump_cooldown, 0.0);
    car.p.direction = {1, 0};
    hit_again();
    EXPECT_EQ(car.ev.bumps.size(), 2u);
}

TEST(PlayerCar, TraveledEveryUnlockedStepWithTheDistanceMoved) {
    CityPlayer p;
    Events ev(p);
    p.set_driving(true);
    p.set_position({1000, 1000});
    // A standing car reports too: ten steps give ten signals, each with distance 0.
    for (int i = 0; i < 10; ++i) p.physics_process(kDt);
    ASSERT_EQ(ev.travels.size(), 10u);
    for (auto [d, dt] : ev.travels) {
        EXPECT_EQ(d, 0.0);
        EXPECT_DOUBLE_EQ(dt, kDt);
    }

    ev.travels.clear();
    p.direction = {1, 0};
    // The way is straight along x from 1000, so the distances must add up to the change in x.
    // Reaching 350 evenly in half a second and holding it would give about 87 + 175 = 262 units,
    // well above the 100 asked for.
    for (int i = 0; i < 60; ++i) p.physics_process(kDt);
    double sum = 0;
    for (auto [d, dt] : ev.travels) sum += d;
    EXPECT_NEAR(sum, p.position().x - 1000, 1e-6);
    EXPECT_GT(sum, 100);
}

TEST(PlayerCar, LockedCarStopsWithinAQuarterSecondAndReportsNothing) {
    CityPlayer p;
    Events ev(p);
    p.set_driving(true);
    p.set_position({1000, 1000});
    p.direction = {1, 0};
    p.car_speed = 350;
    p.locked = true;
    // The direction still asks for movement, so the lock has to override it. At 1700 a second, the
    // letting-go rate tested below, 350 would be gone in 0.21 s, within these 15 steps.
    for (int i = 0; i < 15; ++i) p.physics_process(kDt);
    EXPECT_EQ(p.car_speed, 0.0);
    EXPECT_TRUE(ev.travels.empty());
}

// Seconds of unlocked driving in the open until car_speed reaches `goal`.
double seconds_to(CityPlayer& p, double goal) {
    for (int i = 1; i <= 600; ++i) {
        p.physics_process(kDt);
        // The comparison is exact, so the goal must be a speed the car settles on, such as 0 or
        // its top speed, not one it passes on the way.
        if (p.car_speed == goal) return i * kDt;
    }
    // No case expects a time near -1, so a goal that is not reached fails the check.
    return -1;
}

TEST(PlayerCar, ReleaseBrakeAndSpeedUpTimes) {
    // 347 / 1700 is about 0.204 s, 12 steps; 347 / 2200 is about 0.158 s, and there the brake wins
    // over the held direction. A stick at 0.18 counts as let go. From rest, 350 in 0.5 s means a
    // gain of 700 a second.
    struct Case {
        const char* name;
        double start;
        Vec2 input;
        bool braking;
        double goal;
        double seconds;
    } cases[] = {
        {"let_go", 350, {0, 0}, false, 0, 347.0 / 1700},
        {"stick_inside_dead_zone", 350, {0.18, 0}, false, 0, 347.0 / 1700},
        {"brake_held", 350, {1, 0}, true, 0, 347.0 / 2200},
        {"from_standstill", 0, {1, 0}, false, 350, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CityPlayer p;
        p.set_driving(true);
        p.set_position({500, 1000});
        p.car_speed = c.start;
        p.direction = c.input;
        p.braking = c.braking;
        // Time is counted in whole steps, so the result may be off by up to one of them.
        EXPECT_NEAR(seconds_to(p, c.goal), c.seconds, kDt);
    }
}

TEST(PlayerCar, PushingStraightBackSwingsRoundBeforeMoving) {
    CityPlayer p;
    p.set_driving(true);
    p.set_position({2000, 1300});
    p.direction = {-1, 0};
    // 7.5 rad/s: the heading needs (pi - 2) / 7.5 s to come within 2 rad of the wish.
    const int swing = int(std::floor((kPi - 2.0) / (7.5 * kDt)));
    // (pi - 2) / 7.5 is about 0.152 s or 9.1 steps, so the car must stand still for the first 9.
    for (int i = 0; i < swing; ++i) {
        p.physics_process(kDt);
        ASSERT_EQ(p.car_speed, 0.0) << "step " << i;
    }
    for (int i = 0; i < 60; ++i) p.physics_process(kDt);
    // The heading may end at pi or at -pi, which point the same way. Half a turn takes about 0.42
    // s, 26 steps in all, so more than 40 of the 69 are left for gaining speed.
    EXPECT_NEAR(std::abs(p.heading), kPi, 1e-9);
    EXPECT_GT(p.car_speed, 300);
}

TEST(PlayerWalk, SlidesAlongAWall) {
    // Both walls start 10 units beyond the body's reach and hold its centre 15 from their face:
    // 515 - 15 = 500 for the floor, 475 + 15 = 490 for the wall on the left.
    struct Case {
        const char* name;
        Rect wall;
        Vec2 input;
        Vec2 along;    // the direction it should keep going
        double stays;  // the coordinate across the wall it should hold
    } cases[] = {
        {"floor_below", {0, 515, 2000, 40}, {1, 1}, {1, 0}, 500},
        {"wall_to_the_left", {435, 0, 40, 2000}, {-1, 1}, {0, 1}, 490},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CityPlayer p;
        p.set_walls({c.wall});
        p.set_position({500, 490});
        p.direction = c.input;
        for (int i = 0; i < 60; ++i) p.physics_process(kDt);
        Vec2 pos = p.position();
        // A slide along x is held in y and measured in x; the second case is the other way round.
        double across = c.along.x != 0 ? pos.y : pos.x;
        double moved = c.along.x != 0 ? pos.x - 500 : pos.y - 490;
        EXPECT_NEAR(across, c.stays, 0.1);
        EXPECT_GT(moved, 100);  // still walking along it, not stuck
        EXPECT_FALSE(p.space().overlaps_at(pos));
    }
}

TEST(PlayerBody, NeverLeavesTheRoomNorPassesAWallWhateverTheFrame) {
    // A 60 s step at 350 would cover 21000 units, five times the city's width. A move that tested
    // only its end point would miss the thin fence altogether.
    const double frames[] = {kDt, 0.25, 2.0, 60.0};
    for (bool driving : {false, true}) {
        for (bool walls : {false, true}) {
            for (double dt : frames) {
                SCOPED_TRACE(::testing::Message()
                             << "driving " << driving << " walls " << walls << " dt " << dt);
                CityPlayer p;
                // Without walls the body must still be kept within the room's bounds, so those
                // cannot depend on the wall list.
                if (walls) {
                    std::vector<Rect> w = boundary(4200, 2600);
                    w.push_back({300, 0, 20, 2600});  // a thin fence across the whole city
                    p.set_walls(w);
                }
                p.set_driving(driving);
                p.set_position({150, 1300});
                p.direction = {1, 0};
                for (int i = 0; i < 5; ++i) p.physics_process(dt);
                if (walls) {
                    EXPECT_LT(p.position().x, 300);
                }
                // Then off the top-left corner of the map.
                p.direction = {-1, -1};
                for (int i = 0; i < 5; ++i) p.physics_process(dt);
                Vec2 pos = p.position();
                EXPECT_TRUE(pos.x >= 0 && pos.x <= 4200 && pos.y >= 0 && pos.y <= 2600)
                    << pos.x << ", " << pos.y;
                if (walls) {
                    // A body that had passed the fence would overlap nothing on the far side, so
                    // its side is checked as well as the overlap.
                    EXPECT_LT(pos.x, 300);
                    EXPECT_FALSE(p.space().overlaps_at(pos));
                }
            }
        }
    }
}

TEST(PlayerCar, TurningBesideAWallNeverSinksIntoIt) {
    // The car stands parallel to a wall, touching it, and is steered hard toward it.
    CityPlayer p;
    p.set_walls({{0, 1000, 4200, 40}});
    p.set_driving(true);
    // The gap of 0.05 starts the car just clear of the wall, so an overlap found in the loop comes
    // from the turning.
    p.set_position({1000, 1000 - CityPlayer::CAR_RADIUS - 0.05});
    p.direction = {0, 1};
    for (int i = 0; i < 120; ++i) {
        p.physics_process(kDt);
        ASSERT_FALSE(p.space().overlaps_at(p.position())) << "step " << i;
    }
    // Beyond the wall's far face the overlap check would pass again, so this makes sure the car is
    // still above it.
    EXPECT_LT(p.position().y, 1000);
}

TEST(PlayerWalk, FacingFollowsTheLargerVelocityComponent) {
    // Rows are 0 down, 1 left, 2 right and 3 up. On a tie the vertical part wins: (0.7, 0.7) faces
    // down and (-0.7, -0.7) up.
    struct Case {
        Vec2 input;
        int row;
    } cases[] = {{{1, 0}, 2}, {{0.1, 0}, 2},   {{-1, 0.5}, 1},   {{0.3, -1}, 3},
                 {{0, 1}, 0}, {{0.7, 0.7}, 0}, {{-0.7, -0.7}, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.input.x << ", " << c.input.y);
        CityPlayer p;
        p.set_position({1000, 1000});
        p.direction = c.input;
        for (int i = 0; i < 30; ++i) p.physics_process(kDt);
        EXPECT_EQ(p.row, c.row);
        // Each row holds four frames, so walking right, row 2, uses frames 8 to 11, and standing
        // uses 8.
        EXPECT_GE(p.frame, c.row * 4);
        EXPECT_LT(p.frame, c.row * 4 + 4);
        // Letting go: the standing frame of the last facing.
        p.direction = {};
        for (int i = 0; i < 30; ++i) p.physics_process(kDt);
        EXPECT_EQ(p.frame, c.row * 4);
    }
}

TEST(PlayerCamera, StaysInsideTheRoomLimits) {
    // Half of a 1280 x 720 view in world units, about 610 x 343 at zoom 1.05: the closest the
    // view's centre may come to a city edge.
    const double hx = 640 / CityPlayer::OUTDOOR_ZOOM, hy = 360 / CityPlayer::OUTDOOR_ZOOM;
    struct Case {
        const char* name;
        bool inside;
        Vec2 body;
        Vec2 center;
    } cases[] = {
        {"city_middle", false, {2000, 1300}, {2000, 1300}},
        {"city_top_left", false, {20, 20}, {hx, hy}},
        {"city_bottom_right", false, {4180, 2580}, {4200 - hx, 2600 - hy}},
        // The whole kitchen fits in the view: it stays centred on it.
        {"kitchen_corner", true, {20, 700}, {500, 360}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CityPlayer p;
        engine::Camera view;
        p.attach_view(&view);
        p.set_bounds(c.inside);
        p.jump_to(c.body);
        EXPECT_NEAR(view.center().x, c.center.x, 1e-6);
        EXPECT_NEAR(view.center().y, c.center.y, 1e-6);
        // At 0.82 the view spans about 1561 x 878 units, more than the kitchen's 1000 x 720. It
        // cannot fit inside the limits, so the centre (500, 360) is used wherever the body stands.
        EXPECT_DOUBLE_EQ(view.zoom, c.inside ? 0.82 : 1.05);
        EXPECT_EQ(view.limits, (Rect{0, 0, c.inside ? 1000.0 : 4200.0, c.inside ? 720.0 : 2600.0}));
    }
}

TEST(PlayerCamera, FollowsSmoothlyWithoutOvershootAndLeavesAnEdgeAtOnce) {
    CityPlayer p;
    engine::Camera view;
    p.attach_view(&view);
    p.jump_to({2000, 1300});
    // Unlike jump_to, this moves the body alone and leaves the view behind, so that process has a
    // distance to close.
    p.set_position({2600, 1300});
    double last = view.center().x;
    // The steps grow to 5 s because smoothing that simply multiplied a rate by the time would
    // shoot past 2600 on a long one.
    for (double delta : {1.0 / 60, 0.1, 0.25, 5.0}) {
        p.process(delta);
        EXPECT_GT(view.center().x, last);
        EXPECT_LE(view.center().x, 2600);
        last = view.center().x;
    }
    EXPECT_NEAR(last, 2600, 1e-6);

    // Pinned at the left edge, a step back to the right moves the view at once.
    p.jump_to({10, 1300});
    // The view is held at about 610 though the body is at 10. Smoothing from 10 instead would have
    // to cover half the way to 1200 in one frame before the view moved at all.
    double pinned = view.center().x;
    p.set_position({1200, 1300});
    p.process(1.0 / 60);
    EXPECT_GT(view.center().x, pinned);
}

TEST(PlayerDraw, ShadowOnFootCarAtTheWheel) {
    engine::RecordingCanvas c;
    CityPlayer p;
    p.resource_dir = "/nonexistent";  // no art: the drawn stand-ins
    p.set_position({100, 100});
    c.begin_frame();
    p.draw(c);
    const Color shadow = Color::hex("1e3a2b").with_alpha(0.3f);
    EXPECT_EQ(c.count(engine::Canvas::Kind::Ellipse, shadow), 1u);
    EXPECT_GT(c.calls().size(), 1u);  // a figure above the shadow

    p.set_driving(true);
    p.heading = kPi / 2;
    // A new frame starts with no recorded calls; otherwise the shadow drawn on foot would still be
    // counted.
    c.begin_frame();
    p.draw(c);
    EXPECT_EQ(c.count(engine::Canvas::Kind::Ellipse), 0u);
    ASSERT_FALSE(c.calls().empty());
    // The car's body, turned to point down: 60 wide and 116 long on screen.
    const Rect& car = c.calls().front().bounds;
    EXPECT_NEAR(car.w, 60, 1.5);
    EXPECT_NEAR(car.h, 116, 1.5);
}

// A resource folder with stand-in art: a 256 x 384 walk sheet (cells 64 x 96) and a taxi.
struct ArtFolder {
    std::filesystem::path dir;
    ArtFolder() {
        // mkdtemp writes the real name over the X's, so this has to be a writable array, not a
        // pointer to a literal.
        char tmpl[] = "/tmp/halfway-player-XXXXXX";
        dir = mkdtemp(tmpl);
        std::filesystem::create_directories(dir / "assets/art");
        auto svg = [](int w, int h) {
            return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) +
                   "\" height=\"" + std::to_string(h) + "\"><rect width=\"" + std::to_string(w) +
                   "\" height=\"" + std::to_string(h) + "\" fill=\"#f2b94a\"/></svg>";
        };
        // The image reader goes by the content, so an SVG serves as the sheet.
        std::ofstream(dir / "assets/art/man-walk.png") << svg(256, 384);
        // Each stream is a temporary that closes at the end of its statement, so the file is
        // written out before the player reads it.
        std::ofstream(dir / "assets/art/taxi.svg") << svg(116, 60);
    }
    ~ArtFolder() {
        // With an error_code a failed removal is not thrown; an exception leaving a destructor
        // would end the whole test program.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

TEST(PlayerDraw, WalkFrameAndTaxiPictureWhereTheyBelong) {
    // Declared before the player and so destroyed after it: the folder is there for the player's
    // whole life.
    ArtFolder art;
    engine::RecordingCanvas c;
    CityPlayer p;
    p.resource_dir = art.dir.string();
    p.set_position({500, 500});
    p.direction = {1, 0};
    for (int i = 0; i < 20; ++i) p.physics_process(kDt);
    ASSERT_EQ(p.row, 2);
    c.begin_frame();
    p.draw(c);
    const engine::Canvas::Call* sprite = nullptr;
    // Keeps the last texture call, which is the sprite when several are drawn.
    for (const auto& call : c.calls())
        if (call.kind == engine::Canvas::Kind::Texture) sprite = &call;
    ASSERT_NE(sprite, nullptr);
    // The frame's own cell of the sheet, whole.
    EXPECT_NE(sprite->text.find("man-walk.png#" + std::to_string(p.frame)), std::string::npos);
    // The frame is named by the number after the # and not by an offset into the sheet, so its
    // source starts at (0, 0) for any frame. 256 / 4 by 384 / 4 gives 64 x 96.
    EXPECT_EQ(sprite->src, (Rect{0, 0, 64, 96}));
    // One frame is 94 units wide, its centre 31 above the feet.
    EXPECT_NEAR(sprite->bounds.w, 94, 0.01);
    EXPECT_NEAR(sprite->bounds.center().x, p.position().x, 0.01);
    EXPECT_NEAR(sprite->bounds.center().y, p.position().y - 31, 0.01);

    p.set_driving(true);
    p.heading = kPi / 2;
    c.begin_frame();
    p.draw(c);
    // Exactly one texture shows that the taxi replaces the walking figure. The quarter turn swaps
    // the picture's 116 x 60 into 60 x 116.
    ASSERT_EQ(c.count(engine::Canvas::Kind::Texture), 1u);
    const engine::Canvas::Call& car = c.calls().back();
    EXPECT_NE(car.text.find("taxi.svg"), std::string::npos);
    EXPECT_NEAR(car.bounds.w, 60, 0.01);
    EXPECT_NEAR(car.bounds.h, 116, 0.01);
    EXPECT_NEAR(car.bounds.center().x, p.position().x, 0.01);
    EXPECT_NEAR(car.bounds.center().y, p.position().y, 0.01);
}

}  // namespace
