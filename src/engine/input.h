#pragma once
#include <SDL_gamecontroller.h>
#include <SDL_scancode.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/geometry.h"

namespace engine {

// The interface canvas every layout is made for. A window of another shape gets black bars
// above and below, or, when it is wider than 16:9, shows more of the canvas's plane on both
// sides (see Letterbox).
constexpr double CANVAS_WIDTH = 1280.0;
constexpr double CANVAS_HEIGHT = 720.0;

enum class PointerKind { Touch, Mouse };
enum class PointerPhase { Down, Move, Up, Wheel };

struct PointerEvent {
    PointerKind kind = PointerKind::Mouse;
    PointerPhase phase = PointerPhase::Down;
    int finger = -1;  // touch: finger index (0, 1, ...); mouse: -1
    int button = 0;   // mouse: 1 left, 2 middle, 3 right; touch: 0
    Vec2 pos;         // canvas units (1280 x 720), already mapped through the letterbox
    Vec2 wheel;       // wheel steps for PointerPhase::Wheel; y > 0 is away from the user
};

// A physical key going down or up. Scancodes name the key's position, not its character,
// so W/A/S/D stay where they are on any keyboard layout.
// A gamepad's button goes the same way, with no scancode and `pad_button` set, so whatever
// answers a key's action answers the button bound to it.
struct KeyEvent {
    SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
    bool down = true;
    bool repeat = false;  // auto-repeat of a held key
    int pad_button = -1;  // a gamepad button (see PadEvent); -1 for a key
    bool pressed() const { return down && !repeat; }
};

// A gamepad's change. Buttons are SDL_GameControllerButton values, and the two triggers
// count as two buttons more (Input::PAD_LEFT_TRIGGER, Input::PAD_RIGHT_TRIGGER).
struct PadEvent {
    enum class Kind { Button, Axis, Added, Removed };
    Kind kind = Kind::Button;
    int button = -1;
    bool down = false;
    int axis = -1;       // SDL_GameControllerAxis
    double value = 0.0;  // sticks -1..1 (down and right positive), triggers 0..1
};

// One input event as the pipeline passes it on: raw listeners see both kinds, controls
// only pointers, the unhandled hooks whatever nobody took.
struct InputEvent {
    enum class Type { Key, Pointer };
    Type type = Type::Key;
    KeyEvent key;
    PointerEvent pointer;

    static InputEvent of(const KeyEvent& k) { return {Type::Key, k, {}}; }
    static InputEvent of(const PointerEvent& p) { return {Type::Pointer, {}, p}; }
    bool is_key() const { return type == Type::Key; }
    bool is_pointer() const { return type == Type::Pointer; }
};

// Uniform scale of the 1280 x 720 canvas into a window, centred. A window narrower than
// 16:9 has bars above and below; a wider one is filled: its full height is the canvas's, and
// its sides show the plane beyond the canvas's left and right edges (negative x on the left,
// past 1280 on the right), so the canvas keeps its units and its middle stays its middle.
struct Letterbox {
    double scale = 1.0;
    Vec2 offset;  // window pixels from the window's corner to the canvas's corner
    // What of the plane the window shows, in canvas units: the canvas itself, or on a wide
    // window the canvas grown to the sides, 720 x the window's aspect wide.
    Rect screen{0, 0, CANVAS_WIDTH, CANVAS_HEIGHT};

    static Letterbox fit(int pixel_width, int pixel_height);
    Vec2 to_canvas(Vec2 pixel) const { return (pixel - offset) / scale; }
    Vec2 to_pixels(Vec2 canvas) const { return canvas * scale + offset; }
};

// Named actions bound to physical keys and gamepad buttons. The App feeds key and pad
// events in and calls begin_frame before each frame's events, so `pressed` means "went
// down this frame". Every gamepad plugged in counts as one.
class Input {
  public:
    static constexpr int PAD_LEFT_TRIGGER = SDL_CONTROLLER_BUTTON_MAX;
    static constexpr int PAD_RIGHT_TRIGGER = SDL_CONTROLLER_BUTTON_MAX + 1;
    // A stick counts from this far out, and a trigger as pressed past PRESS, let go
    // below LET_GO (a worn trigger resting half-way does not flicker).
    static constexpr double STICK_DEAD_ZONE = 0.25;
    static constexpr double TRIGGER_PRESS = 0.5;
    static constexpr double TRIGGER_LET_GO = 0.3;

    // Creates the action when it does not exist yet; an existing one is left as it is.
    void add_action(const std::string& name);
    // Adds a key to the action, creating the action when missing.
    void bind(const std::string& name, SDL_Scancode key);
    // Replaces the action's keys (rebinding); keys held now count as let go for it.
    void set_keys(const std::string& name, const std::vector<SDL_Scancode>& keys);
    bool has_action(const std::string& name) const;
    const std::vector<SDL_Scancode>& keys(const std::string& name) const;
    std::vector<std::string> actions() const;
    // The action the key is bound to, empty when none.
    std::string action_of(SDL_Scancode key) const;
    // Adds a gamepad button to the action.
    void bind_pad(const std::string& name, int button);
    const std::vector<int>& pad_buttons(const std::string& name) const;

    bool pressed(const std::string& name) const;   // one of its keys went down this frame
    bool released(const std::string& name) const;  // one of its keys went up this frame
    bool held(const std::string& name) const;      // one of its keys is down now
    // x from left/right, y from up/down (up is negative y), scaled down to length 1. When
    // no key or button of the four is held, a gamepad's left stick gives it.
    Vec2 direction(const std::string& left, const std::string& right, const std::string& up,
                   const std::string& down) const;
    // True when the event is a fresh press of one of the action's keys.
    bool is_action_pressed(const InputEvent& e, const std::string& name) const;

    bool key_held(SDL_Scancode key) const { return held_.count(key) != 0; }
    bool key_pressed(SDL_Scancode key) const { return pressed_.count(key) != 0; }

    // Fed by the App.
    void begin_frame();
    void feed(const KeyEvent& e);
    // A button's (or a trigger's) press or release comes back as the key event to pass on.
    std::optional<KeyEvent> feed_pad(const PadEvent& e);
    void release_all();  // focus lost: no key may stay stuck down

    // The left stick past its dead zone, rescaled to 0..1 from there.
    Vec2 pad_stick() const;
    int pads() const { return pads_; }

    // The key's name in the current keyboard layout, for display ("E", "Tab", ...).
    static std::string key_name(SDL_Scancode key);

  private:
    std::optional<KeyEvent> pad_button(int button, bool down);
    void release_pad();

    std::map<std::string, std::vector<SDL_Scancode>> actions_;
    std::map<std::string, std::vector<int>> pad_actions_;
    std::set<SDL_Scancode> held_;
    std::set<SDL_Scancode> pressed_;
    std::set<SDL_Scancode> released_;
    std::set<int> pad_held_;
    std::set<int> pad_pressed_;
    std::set<int> pad_released_;
    Vec2 stick_;
    int pads_ = 0;
};

// Turns SDL's touch finger ids (arbitrary 64-bit numbers) into small indices: a finger
// that lands takes the lowest index not in use, and keeps it until it lifts.
class FingerSlots {
  public:
    int down(int64_t id);        // index of a new finger (or of one already down)
    int find(int64_t id) const;  // its index, -1 when unknown
    int up(int64_t id);          // its index, -1 when unknown; the index is free afterwards
    void clear() { slots_.clear(); }

  private:
    static constexpr int64_t FREE = INT64_MIN;
    std::vector<int64_t> slots_;  // slot i holds the finger id, or FREE
};

}  // namespace engine
