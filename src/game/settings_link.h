#pragma once
#include <SDL_scancode.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/settings.h"
#include "game/game_services.h"
#include "game/game_state.h"
#include "ui/settings_page.h"

class CityHUD;

// The player's settings at work: read from settings.json beside the save at start, given to
// the sound, the keys and the window, edited on the settings page ("设置" in the back
// dialog) and written back at every change. Also the gamepad: its buttons are bound to the
// actions here, X opens the goals and Start the back dialog.
class CitySettingsLink : public engine::Processor {
  public:
    static constexpr const char* UNREADABLE = "设置文件无法读取，已使用默认设置。";

    // Where it lives in the game.
    struct Owner {
        engine::Processor& processor;        // it runs as a part of this
        std::string folder;                  // settings.json sits here, beside the save
        std::function<bool()> play_allowed;  // the gate is open
    };
    CitySettingsLink(engine::App& app, GameState& state, CityHUD& hud, Toaster& toaster,
                     Saver& saver, Owner owner);
    ~CitySettingsLink() override;

    // Once, after the game's start: reads the file and puts it to work.
    void setup();
    // The settings as they are now, to the audio, the input and the window.
    void apply();
    // Writes the file; false when it could not be (or may not be) written.
    bool save();
    // The window left or took the full screen by itself (F11): the setting follows.
    void process(double delta) override;

    // The rebindable actions' names.
    static std::vector<std::string> action_names();

    engine::Settings settings;
    engine::SettingsStore store;
    std::unique_ptr<CitySettingsPage> page;

  private:
    bool raw_input(const engine::InputEvent& e);
    engine::App& app_;
    GameState& state_;
    CityHUD& hud_;
    Toaster& toaster_;
    Saver& saver_;
    std::string folder_;
    std::function<bool()> play_allowed_;
    engine::Processor& owner_;
    std::map<std::string, std::vector<SDL_Scancode>> defaults_;
};
