#pragma once
#include <SDL_scancode.h>

#include <array>
#include <functional>
#include <string>

#include "engine/controls.h"
#include "engine/settings.h"

class CityHUD;

// The settings page, opened from the back dialog: the three volumes, the short scenes, the
// full screen, and the keys of every action. A key is changed by pressing its button and
// then the new key; Esc gives up. The page is built anew after every change, like the phone.
class CitySettingsPage {
  public:
    struct Action {
        const char* name;
        const char* title;
    };
    // The actions a player may give keys of their own, in the page's order.
    static constexpr std::array<Action, 8> ACTIONS{{
        {"move_up", "上移"},
        {"move_down", "下移"},
        {"move_left", "左移"},
        {"move_right", "右移"},
        {"interact", "互动"},
        {"brake", "刹车"},
        {"phone", "手机"},
        {"back", "返回"},
    }};

    struct Hooks {
        // Settings changed: put them to work and keep them.
        std::function<void()> changed;
        std::function<bool()> reduced_motion;
        std::function<void(bool)> set_reduced_motion;
        // Every action's keys back to the game's own.
        std::function<void()> reset_keys;
    };

    CitySettingsPage(CityHUD& hud, engine::Settings& settings, Hooks hooks);

    // Builds the page (again) as the open panel.
    void open();
    bool is_open() const;
    // A key is being waited for.
    bool waiting() const { return is_open() && waiting_ >= 0; }
    // A key that went down while waiting: bound, refused with a reason, or (Esc) given up.
    // True when the page took it.
    bool key_pressed(SDL_Scancode key);
    // The line under the keys: what to do, or why a key was refused.
    const std::string& message() const { return message_; }
    // The settings file could not be read: changes hold for this run only.
    bool unsaved = false;

    static const char* title_of(const std::string& action);
    // A key as the page shows it: arrows as arrows, the space bar as "空格".
    static std::string key_label(SDL_Scancode key);

  private:
    void volume_row(engine::Control* p, double y, const char* title, int& value);
    void key_rows(engine::Control* p);
    void changed();

    CityHUD& hud_;
    engine::Settings& settings_;
    Hooks hooks_;
    const engine::Control* overlay_ = nullptr;
    int waiting_ = -1;  // index into ACTIONS
    size_t slot_ = 0;
    std::string message_;
};
