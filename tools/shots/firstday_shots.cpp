// Moments of a first day: the objective line and the interact caption as they change.
#include "model/city_places.h"
#include "shots.h"

namespace {

void street(ShotRun& run) {
    run.press("出门，先挣一笔钱");
    run.play(0.5);
}

Vec2 inside(const char* spot) {
    return city_places::find_inside(spot)->pos;
}

// The first job behind him, an office lunch taken at the counter and carried out.
void out_with_an_order(ShotRun& run) {
    street(run);
    run.game.state.economy.dishes = 1;
    take_order(run, "food:0");
    run.play(2.0);
    run.interact_inside("exit");
}

}  // namespace

HALFWAY_SHOT("firstday-start", "a new day: the way to the noodle shop") {
    street(run);
    run.play(1.0);
}

HALFWAY_SHOT("firstday-sink", "in the kitchen at the sink, the first job in reach") {
    street(run);
    run.enter_kitchen();
    run.game.player().jump_to(inside("wash") + Vec2{40, 30});
    run.play(0.5);
}

HALFWAY_SHOT("firstday-delivering", "out with a delivery, the order's clock running") {
    out_with_an_order(run);
    run.play(2.0);
}

HALFWAY_SHOT("firstday-at-the-door", "at the office door with a door-access order") {
    out_with_an_order(run);
    run.game.player().jump_to(city_places::find_place("office")->pos + Vec2{0, 40});
    run.play(0.5);
}

HALFWAY_SHOT("home-dialog", "the home's dialog: a short rest or the night") {
    street(run);
    run.game.on_action("interact");
    run.play(0.2);
}
