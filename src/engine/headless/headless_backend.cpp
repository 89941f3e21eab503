/*
 * Stands in for a window: tests queue input and the game loop takes it out again. The key, mouse,
 * touch and gamepad helpers each build a BackendEvent and push it, mouse and touch by way of
 * pointer(), gamepads by way of pad(). poll_event gives events back in the order they were pushed,
 * one for each call, and turns to SDL's queue only when the injected ones are used up. Values are
 * queued as given, with no check of ranges or of whether a release follows a press.
 */
#include "engine/headless/headless_backend.h"

#include <SDL.h>

#include "engine/headless/recording_canvas.h"
#include "engine/sdl/app_events.h"

namespace engine {

HeadlessBackend::HeadlessBackend(int pixel_width, int pixel_height)
    : canvas_(std::make_unique<RecordingCanvas>()), size_{pixel_width, pixel_height} {
    // The game runs here as it does in a window, cached pictures and all.
    canvas_->set_offscreen(true);
}

// Defined here because the header only forward-declares RecordingCanvas, and unique_ptr needs the
// complete type to delete it.
HeadlessBackend::~HeadlessBackend() = default;

bool HeadlessBackend::poll_event(BackendEvent& out) {
    if (!events_.empty()) {
        out = events_.front();
        events_.pop_front();
        return true;
    }
    // No window to pump; but once SDL's queue is up, the application's notices put in it
    // (going to the background, the system ending the app) come through as in a window.
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return false;
    SDL_Event ev;
    // SDL_GETEVENT takes events out of the queue, but only those in this type range; others stay
    // there. An event that app_event turns down is dropped and the next one is tried, with `out`
    // reset each time so nothing of the last attempt stays in it.
    while (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_QUIT, SDL_APP_DIDENTERFOREGROUND) == 1) {
        out = BackendEvent{};
        if (app_event(ev, out)) return true;
    }
    return false;
}

Canvas& HeadlessBackend::canvas() {
    return *canvas_;
}

bool HeadlessBackend::screenshot(const std::string& png_path) {
    (void)png_path;
    return false;
}

void HeadlessBackend::key_down(SDL_Scancode key, bool repeat) {
    BackendEvent e;
    e.type = BackendEvent::Type::Key;
    e.key = {key, true, repeat};
    push(e);
}

void HeadlessBackend::key_up(SDL_Scancode key) {
    BackendEvent e;
    e.type = BackendEvent::Type::Key;
    e.key = {key, false, false};
    push(e);
}

// The press must be queued first: Input::feed ignores a release of a key that is not held, so the
// other order would leave the key down.
void HeadlessBackend::tap_key(SDL_Scancode key) {
    key_down(key);
    key_up(key);
}

void HeadlessBackend::pointer(PointerKind kind, PointerPhase phase, int finger, int button,
                              Vec2 pixel, Vec2 wheel) {
    BackendEvent e;
    e.type = BackendEvent::Type::Pointer;
    e.pointer.kind = kind;
    e.pointer.phase = phase;
    e.pointer.finger = finger;
    e.pointer.button = button;
    e.pointer.pos = pixel;
    e.pointer.wheel = wheel;
    push(e);
}

// Mouse events carry finger -1, which keeps them apart from touch indices, as those start at 0.
void HeadlessBackend::mouse_down(Vec2 pixel, int button) {
    pointer(PointerKind::Mouse, PointerPhase::Down, -1, button, pixel);
}
void HeadlessBackend::mouse_up(Vec2 pixel, int button) {
    pointer(PointerKind::Mouse, PointerPhase::Up, -1, button, pixel);
}
void HeadlessBackend::mouse_move(Vec2 pixel) {
    pointer(PointerKind::Mouse, PointerPhase::Move, -1, 0, pixel);
}
void HeadlessBackend::mouse_wheel(Vec2 pixel, Vec2 steps) {
    pointer(PointerKind::Mouse, PointerPhase::Wheel, -1, 0, pixel, steps);
}
void HeadlessBackend::click(Vec2 pixel, int button) {
    mouse_down(pixel, button);
    mouse_up(pixel, button);
}
void HeadlessBackend::touch_down(int finger, Vec2 pixel) {
    pointer(PointerKind::Touch, PointerPhase::Down, finger, 0, pixel);
}
void HeadlessBackend::touch_move(int finger, Vec2 pixel) {
    pointer(PointerKind::Touch, PointerPhase::Move, finger, 0, pixel);
}
void HeadlessBackend::touch_up(int finger, Vec2 pixel) {
    pointer(PointerKind::Touch, PointerPhase::Up, finger, 0, pixel);
}

}  // namespace engine

namespace engine {

void HeadlessBackend::pad(const PadEvent& p) {
    BackendEvent e;
    e.type = BackendEvent::Type::Pad;
    e.pad = p;
    push(e);
}

// Button and axis keep their default of -1; Input::feed_pad does not read them for these two
// kinds.
void HeadlessBackend::pad_plugged(bool in) {
    PadEvent p;
    p.kind = in ? PadEvent::Kind::Added : PadEvent::Kind::Removed;
    pad(p);
}

void HeadlessBackend::pad_button(int button, bool down) {
    PadEvent p;
    p.kind = PadEvent::Kind::Button;
    p.button = button;
    p.down = down;
    pad(p);
}

// The value is not clamped here; Input::feed_pad does that, so 1.5 ends up as 1.0.
void HeadlessBackend::pad_axis(int axis, double value) {
    PadEvent p;
    p.kind = PadEvent::Kind::Axis;
    p.axis = axis;
    p.value = value;
    pad(p);
}

}  // namespace engine
