// The job offers, the city atlas and the leisure activities drawn in the world.
#include <cmath>
#include <memory>

#include "model/district_tables.h"
#include "shots.h"
#include "ui/city_atlas.h"
#include "ui/explore_view.h"
#include "ui/work_panel.h"

namespace {

void offers(ShotRun& run, const char* kind) {
    run.press("出门，先挣一笔钱");
    CityWorkPanel::offers(*run.game.hud, *run.game.economy, *run.game.jobs, kind);
    run.play(0.2);
}

void atlas(ShotRun& run, int region, Vec2 where) {
    run.press("出门，先挣一笔钱");
    CityLeisure& state = *run.game.explore->state;
    state.stamps = {"newsstand", "park", "market"};
    state.scrap = 4;
    state.fish_album = {"鲫鱼"};
    state.best_race = 13.26;
    run.game.player->jump_to(where);
    run.play(0.1);
    CityAtlas::open(*run.game.hud, *run.game.economy, state, run.game.player->position(), region);
    run.play(0.2);
}

// Draws the leisure view above the world, as the world layer draws everything: under the
// camera's transform, with the daylight tint.
void show_view(ShotRun& run) {
    auto view = std::make_shared<CityExploreView>();
    view->state = run.game.explore->state.get();
    view->actor = run.game.player.get();
    run.app.world_layer().add_draw([view, &run](engine::Canvas& c) {
        view->state = run.game.explore->state.get();
        view->advance(1.0 / 60.0);
        c.push_tint(run.game.daylight);
        view->draw(c);
        c.pop_tint();
    });
}

void street(ShotRun& run, Vec2 where) {
    run.press("出门，先挣一笔钱");
    run.game.player->jump_to(where);
    show_view(run);
}

}  // namespace

HALFWAY_SHOT("work-food", "the noodle shop's delivery orders") {
    offers(run, "food");
}

HALFWAY_SHOT("work-taxi", "the taxi dispatch with the road-rescue button, skill bonus +10%") {
    run.game.economy->rides = 3;
    offers(run, "taxi");
}

HALFWAY_SHOT("work-errand", "the notice board's errands, the second one done today") {
    run.game.jobs->completed_errands = {1};
    offers(run, "errand");
}

HALFWAY_SHOT("atlas-old-town", "the city atlas on the old street") {
    atlas(run, 0, {470, 605});
}

HALFWAY_SHOT("atlas-riverside", "the city atlas on the riverside") {
    atlas(run, 1, {2700, 620});
}

HALFWAY_SHOT("atlas-night-market", "the city atlas on the night market, one place stamped") {
    atlas(run, 2, {620, 1990});
}

HALFWAY_SHOT("atlas-freight", "the city atlas on the freight area") {
    atlas(run, 3, {2700, 1880});
}

HALFWAY_SHOT("world-scrap", "scrap in the street, the nearest one with its caption") {
    street(run, {700, 530});
    run.play(0.5);
}

HALFWAY_SHOT("world-fishing", "fishing at the pier, waiting for a bite") {
    street(run, {3470, 1070});
    run.game.explore->state->start("fish");
    run.play(0.5);
}

HALFWAY_SHOT("world-fishing-bite", "fishing at the pier, the float pulled under") {
    street(run, {3470, 1070});
    run.game.explore->state->start("fish");
    run.game.explore->state->phase = "bite";
    run.play(0.5);
}

HALFWAY_SHOT("world-course",
             "the cone course from the start: the next gate gold, the others faint") {
    street(run, {3560, 2120});
    run.game.explore->state->start("race");
    run.game.player->set_driving(true);
    run.game.player->heading = M_PI / 2;
    run.play(0.5);
}

HALFWAY_SHOT("world-course-late",
             "the cone course at its fifth gate: the finish shows as one gate") {
    street(run, {3560, 2120});
    run.game.explore->state->start("race");
    run.game.explore->state->step = 4;
    run.game.player->set_driving(true);
    run.play(0.5);
}

HALFWAY_SHOT("world-cargo", "the cargo shift: bins, boxes, one sorted and one carried") {
    street(run, {2660, 2140});
    CityLeisure& s = *run.game.explore->state;
    s.start("cargo");
    s.delivered = {0};
    s.carrying = 4;
    run.play(0.5);
}
