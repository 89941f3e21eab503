#pragma once
#include <SDL_scancode.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/settings.h"
#include "ui/settings_page.h"

class CityGame;

// The player's settings at work: read from settings.json beside the save at start, given to
// the sound, the keys and the window, edited on the settings page ("设置" in the back
// dialog) and written back at every change. Also the gamepad: its buttons are bound to the
// actions here, X opens the goals and Start the back dialog.
class CitySettingsLink : public engine::Processor {
  public:
    static constexpr const char* UNREADABLE = "设置文件无法读取，已使用默认设置。";

    explicit CitySettingsLink(CityGame& game);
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
    CityGame& game_;
    std::map<std::string, std::vector<SDL_Scancode>> defaults_;
};
