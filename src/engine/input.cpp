/*
 * Turns key and gamepad events into answers about named actions, fits the canvas into a window and
 * gives touch fingers small indices. feed and feed_pad keep sets of what is held and of what went
 * down or up in this frame. begin_frame empties the down and up sets but not the held ones, so it
 * must run before the frame's events are fed. The queries look up an action's keys and buttons and
 * test them against these sets.
 */
#include "engine/input.h"

#include <SDL_keyboard.h>

#include <algorithm>
#include <cmath>

namespace engine {

Letterbox Letterbox::fit(int pixel_width, int pixel_height) {
    Letterbox lb;
    // A window without area keeps the default scale of 1, so to_canvas does not divide by zero.
    if (pixel_width <= 0 || pixel_height <= 0) return lb;
    // The smaller ratio lets the whole canvas fit: 1280 x 960 gives scale 1 and an offset of 120
    // pixels at the top.
    lb.scale = std::min(pixel_width / CANVAS_WIDTH, pixel_height / CANVAS_HEIGHT);
    lb.offset = {(pixel_width - CANVAS_WIDTH * lb.scale) / 2.0,
                 (pixel_height - CANVAS_HEIGHT * lb.scale) / 2.0};
    // Wider than 16:9, compared in whole pixels so that 1920 x 1080 is not wide by rounding.
    if (int64_t(pixel_width) * 720 > int64_t(pixel_height) * 1280) {
        // For 1600 x 720 the scale is 1 and the width 1600, so the screen starts at x = -160 and
        // ends at 1440.
        const double width = pixel_width / lb.scale;
        lb.screen = {(CANVAS_WIDTH - width) / 2.0, 0.0, width, CANVAS_HEIGHT};
    }
    return lb;
}

void Input::add_action(const std::string& name) {
    actions_.try_emplace(name);
}

void Input::bind(const std::string& name, SDL_Scancode key) {
    auto& keys = actions_[name];
    if (key == SDL_SCANCODE_UNKNOWN) return;
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
}

void Input::set_keys(const std::string& name, const std::vector<SDL_Scancode>& keys) {
    auto& bound = actions_[name];
    bound.clear();
    for (SDL_Scancode k : keys) {
        if (k == SDL_SCANCODE_UNKNOWN || std::find(bound.begin(), bound.end(), k) != bound.end())
            continue;
        // The held set is shared, so a key let go here is let go for every action bound to it. Its
        // auto-repeat does not press it again, since feed skips repeats.
        bound.push_back(k);
        // Held through the change: it must be let go and pressed again to count.
        if (held_.erase(k)) released_.insert(k);
    }
}

std::vector<std::string> Input::actions() const {
    std::vector<std::string> names;
    for (const auto& [name, keys] : actions_) names.push_back(name);
    return names;
}

// When several actions share the key, the first by name is returned, as the map is sorted.
std::string Input::action_of(SDL_Scancode key) const {
    for (const auto& [name, keys] : actions_)
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) return name;
    return {};
}

void Input::bind_pad(const std::string& name, int button) {
    // has_action and actions() read only actions_, so an action with nothing but gamepad buttons
    // needs an entry there too.
    actions_.try_emplace(name);
    auto& buttons = pad_actions_[name];
    if (button < 0) return;
    if (std::find(buttons.begin(), buttons.end(), button) == buttons.end())
        buttons.push_back(button);
}

const std::vector<int>& Input::pad_buttons(const std::string& name) const {
    // An unknown name still needs something to refer to, hence one shared empty list.
    static const std::vector<int> none;
    auto it = pad_actions_.find(name);
    return it == pad_actions_.end() ? none : it->second;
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
template <typename T>
bool any_in(const std::vector<T>& keys, const std::set<T>& set) {
    return std::any_of(keys.begin(), keys.end(), [&](T k) { return set.count(k); });
}
}  // namespace

// A key that goes down and up within one frame is both pressed and released, but not held.
bool Input::pressed(const std::string& name) const {
    return any_in(keys(name), pressed_) || any_in(pad_buttons(name), pad_pressed_);
}
bool Input::released(const std::string& name) const {
    return any_in(keys(name), released_) || any_in(pad_buttons(name), pad_released_);
}
bool Input::held(const std::string& name) const {
    return any_in(keys(name), held_) || any_in(pad_buttons(name), pad_held_);
}

Vec2 Input::direction(const std::string& left, const std::string& right, const std::string& up,
                      const std::string& down) const {
    Vec2 v{(held(right) ? 1.0 : 0.0) - (held(left) ? 1.0 : 0.0),
           (held(down) ? 1.0 : 0.0) - (held(up) ? 1.0 : 0.0)};
    // Opposite keys cancel out, and a cancelled pair lets the stick in just as no key does. Two
    // keys on a diagonal give (1, 1), which is cut to about 0.71 each way.
    if (v.x == 0.0 && v.y == 0.0) v = pad_stick();
    return v.limit_length(1.0);
}

