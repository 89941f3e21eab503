// How the city reads: labels against the player and the props, the HUD over the world, the
// lamps at night, the kitchen's surroundings, the route line, the districts' grounds.
#include "shots.h"
#include "world/world.h"

namespace {

// Out of the intro, then at `at` at `minute`, the tracked destination `track` ("" keeps the
// guidance's own), for a second of play.
void stand(ShotRun& run, Vec2 at, double minute, const char* track = "") {
    run.press("出门，先挣一笔钱");
    run.game.state.economy.minute = minute;
    if (*track) run.game.on_action(std::string("track_") + track);
    run.game.player().jump_to(at);
    run.play(1.0);
}

}  // namespace

HALFWAY_SHOT("looks-start", "the first frame after the intro: the hero on the home's spot") {
    run.press("出门，先挣一笔钱");
    run.play(0.2);
}

HALFWAY_SHOT("looks-hud-labels", "the status and objective panels over the board's labels") {
    stand(run, {1090, 640}, 600);
}

HALFWAY_SHOT("looks-night-market", "the night market at 22:00 under its lamps") {
    stand(run, {600, 1905}, 1320);
}

HALFWAY_SHOT("looks-kitchen", "the kitchen with its two diners and what lies around it") {
    run.press("出门，先挣一笔钱");
    run.enter_kitchen();
    run.game.player().jump_to({500, 560});
    run.play(1.0);
}

HALFWAY_SHOT("looks-office-stop", "the office and the 东街路口 stop above it") {
    stand(run, {1630, 790}, 600);
}

HALFWAY_SHOT("looks-clinic-gas", "the clinic and the petrol station by the south street") {
    stand(run, {1610, 1240}, 600);
}

HALFWAY_SHOT("looks-roadwork", "the roadwork site and its six cones") {
    stand(run, {1406, 780}, 600);
}

HALFWAY_SHOT("looks-route", "the route line from the old street to the pier") {
    stand(run, {760, 760}, 600, "pier");
}

HALFWAY_SHOT("looks-route-depot", "the route line round the blocks to the depot") {
    stand(run, {1400, 1000}, 600, "depot");
}

HALFWAY_SHOT("looks-tea-house", "the riverside tea house by day") {
    stand(run, {2690, 545}, 600);
}

HALFWAY_SHOT("looks-driving-school", "the driving school, the hero where the yard sets him down") {
    stand(run, {3520, 1835}, 600);
}

HALFWAY_SHOT("looks-bus-stop", "the old town's bus stop, the hero where a bus sets him down") {
    stand(run, {1260, 975}, 600);
}

HALFWAY_SHOT("looks-districts", "where the four districts meet") {
    stand(run, {2200, 1500}, 600);
}

HALFWAY_SHOT("looks-riverside", "inside the riverside district") {
    stand(run, {2600, 1050}, 600);
}

HALFWAY_SHOT("looks-freight", "inside the freight district") {
    stand(run, {2700, 2100}, 600);
}

HALFWAY_SHOT("looks-market-day", "inside the night market district by day") {
    stand(run, {1200, 1800}, 600);
}

HALFWAY_SHOT("looks-overview", "the whole open city at once, by day") {
    run.press("出门，先挣一笔钱");
    run.game.player().camera.zoom = 0.3;
    run.game.player().jump_to({2100, 1300});
    run.play(0.2);
}
