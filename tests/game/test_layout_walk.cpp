// The layout check over the game as it is played: wherever the game sets the player down and
// along the first day's routes no label of the world lies under the HUD, and every dialog a
// place opens fits its content; on a 16:9 screen and on a 20:9 phone's, where the HUD stands
// at the screen's edges and the world shows more to the sides.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "game/game_harness.h"
#include "model/city_places.h"
#include "model/district_tables.h"
#include "ui/layout_check.h"

namespace {

Vec2 place(std::string_view id) {
    return city_places::find_place(id)->pos;
}

Vec2 inside(std::string_view id) {
    return city_places::find_inside(id)->pos;
}

// A new game past its intro that notes where each frame's world drawing ends.
struct Played {
    TempFolder tmp;
    GameRun run;
    size_t world_calls = 0;

    explicit Played(engine::PixelSize screen) : run(screen, tmp.dir.string()) {
        run.app.world_layer().add_draw(
            [this](engine::Canvas&) { world_calls = run.backend.recording().calls().size(); });
        run.dismiss_intro();
        run.play(0.1);
    }

    // Puts the player at `at`, in the kitchen or the city, on foot or at the wheel.
    void stand(Vec2 at, bool kitchen = false, bool driving = false) {
        CityGame& g = run.game;
        if (g.state.room != kitchen) g.job_flow().change_room(kitchen);
        if (g.player().driving() != driving) g.player().set_driving(driving);
        g.player().jump_to(at);
        run.play(2.0 / 60.0);
    }

    // The world's labels of the last frame that lie under the HUD.
    std::vector<std::string> covered() {
        CityHUD& hud = run.game.hud();
        std::vector<Rect> drawn;
        if (hud.stick.active) {
            const double r = hud.stick.radius + 9.0;
            drawn.push_back({hud.stick.center.x - r, hud.stick.center.y - r, 2 * r, 2 * r});
        }
        if (hud.brake.visible) drawn.push_back(hud.brake.area);
        const auto& calls = run.backend.recording().calls();
        return layout_check::covered_labels(
            std::span(calls).first(std::min(world_calls, calls.size())),
            layout_check::hud_cover(*hud.root, drawn), run.app.canvas().screen());
    }
};

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += "\n  " + l;
    return out;
}

struct LayoutWalk : testing::TestWithParam<engine::PixelSize> {};