Vec2 Input::pad_stick() const {
    double len = stick_.length();
    // Written as a negation so that NaN is turned away too. Past the dead zone the length starts
    // again from 0: a stick at 0.5 gives (0.5 - 0.25) / 0.75, about 0.33.
    if (!(len > STICK_DEAD_ZONE)) return {};
    double scaled = std::min(1.0, (len - STICK_DEAD_ZONE) / (1.0 - STICK_DEAD_ZONE));
    return stick_ * (scaled / len);
}

bool Input::is_action_pressed(const InputEvent& e, const std::string& name) const {
    if (!e.is_key() || !e.key.pressed()) return false;
    // A gamepad event has no scancode, so pad_button decides which of the two lists is searched.
    if (e.key.pad_button >= 0) {
        const auto& b = pad_buttons(name);
        return std::find(b.begin(), b.end(), e.key.pad_button) != b.end();
    }
    const auto& k = keys(name);
    return std::find(k.begin(), k.end(), e.key.scancode) != k.end();
}

void Input::begin_frame() {
    pressed_.clear();
    released_.clear();
    pad_pressed_.clear();
    pad_released_.clear();
}

// Returns an event only when the state changes. All gamepads share one set, so a second one
// pressing the same button adds nothing, and the first release ends the hold.
std::optional<KeyEvent> Input::pad_button(int button, bool down) {
    if (button < 0) return std::nullopt;
    if (down) {
        if (!pad_held_.insert(button).second) return std::nullopt;
        pad_pressed_.insert(button);
    } else {
        if (!pad_held_.erase(button)) return std::nullopt;
        pad_released_.insert(button);
    }
    KeyEvent k;
    k.down = down;
    k.pad_button = button;
    return k;
}

std::optional<KeyEvent> Input::feed_pad(const PadEvent& e) {
    switch (e.kind) {
        case PadEvent::Kind::Added:
            ++pads_;
            return std::nullopt;
        case PadEvent::Kind::Removed:
            // Unplugged with a button down: nothing may stay held.
            pads_ = std::max(0, pads_ - 1);
            // This lets go of the buttons of every gamepad, as their state is not kept apart. No
            // key events come back for it; only released() shows it.
            release_pad();
            return std::nullopt;
        case PadEvent::Kind::Button:
            return pad_button(e.button, e.down);
        case PadEvent::Kind::Axis:
            break;
    }
    double v = std::isfinite(e.value) ? std::clamp(e.value, -1.0, 1.0) : 0.0;
    switch (e.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            stick_.x = v;
            return std::nullopt;
        case SDL_CONTROLLER_AXIS_LEFTY:
            stick_.y = v;
            return std::nullopt;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: {
            int b =
                e.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? PAD_LEFT_TRIGGER : PAD_RIGHT_TRIGGER;
            // Between the two limits the state stays as it was: 0.4 on the way up is not yet a
            // press, and 0.4 after a press is still held.
            if (v > TRIGGER_PRESS) return pad_button(b, true);
            if (v < TRIGGER_LET_GO) return pad_button(b, false);
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

void Input::release_pad() {
    for (int b : pad_held_) pad_released_.insert(b);
    pad_held_.clear();
    stick_ = {};
}

// A release counts only for a key in held_, so one that set_keys or release_all has already let go
// is not reported twice.
void Input::feed(const KeyEvent& e) {
    if (e.down) {
        // A repeat is no new press, and a press we never saw the release of is not either.
        if (!e.repeat && held_.insert(e.scancode).second) pressed_.insert(e.scancode);
    } else if (held_.erase(e.scancode)) {
        released_.insert(e.scancode);
    }
}

void Input::release_all() {
    // Copied before held_ is cleared, so released() still answers for these keys until the next
    // begin_frame.
    for (auto k : held_) released_.insert(k);
    held_.clear();
    release_pad();
}

std::string Input::key_name(SDL_Scancode key) {
    return SDL_GetKeyName(SDL_GetKeyFromScancode(key));
}

// If fingers A and B hold 0 and 1 and A lifts, a new finger C takes 0 while B keeps 1.
int FingerSlots::down(int64_t id) {
    int known = find(id);
    if (known >= 0) return known;
    auto free = std::find(slots_.begin(), slots_.end(), FREE);
    // Growing the vector can invalidate iterators, so the one that insert returns is used from
    // here on.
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
    // The slot is marked free, not removed, because removing it would shift the indices of the
    // fingers after it.
    if (i >= 0) slots_[static_cast<size_t>(i)] = FREE;
    return i;
}

}  // namespace engine
