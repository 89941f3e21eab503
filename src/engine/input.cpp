#include "engine/input.h"

#include <SDL_keyboard.h>

#include <algorithm>

namespace engine {

Letterbox Letterbox::fit(int pixel_width, int pixel_height) {
    Letterbox lb;
    if (pixel_width <= 0 || pixel_height <= 0) return lb;
    lb.scale = std::min(pixel_width / CANVAS_WIDTH, pixel_height / CANVAS_HEIGHT);
    lb.offset = {(pixel_width - CANVAS_WIDTH * lb.scale) / 2.0,
                 (pixel_height - CANVAS_HEIGHT * lb.scale) / 2.0};
    return lb;
}

void Input::add_action(const std::string& name) {
    actions_.try_emplace(name);
}

void Input::bind(const std::string& name, SDL_Scancode key) {
    auto& keys = actions_[name];
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
}

bool Input::has_action(const std::string& name) const {
    return actions_.count(name) != 0;
}

const std::vector<SDL_Scancode>& Input::keys(const std::string& name) const {
    static const std::vector<SDL_Scancode> none;
    auto it = actions_.find(name);
    return it == actions_.end() ? none : it->second;
}

namespace {
bool any_in(const std::vector<SDL_Scancode>& keys, const std::set<SDL_Scancode>& set) {
    return std::any_of(keys.begin(), keys.end(), [&](SDL_Scancode k) { return set.count(k); });
}
}  // namespace

bool Input::pressed(const std::string& name) const {
    return any_in(keys(name), pressed_);
}
bool Input::released(const std::string& name) const {
    return any_in(keys(name), released_);
}
bool Input::held(const std::string& name) const {
    return any_in(keys(name), held_);
}

Vec2 Input::direction(const std::string& left, const std::string& right, const std::string& up,
                      const std::string& down) const {
    Vec2 v{(held(right) ? 1.0 : 0.0) - (held(left) ? 1.0 : 0.0),
           (held(down) ? 1.0 : 0.0) - (held(up) ? 1.0 : 0.0)};
    return v.limit_length(1.0);
}

bool Input::is_action_pressed(const InputEvent& e, const std::string& name) const {
    if (!e.is_key() || !e.key.pressed()) return false;
    const auto& k = keys(name);
    return std::find(k.begin(), k.end(), e.key.scancode) != k.end();
}

void Input::begin_frame() {
    pressed_.clear();
    released_.clear();
}

void Input::feed(const KeyEvent& e) {
    if (e.down) {
        // A repeat is no new press, and a press we never saw the release of is not either.
        if (!e.repeat && held_.insert(e.scancode).second) pressed_.insert(e.scancode);
    } else if (held_.erase(e.scancode)) {
        released_.insert(e.scancode);
    }
}

void Input::release_all() {
    for (auto k : held_) released_.insert(k);
    held_.clear();
}

std::string Input::key_name(SDL_Scancode key) {
    return SDL_GetKeyName(SDL_GetKeyFromScancode(key));
}

int FingerSlots::down(int64_t id) {
    int known = find(id);
    if (known >= 0) return known;
    auto free = std::find(slots_.begin(), slots_.end(), FREE);
    if (free == slots_.end()) free = slots_.insert(slots_.end(), FREE);
    *free = id;
    return static_cast<int>(free - slots_.begin());
}

int FingerSlots::find(int64_t id) const {
    auto it = std::find(slots_.begin(), slots_.end(), id);
    return it == slots_.end() ? -1 : static_cast<int>(it - slots_.begin());
}

int FingerSlots::up(int64_t id) {
    int i = find(id);
    if (i >= 0) slots_[static_cast<size_t>(i)] = FREE;
    return i;
}

}  // namespace engine
