#pragma once
#include <string>

#include "engine/audio.h"
#include "engine/input.h"

namespace engine {

class Canvas;

// What the loop gets from the window system, in the loop's own terms.
struct BackendEvent {
    enum class Type {
        Key,
        Pointer,  // pointer.pos in window pixels; the App maps it onto the canvas
        Close,    // window close or quit request
        Pause,    // to the background, focus lost, minimised
        Resume,
        Back,  // the platform's back button
        Pad,   // a gamepad's button, stick or trigger, or one plugged in or out
    };
    Type type = Type::Key;
    KeyEvent key;
    PointerEvent pointer;
    PadEvent pad;
};

struct PixelSize {
    int w = 0;
    int h = 0;
};

// A window, its renderer and its events; or, for tests, none of them.
class Backend {
  public:
    virtual ~Backend() = default;
    // The next pending event; false when there is none.
    virtual bool poll_event(BackendEvent& out) = 0;
    virtual Canvas& canvas() = 0;
    virtual void present() = 0;
    // The drawable size in real pixels (larger than the window's size on high-DPI screens).
    virtual PixelSize pixel_size() const = 0;
    // Writes the frame drawn so far (not yet presented) as a PNG.
    virtual bool screenshot(const std::string& png_path) = 0;
    // A monotonic clock in seconds, and a way to wait on it.
    virtual double now() = 0;
    virtual void sleep(double seconds) = 0;
    // Like sleep, but over as soon as an event is waiting.
    virtual void wait_for_event(double seconds) { sleep(seconds); }
    // Whether present() waits for the display's refresh, and how often that comes (0 when
    // unknown).
    virtual bool vsync() const { return false; }
    virtual double refresh_rate() const { return 0.0; }
    // False while nothing of the window can be seen (minimised, hidden): the loop then
    // neither draws nor presents.
    virtual bool visible() const { return true; }
    // Where the game's sound goes; silent unless the backend has a device.
    virtual Audio& audio() { return silent_; }
    // The window fills the screen, or the wish for it where there is no window.
    virtual void set_fullscreen(bool on) { fullscreen_ = on; }
    virtual bool fullscreen() const { return fullscreen_; }

  private:
    SilentAudio silent_;
    bool fullscreen_ = false;
};

}  // namespace engine
