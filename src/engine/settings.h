#pragma once
#include <SDL_scancode.h>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "core/json_util.h"

namespace engine {

// The player's own settings: the three volumes, the full screen and the keys of the
// actions. They are the player's, not the game's state, so they live in a file of their
// own beside the save and survive a new game.
struct Settings {
    static constexpr const char* FILE_NAME = "settings.json";
    static constexpr int VERSION = 1;
    static constexpr int VOLUME_STEP = 10;
    static constexpr size_t MAX_BYTES = 64 * 1024;
    // Keys one action may have (a main key and another).
    static constexpr size_t MAX_KEYS = 2;

    int music = 50;
    int effects = 80;
    int ambient = 70;
    bool fullscreen = false;
    // Each rebindable action's keys, in order. An action missing here keeps the game's own.
    std::map<std::string, std::vector<SDL_Scancode>> keys;

    json dump() const;
    // Checks everything before changing anything: the version, volumes that are whole
    // numbers 0..100, keys only of `actions`, each with 1..MAX_KEYS keys that can be bound
    // and no key held by two actions. Fields that are missing keep their value.
    bool restore(const json& data, const std::vector<std::string>& actions);

    // A key the player may bind: one SDL names, other than the ones the window keeps for
    // itself (full screen, screenshot, the platform's back button).
    static bool bindable(SDL_Scancode key);
    // The action other than `except` that has the key; empty when none.
    std::string holder(SDL_Scancode key, const std::string& except = {}) const;
    // Puts the key into the action's slot (0 or 1). Empty when done; otherwise the name of
    // the action that already has the key, and nothing changes. A key the action has in
    // its other slot changes places with this slot's.
    std::string rebind(const std::string& action, size_t slot, SDL_Scancode key);

    // The volume for a bus setting, 0..1.
    static double level(int volume) { return volume / 100.0; }
};

// settings.json: read once at start; written whole with the save's crash-safe writer. A file
// that cannot be read is left as it is, for the whole run.
class SettingsStore {
  public:
    enum class Loaded { missing, ok, refused };

    std::string path;
    bool blocked = false;

    Loaded load(Settings& settings, const std::vector<std::string>& actions);
    // False when the store is blocked or the file could not be written.
    bool save(const Settings& settings);
};

}  // namespace engine
