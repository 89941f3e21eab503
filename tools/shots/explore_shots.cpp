// The leisure activities on screen: the fishing strip, the cone course, the bus, the depot's
// dialog and the stop button.
#include "model/city_places.h"
#include "model/district_tables.h"
#include "shots.h"

namespace {

// The lookup's result is dereferenced without a check, so id has to name a place that city_places
// knows.
Vec2 place(std::string_view id) {
    return city_places::find_place(id)->pos;
}

// Past the intro, standing at a place.
void stand(ShotRun& run, std::string_view id, Vec2 offset = {}) {
    run.press("出门，先挣一笔钱");
    run.game.player().jump_to(place(id) + offset);
    // A few frames at the new position let the game see where the player stands before a shot
    // calls interact().
    run.play(0.1);
}

}  // namespace

HALFWAY_SHOT("explore-fishing", "the fishing strip while reeling, the cursor in the green zone") {
    stand(run, "pier");
    run.interact();
    run.press("借竿开始");
    CityLeisure& s = run.game.state.leisure;
    // Writing the phase straight into the state skips the wait for a fish, so the picture does not
    // depend on when one bites.
    s.phase = "reel";
    s.hits = 1;
    s.clock = 0.76;  // the cursor a little past the middle of the green by the last frame
    run.play(0.05);
}

HALFWAY_SHOT("explore-bite", "the fishing strip in the bite: the amber bar running out") {
    stand(run, "pier");
    run.interact();
    run.press("借竿开始");
    CityLeisure& s = run.game.state.leisure;
    s.phase = "bite";
    s.clock = 0.5;
    run.play(0.05);
}

HALFWAY_SHOT("explore-course", "the cone course from the training car, two gates passed") {
    stand(run, "driving_school");
    run.interact();
    run.press("借车挑战");
    CityLeisure& s = run.game.state.leisure;
    // Gates count from zero: with two passed, COURSE[2] is next, and the player is put just below
    // COURSE[1], the last one passed (y grows downwards).
    s.step = 2;
    s.clock = 7.4;
    run.game.player().heading = 1.2;
    run.game.player().jump_to(district_tables::COURSE[1] + Vec2{10, 90});
    run.play(0.1);
}

HALFWAY_SHOT("explore-bus-scene", "a bus ride's scene on its way to the riverside") {
    stand(run, "old_bus");
    run.interact();
    // The button carries the destination's title, so it is taken from the same table instead of
    // being spelled out here.
    run.press(std::string(city_places::title_of("river_bus")));
    run.play(0.9);
}

HALFWAY_SHOT("explore-depot-dialog", "the freight depot's dialog") {
    stand(run, "depot");
    run.interact();
}

HALFWAY_SHOT("explore-bus-menu", "the bus menu at the old-town stop, its own stop greyed") {
    stand(run, "old_bus");
    run.interact();
}

HALFWAY_SHOT("explore-stop-button", "a cargo shift under way with a box in hand: the stop button") {
    stand(run, "depot");
    run.interact();
    run.press("开工搬货");
    CityLeisure& s = run.game.state.leisure;
    // Both fields hold box indexes: boxes 1 and 3 are sorted, and carrying = 0 means box 0 is in
    // hand, not that the hands are empty.
    s.delivered = {1, 3};
    s.carrying = 0;
    s.clock = 21.0;
    run.game.player().jump_to(district_tables::BOXES[0] + Vec2{60, 120});
    run.play(0.1);
}

HALFWAY_SHOT("explore-end-dialog", "the dialog of the stop button") {
    stand(run, "depot");
    run.interact();
    run.press("开工搬货");
    // The shift needs some frames under way before its stop button can be pressed.
    run.play(0.1);
    run.press("结束活动");
}
