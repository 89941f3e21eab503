// A gamepad playing the real game in a window of SDL's dummy driver: SDL's virtual joystick,
// described as a game controller, walks, interacts, opens the phone, goes back, brakes and
// is unplugged while it plays.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>

#include "engine/app.h"
#include "engine/sdl/sdl_backend.h"
#include "game/game_harness.h"
#include "game/game_parts.h"
#include "model/city_places.h"

namespace {

struct PadGame : testing::Test {
    TempFolder tmp;
    std::unique_ptr<engine::SdlBackend> backend;
    std::unique_ptr<engine::App> app;
    std::unique_ptr<CityGame> game;
    int device = -1;
    SDL_Joystick* stick = nullptr;

    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        // The dummy window never has the focus, and SDL drops a pad's events without it.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        std::string error;
        backend = engine::SdlBackend::create(error);
        ASSERT_NE(backend, nullptr) << error;
        app = std::make_unique<engine::App>(*backend);
        game = std::make_unique<CityGame>(*app, GameOptions{tmp.dir.string(), 42});
        testing::internal::CaptureStdout();
        game->start();
        testing::internal::GetCapturedStdout();
        game->hud().close_panel();  // the intro

        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "test pad";
        device = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(device, 0) << SDL_GetError();
        ASSERT_TRUE(SDL_IsGameController(device)) << "the virtual pad has no controller mapping";
        stick = SDL_JoystickOpen(device);
        ASSERT_NE(stick, nullptr);
        frames(2);
    }
    void TearDown() override {
        if (stick != nullptr) SDL_JoystickClose(stick);
        if (device >= 0 && SDL_JoystickIsVirtual(device)) SDL_JoystickDetachVirtual(device);
        game.reset();
        app.reset();
        backend.reset();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) app->step(1.0 / 60.0);
    }
    void hold(SDL_GameControllerButton b, bool down) {
        SDL_JoystickSetVirtualButton(stick, b, down ? 1 : 0);
        frames(1);
    }
    void tap(SDL_GameControllerButton b) {
        hold(b, true);
        hold(b, false);
    }
    void axis(SDL_GameControllerAxis a, double v) {
        SDL_JoystickSetVirtualAxis(stick, a, static_cast<Sint16>(std::lround(v * 32767)));
        frames(1);
    }
    bool panel_shows(const char* caption) {
        engine::Button* b = engine::find_button(*game->hud().root, caption);
        return b != nullptr && b->visible_in_tree();
    }
};

TEST_F(PadGame, WalksInteractsOpensThePhoneGoesBackAndBrakes) {
    EXPECT_EQ(app->input().pads(), 1);

    // The left stick walks; let go, the player stops.
    const Vec2 from = game->player().position();
    axis(SDL_CONTROLLER_AXIS_LEFTX, 1.0);
    frames(30);
    axis(SDL_CONTROLLER_AXIS_LEFTX, 0.0);
    frames(10);
    EXPECT_GT(game->player().position().x, from.x + 50);
    EXPECT_LT(game->player().velocity.length(), 1.0);
    // So does the d-pad.
    const double y = game->player().position().y;
    hold(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    frames(20);
    hold(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
    EXPECT_GT(game->player().position().y, y + 20);

    // A at the noodle shop's door goes in.
    game->player().jump_to(city_places::find_place("restaurant")->pos);
    frames(2);
    tap(SDL_CONTROLLER_BUTTON_A);
    EXPECT_TRUE(game->state.room);
    game->job_flow().change_room(false);
    frames(2);

    // Y the phone, B back out of it; X the goals; Start the back dialog.
    tap(SDL_CONTROLLER_BUTTON_Y);
    EXPECT_TRUE(panel_shows("收支账本"));
    tap(SDL_CONTROLLER_BUTTON_B);
    EXPECT_FALSE(game->hud().panel_open);
    tap(SDL_CONTROLLER_BUTTON_X);
    EXPECT_TRUE(game->hud().panel_open);
    tap(SDL_CONTROLLER_BUTTON_B);
    tap(SDL_CONTROLLER_BUTTON_START);
    EXPECT_TRUE(panel_shows("保存并退出"));
    tap(SDL_CONTROLLER_BUTTON_START);
    EXPECT_FALSE(game->hud().panel_open);

    // At the wheel: the stick drives, the right trigger brakes.
    game->player().jump_to(city_places::find_place("taxi")->pos);
    game->player().set_driving(true);
    game->player().heading = 0.0;
    axis(SDL_CONTROLLER_AXIS_LEFTX, 1.0);
    frames(40);
    EXPECT_GT(game->player().car_speed, 150.0);
    axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1.0);
    EXPECT_TRUE(game->player().braking);
    frames(12);
    EXPECT_EQ(game->player().car_speed, 0.0);  // braking although the stick still pushes
    // The joystick's whole range is the trigger's travel: its rest is the bottom.
    axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -1.0);
    EXPECT_FALSE(game->player().braking);

    // Unplugged while pushing: nothing stays held, the car rolls to a stop.
    SDL_JoystickClose(stick);
    stick = nullptr;
    ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0);
    device = -1;
    frames(30);
    EXPECT_EQ(app->input().pads(), 0);
    EXPECT_EQ(game->player().car_speed, 0.0);
}

}  // namespace
