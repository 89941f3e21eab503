// The short scenes between moments of the game, and the dish-washing game.
#include "shots.h"
#include "ui/hud.h"
#include "ui/transition.h"
#include "ui/wash_game.h"

namespace {

// A scene played by hand under the HUD, stopped at `at` seconds.
void play_scene(ShotRun& run, const char* kind, const char* caption, const char* detail, double at,
                int64_t from_day, double from_minute, int64_t to_day, double to_minute) {
    run.press("出门，先挣一笔钱");
    auto* t = run.game.hud->root->add<CityTransition>(run.app.platform().resource_dir());
    t->kind = kind;
    t->caption = caption;
    t->detail = detail;
    t->from_day = from_day, t->from_minute = from_minute;
    t->to_day = to_day, t->to_minute = to_minute;
    t->start();
    t->advance(at);
}

}  // namespace

HALFWAY_SHOT("scene-pickup", "the pick-up scene, the cook handing the bag over the counter") {
    play_scene(run, "pickup", "取餐：牛肉面", "拿到外卖，送往 街坊公告栏，限时 3 分钟。", 0.85, 1,
               500, 1, 502);
}

HALFWAY_SHOT("scene-delivery", "the delivery scene, coins flying back to the hero") {
    play_scene(run, "delivery", "送达", "准时送达，收入 +18 元，小费 +3 元。", 1.3, 1, 520, 1, 521);
}

HALFWAY_SHOT("scene-delivery-stop", "a first delivery stop: the bag handed over, no coins") {
    play_scene(run, "delivery_stop", "第一站送达", "还有一份，送往 报刊亭。", 1.3, 1, 520, 1, 521);
}

HALFWAY_SHOT("scene-rest", "a rest at home in the afternoon, the clock running") {
    play_scene(run, "rest", "在家休息", "休息了 2 小时，体力 +40。", 0.9, 1, 840, 1, 960);
}

HALFWAY_SHOT("scene-night", "a night's sleep passing midnight, the moon in the window") {
    play_scene(run, "night", "睡一晚", "新的一天。生活费 -60 元。", 0.9, 2, 1410, 3, 540);
}

HALFWAY_SHOT("scene-night-dawn", "the same night near its end, dawn in the window") {
    play_scene(run, "night", "睡一晚", "新的一天。生活费 -60 元。", 1.95, 2, 1410, 3, 540);
}

HALFWAY_SHOT("scene-bus", "a bus ride between districts") {
    play_scene(run, "bus", "乘公交前往 滨河区", "到站了：滨河区。车费 -2 元。", 0.8, 1, 600, 1,
               640);
}

HALFWAY_SHOT("wash-half", "the dish-washing game, the first bowl half clean, sponge down") {
    run.press("出门，先挣一笔钱");
    auto* w = run.game.hud->root->add<CityWash>();
    // Rub three of the six spots clean and one halfway, holding the sponge on the last.
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 20; ++k) w->scrub(w->centers[size_t(i)], 5.0);
    for (int k = 0; k < 8; ++k) w->scrub(w->centers[3], 5.0);
    w->finger = -2;
    w->scrub(w->centers[3] + Vec2{46, 30}, 1.0);
}

HALFWAY_SHOT("scene-pickup-leaving", "the pick-up scene near its end, the hero turning away") {
    play_scene(run, "pickup", "取餐：牛肉面", "拿到外卖，送往 街坊公告栏，限时 3 分钟。", 1.5, 1,
               500, 1, 502);
}
