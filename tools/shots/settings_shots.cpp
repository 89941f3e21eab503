// The settings page: as it opens from the back dialog, and waiting for a key after a refusal.
#include "game/settings_link.h"
#include "shots.h"

namespace {

void open_settings(ShotRun& run) {
    run.press("出门，先挣一笔钱");
    run.game.hud().action.emit("settings");
    run.play(0.1);
}

}  // namespace

HALFWAY_SHOT("back-dialog", "the back dialog with its three choices, settings among them") {
    run.press("出门，先挣一笔钱");
    run.key(SDL_SCANCODE_ESCAPE);
    run.play(0.1);
}

HALFWAY_SHOT("settings-page", "the settings page: volumes, reduced motion, full screen, keys") {
    open_settings(run);
}

HALFWAY_SHOT("settings-rebinding",
             "the settings page waiting for the interact key after refusing the brake's") {
    open_settings(run);
    run.press("E");
    run.game.settings().page->key_pressed(SDL_SCANCODE_SPACE);
    run.play(0.1);
}
