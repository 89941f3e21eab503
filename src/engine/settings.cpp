/*
 * Turns the player's settings into JSON and back, and refuses a key that another action already
 * holds. Loading reads the text, parses it and passes it to restore, which fills a checked copy
 * and moves it into place whole; saving goes the other way through dump. A refused file sets
 * blocked, and save then does nothing until another load clears it, so that file is not
 * overwritten. rebind asks holder for a conflict before it touches a list.
 */
#include "engine/settings.h"

#include <SDL_keyboard.h>

#include <algorithm>
#include <set>

#include "engine/files.h"

namespace engine {

namespace {

const char* key_id(SDL_Scancode key) {
    return SDL_GetScancodeName(key);
}

}  // namespace

bool Settings::bindable(SDL_Scancode key) {
    if (key <= SDL_SCANCODE_UNKNOWN || key >= SDL_NUM_SCANCODES) return false;
    if (key == SDL_SCANCODE_F11 || key == SDL_SCANCODE_F12 || key == SDL_SCANCODE_AC_BACK)
        return false;
    const char* name = key_id(key);
    // A name must read back as the same key, or the file could not hold it.
    return name != nullptr && *name != '\0' && SDL_GetScancodeFromName(name) == key;
}

json Settings::dump() const {
    json keys_out = json::object();
    for (const auto& [action, list] : keys) {
        json names = json::array();
        // Keys are written by name rather than by number, which is why bindable insists that a
        // name reads back as the same key.
        for (SDL_Scancode k : list) names.push_back(key_id(k));
        keys_out[action] = names;
    }
    return {{"version", VERSION},
            {"volume", {{"music", music}, {"effects", effects}, {"ambient", ambient}}},
            {"fullscreen", fullscreen},
            {"keys", keys_out}};
}

bool Settings::restore(const json& data, const std::vector<std::string>& actions) {
    if (!data.is_object()) return false;
    auto version = jsonr::whole_at(data, "version", 0, 1000, jsonr::Fraction::refuse);
    if (!version || *version != VERSION) return false;
    // Changes collect in a copy, so a refusal further down, even after the volumes were accepted,
    // leaves the current settings as they were.
    Settings next = *this;
    if (const json* volume = jsonr::get(data, "volume")) {
        if (!volume->is_object()) return false;
        for (auto [name, field] :
             {std::pair{"music", &next.music}, std::pair{"effects", &next.effects},
              std::pair{"ambient", &next.ambient}}) {
            const json* v = jsonr::get(*volume, name);
            if (v == nullptr) continue;
            auto whole = jsonr::whole(*v, 0, 100, jsonr::Fraction::refuse);
            if (!whole) return false;
            *field = static_cast<int>(*whole);
        }
    }
    if (const json* full = jsonr::get(data, "fullscreen")) {
        if (!full->is_boolean()) return false;
        next.fullscreen = full->get<bool>();
    }
    if (const json* keys_in = jsonr::get(data, "keys")) {
        if (!keys_in->is_object()) return false;
        // Shared by the whole section, so a key is refused both when two actions name it and when
        // one action lists it twice.
        std::set<SDL_Scancode> taken;
        for (const auto& [action, list] : keys_in->items()) {
            if (std::find(actions.begin(), actions.end(), action) == actions.end()) return false;
            if (!list.is_array() || list.empty() || list.size() > MAX_KEYS) return false;
            std::vector<SDL_Scancode> bound;
            for (const json& name : list) {
                if (!name.is_string()) return false;
                // A name SDL does not know comes back as SDL_SCANCODE_UNKNOWN, which bindable
                // refuses.
                SDL_Scancode k = SDL_GetScancodeFromName(name.get<std::string>().c_str());
                if (!bindable(k) || !taken.insert(k).second) return false;
                bound.push_back(k);
            }
            next.keys[action] = bound;
        }
        // Keys the file did not name still belong to their actions: none may be doubled.
        for (const auto& [action, list] : next.keys) {
            // Actions the file named have put their keys in already and would clash with
            // themselves. If the file gives W to one action while an unnamed one still holds W,
            // the insert below fails and the file is refused.
            if (keys_in->contains(action)) continue;
            for (SDL_Scancode k : list)
                if (!taken.insert(k).second) return false;
        }
    }
    *this = std::move(next);
    return true;
}

std::string Settings::holder(SDL_Scancode key, const std::string& except) const {
    for (const auto& [action, list] : keys)
        if (action != except && std::find(list.begin(), list.end(), key) != list.end())
            return action;
    return {};
}

std::string Settings::rebind(const std::string& action, size_t slot, SDL_Scancode key) {
    std::string other = holder(key, action);
    if (!other.empty()) return other;
    auto& list = keys[action];
    auto had = std::find(list.begin(), list.end(), key);
    if (had != list.end()) {
        // Already the action's: the two slots change places.
        if (slot < list.size()) std::swap(*had, list[slot]);
        return {};
    }
    // A slot past the end appends while there is room and otherwise replaces the last key: with
    // one key, slot 1 adds a second; with two, slot 5 overwrites the second.
    if (slot < list.size())
        list[slot] = key;
    else if (list.size() < MAX_KEYS)
        list.push_back(key);
    else
        list.back() = key;
    return {};
}

SettingsStore::Loaded SettingsStore::load(Settings& settings,
                                          const std::vector<std::string>& actions) {
    blocked = false;
    std::string text;
    switch (files::read_file(path, Settings::MAX_BYTES, text)) {
        case files::Read::missing:
            // Not blocked: with no file there is nothing to protect, and the next save may create
            // it.
            return Loaded::missing;
        case files::Read::refused:
            blocked = true;
            return Loaded::refused;
        case files::Read::ok:
            break;
    }
    // A NUL would end the parse early and let junk after it pass unseen.
    json data = text.find('\0') == std::string::npos ? json::parse(text, nullptr, false)
                                                     : json(json::value_t::discarded);
    if (data.is_discarded() || !settings.restore(data, actions)) {
        blocked = true;
        return Loaded::refused;
    }
    return Loaded::ok;
}

bool SettingsStore::save(const Settings& settings) {
    if (blocked || path.empty()) return false;
    return files::replace_file(path, settings.dump().dump(1));
}

}  // namespace engine
