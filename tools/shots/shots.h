#pragma once
// Named screenshots of the real game: each shot builds a fresh game on the SDL backend (run
// it with SDL_VIDEODRIVER=dummy for no window), puts it into a state and writes a PNG.
// A file of shots registers them with HALFWAY_SHOT; `ui_shots --list` names them all.
#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/controls.h"
#include "game/game_parts.h"

struct ShotRun {
    engine::App& app;
    CityGame& game;

    // Steps frames of 1/60 s on the game's clock.
    void play(double seconds);
    // Clicks the visible button with this caption (under the HUD's root); false when none.
    bool press(const std::string& caption);
    // The same for the first visible button whose caption begins with `prefix`.
    bool press_starting(const std::string& prefix);
    // Moves the mouse over the visible button with this caption, for its hover look.
    bool hover(const std::string& caption);
    // A key pressed and let go, through the backend's event queue.
    void key(SDL_Scancode code);
    void interact() { key(SDL_SCANCODE_E); }
    // Stands a step south of a place of the street and presses the interact key there.
    void interact_at(const char* place);
    // The same at a spot of the kitchen.
    void interact_inside(const char* spot);
    // In at the noodle shop's door, as a player walks in.
    void enter_kitchen();
};

// Steps of a job as a player does them. An order taken at the counter (its pick-up scene
// starts), then skipped, carried out and handed over at its first stop.
void take_order(ShotRun& run, const char* id);
void hand_over(ShotRun& run, const char* id);
// A fare taken at the stand, its passenger picked up and driven to the door: paid.
void drive_fare(ShotRun& run);

struct Shot {
    std::string name;
    std::string about;
    std::function<void(ShotRun&)> setup;
    // Runs before the game starts (registers simulated platform services); may be empty.
    std::function<void(engine::App&)> before_start;
};

std::vector<Shot>& shot_registry();

struct ShotRegistrar {
    ShotRegistrar(std::string name, std::string about, std::function<void(ShotRun&)> setup,
                  std::function<void(engine::App&)> before_start = {}) {
        shot_registry().push_back(
            {std::move(name), std::move(about), std::move(setup), std::move(before_start)});
    }
};

#define HALFWAY_SHOT_CAT2(a, b) a##b
#define HALFWAY_SHOT_CAT(a, b) HALFWAY_SHOT_CAT2(a, b)
// HALFWAY_SHOT("name", "what it shows") { ...uses `run`... }
#define HALFWAY_SHOT(name, about)                                    \
    static void HALFWAY_SHOT_CAT(shot_fn_, __LINE__)(ShotRun & run); \
    static ShotRegistrar HALFWAY_SHOT_CAT(shot_reg_, __LINE__)(      \
        name, about, HALFWAY_SHOT_CAT(shot_fn_, __LINE__));          \
    static void HALFWAY_SHOT_CAT(shot_fn_, __LINE__)(ShotRun & run)
// The same, with `before` (a void(engine::App&)) run before the game starts.
#define HALFWAY_SHOT_BEFORE(name, about, before)                     \
    static void HALFWAY_SHOT_CAT(shot_fn_, __LINE__)(ShotRun & run); \
    static ShotRegistrar HALFWAY_SHOT_CAT(shot_reg_, __LINE__)(      \
        name, about, HALFWAY_SHOT_CAT(shot_fn_, __LINE__), before);  \
    static void HALFWAY_SHOT_CAT(shot_fn_, __LINE__)(ShotRun & run)