std::string size_name(const testing::TestParamInfo<engine::PixelSize>& info) {
    return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(OnEachScreen, LayoutWalk,
                         testing::Values(engine::PixelSize{1280, 720},
                                         engine::PixelSize{2400, 1080}),
                         size_name);

TEST_P(LayoutWalk, NoLabelLiesUnderTheHudWhereThePlayerIsSetDown) {
    struct Spot {
        std::string what;
        Vec2 at;
        bool kitchen = false;
        bool driving = false;
    };
    std::vector<Spot> spots = {
        {"the start", CityGame::START_POSITION},
        {"out of the noodle shop", place("restaurant") + Vec2{0, 72}},
        {"into the kitchen", {500, 565}, true},
        {"the taxi stand", place("taxi")},
        {"the taxi stand at the wheel", place("taxi"), false, true},
        {"the training yard's gate", place("driving_school") + Vec2{0, 65}},
        {"the cone course's start", district_tables::COURSE[0] + Vec2{0, -150}, false, true},
    };
    for (std::string_view stop : district_tables::BUS_STOPS)
        spots.push_back({"off the bus at " + std::string(stop), place(stop) + Vec2{0, 65}});
    for (const city_places::Place& p : city_places::PLACES)
        spots.push_back({"at " + std::string(p.id), p.pos, false, !p.walk});
    for (const city_places::Spot& s : city_places::INSIDE)
        spots.push_back({"in the kitchen at " + std::string(s.id), s.pos, true});

    Played game(GetParam());
    for (const Spot& s : spots) {
        game.stand(s.at, s.kitchen, s.driving);
        const std::vector<std::string> found = game.covered();
        EXPECT_TRUE(found.empty()) << s.what << joined(found);
    }
}

// The first day's ways: from the start to the noodle shop, round its kitchen, out to every
// stop of a delivery or an errand, to the taxi stand, and at the wheel to every taxi stop;
// the player put down every 80 units along the route line the game draws.
TEST_P(LayoutWalk, NoLabelLiesUnderTheHudAlongTheFirstDaysRoutes) {
    struct Route {
        Vec2 from, to;
        bool kitchen = false;
        bool driving = false;
    };
    const Vec2 door = place("restaurant") + Vec2{0, 72};
    std::vector<Route> routes = {
        {CityGame::START_POSITION, place("restaurant")},
        {{500, 565}, inside("wash"), true},
        {inside("wash"), inside("counter"), true},
        {inside("counter"), inside("exit"), true},
        {door, place("taxi")},
        {door, place("board")},
    };
    for (const char* stop : {"office", "shop", "home", "park", "newsstand", "clinic", "market"})
        routes.push_back({door, place(stop)});
    for (const city_places::Place& p : city_places::PLACES)
        if (p.drive && p.id != "taxi") routes.push_back({place("taxi"), p.pos, false, true});

    Played game(GetParam());
    std::vector<Vec2> line;
    for (const Route& r : routes) {
        game.stand(r.from, r.kitchen, r.driving);
        CityNavigation& nav = game.run.game.world().navigation;
        nav.path.clear();
        nav.previous_position = {1e9, 1e9};
        nav.waypoint(r.from, r.to, r.driving);
        nav.smooth_path(line);
        ASSERT_GE(line.size(), 2u);
        double along = 0.0;
        for (size_t i = 0; i + 1 < line.size(); ++i) {
            const Vec2 a = line[i], b = line[i + 1];
            const double length = a.distance_to(b);
            for (; along < length; along += 80.0) {
                const Vec2 at = a + (b - a) * (along / length);
                game.stand(at, r.kitchen, r.driving);
                const std::vector<std::string> found = game.covered();
                EXPECT_TRUE(found.empty()) << "at " << at.x << "," << at.y << joined(found);
            }
            along -= length;
        }
    }
}

// Every dialog and panel a place opens when the player presses interact there, on foot and at
// the wheel, in the city and in the kitchen; and the help, the way out and the intro.
TEST_P(LayoutWalk, EveryDialogAPlaceOpensFitsItsContent) {
    struct Visit {
        std::string what;
        Vec2 at;
        bool kitchen = false;
        bool driving = false;
    };
    std::vector<Visit> visits;
    for (const city_places::Place& p : city_places::PLACES) {
        if (p.walk) visits.push_back({std::string(p.id), p.pos});
        if (p.drive) visits.push_back({std::string(p.id) + " at the wheel", p.pos, false, true});
    }
    for (const city_places::Spot& s : city_places::INSIDE)
        visits.push_back({"kitchen " + std::string(s.id), s.pos, true});

    size_t opened = 0;
    for (const Visit& v : visits) {
        Played game(GetParam());
        game.stand(v.at, v.kitchen, v.driving);
        game.run.tap(SDL_SCANCODE_E);
        game.run.play(0.1);
        CityHUD& hud = game.run.game.hud();
        if (!hud.panel_open || hud.overlay == nullptr) continue;
        ++opened;
        EXPECT_TRUE(layout_check::fits(*hud.overlay, game.run.app.canvas())) << v.what;
    }
    EXPECT_GT(opened, visits.size() / 2);

    Played game(GetParam());
    CityGame& g = game.run.game;
    for (const char* what : {"help", "back", "intro"}) {
        g.hud().close_panel();
        if (std::string(what) == "help") g.on_action("help");
        if (std::string(what) == "back") game.run.tap(SDL_SCANCODE_ESCAPE);
        if (std::string(what) == "intro") {
            g.state.intro_seen = false;
            g.show_intro();
        }
        game.run.play(1.0 / 60.0);
        ASSERT_TRUE(g.hud().panel_open) << what;
        EXPECT_TRUE(layout_check::fits(*g.hud().overlay, game.run.app.canvas())) << what;
    }
}

// Fishing at the pier, through each phase: the strip is solid, and the captions over the
// water keep clear of it and of the rest of the HUD.
TEST_P(LayoutWalk, TheFishingStripIsSolidAndNoCaptionLiesUnderIt) {
    Played game(GetParam());
    CityGame& g = game.run.game;
    game.stand(place("pier"));
    g.on_action("fun_fish");
    ASSERT_EQ(g.state.leisure.mode, Activity::fish);
    for (const char* phase : {"wait", "bite", "reel"}) {
        g.state.leisure.phase = phase;
        game.run.play(2.0 / 60.0);
        ASSERT_TRUE(g.explore().strip->visible_in_tree()) << phase;
        EXPECT_EQ(g.explore().strip->style.fill.a, 1.0f) << phase;
        const std::vector<std::string> found = game.covered();
        EXPECT_TRUE(found.empty()) << phase << joined(found);
        EXPECT_TRUE(layout_check::fits(*g.explore().strip, game.run.app.canvas())) << phase;
    }
}
