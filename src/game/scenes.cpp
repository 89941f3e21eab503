/*
 * Runs one transition at a time, and current_ is non-null while it plays. A scene's text and clock
 * times go into a new CityTransition under the HUD, and advance feeds it time. Its completed
 * event, or the next play, reaches finish, which hands control back and runs the stored follow-up.
 */
#include "game/scenes.h"

#include <utility>

#include "engine/app.h"
#include "ui/hud.h"
#include "ui/transition.h"
#include "world/player.h"

CityScenes::CityScenes(engine::App& app, GameState& state, CityHUD& hud, CityPlayer& player)
    : app_(app), state_(state), hud_(hud), player_(player) {}

void CityScenes::play(Scene scene) {
    // The earlier scene's follow-up has to run before after_ is overwritten below.
    finish();
    hud_.close_panel();
    hud_.toast("");
    hud_.stick.reset();
    hud_.stick.active = false;
    hud_.brake.reset();
    player_.direction = {};
    player_.velocity = {};
    player_.car_speed = 0.0;
    player_.locked = true;
    auto* shown = hud_.root->add<CityTransition>(app_.platform().resource_dir());
    shown->kind = scene.kind;
    shown->caption = scene.title;
    shown->detail = scene.detail;
    const CityEconomy& e = state_.economy;
    // A negative day or minute makes the clock stand still: at day 3, minute 600, both ends show
    // exactly that.
    bool stands = scene.before_day < 0 || scene.before_minute < 0;
    shown->from_day = stands ? e.day : scene.before_day;
    shown->from_minute = stands ? e.minute : scene.before_minute;
    shown->to_day = e.day;
    shown->to_minute = e.minute;
    shown->reduced_motion = state_.reduced_motion;
    shown->completed.connect([this] { finish(); });
    hud_.keep_toast_on_top();
    current_ = shown;
    after_ = std::move(scene.after);
    shown->start();
}

void CityScenes::advance(double delta) {
    if (current_ != nullptr) current_->advance(delta);
}

void CityScenes::finish() {
    if (current_ == nullptr) return;
    CityTransition* scene = current_;
    current_ = nullptr;
    // Moved out before it is called, so the follow-up may play another scene and store its own.
    std::function<void()> after = std::move(after_);
    after_ = nullptr;
    // Marked finished without raising its event again; removed at the end of the frame,
    // since its own frame or its skip button may be on the stack.
    scene->finished = true;
    scene->set_visible(false);
    app_.queue_free(*scene);
    hud_.stick.reset();
    hud_.stick.active = true;
    player_.locked = hud_.panel_open;
    hud_.toast(scene->detail);
    if (after) after();
}
