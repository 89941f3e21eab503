// The short scenes between moments of the game, and the dish-washing game, each reached the
// way a player reaches it and stopped part-way through.
#include "model/city_places.h"
#include "shots.h"
#include "ui/hud.h"
#include "ui/transition.h"
#include "ui/wash_game.h"

namespace {

void street(ShotRun& run) {
    run.press("出门，先挣一笔钱");
    run.play(0.2);
}

// The scene under way, `at` seconds in (the runner steps once more before the picture).
void hold_scene(ShotRun& run, double at) {
    run.play(at - 1.0 / 60.0);
}

// At home at `minute`, the rest or the night chosen in its dialog.
void rest_at_home(ShotRun& run, double minute, const char* choice) {
    street(run);
    run.game.state.economy.minute = minute;
    run.interact_at("home");
    run.press(choice);
}

}  // namespace

HALFWAY_SHOT("scene-pickup", "the pick-up scene, the cook handing the bag over the counter") {
    street(run);
    take_order(run, "food:0");
    hold_scene(run, 0.85);
}

HALFWAY_SHOT("scene-pickup-leaving", "the pick-up scene near its end, the hero turning away") {
    street(run);
    take_order(run, "food:0");
    hold_scene(run, 1.5);
}

HALFWAY_SHOT("scene-delivery", "the delivery scene, coins flying back to the hero") {
    street(run);
    hand_over(run, "food:0");
    hold_scene(run, 1.3);
}

HALFWAY_SHOT("scene-delivery-stop", "a first delivery stop: the bag handed over, no coins") {
    street(run);
    hand_over(run, "food:2");
    hold_scene(run, 1.3);
}

HALFWAY_SHOT("scene-rest", "a rest at home in the afternoon, the clock running") {
    rest_at_home(run, 840, "歇两个小时");
    hold_scene(run, 0.9);
}

HALFWAY_SHOT("scene-night", "a night's sleep passing midnight, the moon in the window") {
    rest_at_home(run, 1410, "睡到早上 9 点");
    hold_scene(run, 0.9);
}

HALFWAY_SHOT("scene-night-dawn", "the same night near its end, dawn in the window") {
    rest_at_home(run, 1410, "睡到早上 9 点");
    hold_scene(run, 1.95);
}

HALFWAY_SHOT("scene-bus", "a bus ride between districts") {
    street(run);
    run.interact_at("old_bus");
    run.press(std::string(city_places::title_of("river_bus")));
    hold_scene(run, 0.8);
}

HALFWAY_SHOT("wash-half", "the dish-washing game, the first bowl half clean, sponge down") {
    street(run);
    run.enter_kitchen();
    run.interact_inside("wash");
    CityWash* w = run.game.wash();
    if (w == nullptr) return;
    // Rub three of the six spots clean and one halfway, holding the sponge on the last.
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 20; ++k) w->scrub(w->centers[size_t(i)], 5.0);
    for (int k = 0; k < 8; ++k) w->scrub(w->centers[3], 5.0);
    w->finger = -2;
    w->scrub(w->centers[3] + Vec2{46, 30}, 1.0);
}

HALFWAY_SHOT("layout-desktop-receipt",
             "a delivery paid on the desktop: its receipt, no advert offer") {
    street(run);
    hand_over(run, "food:0");
    // Past the scene: the pay's toast over the street, no settlement page.
    for (int i = 0; i < 600 && run.game.transition() != nullptr; ++i) run.play(1.0 / 60.0);
    run.play(0.3);
}
