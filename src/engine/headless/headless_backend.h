#pragma once
#include <deque>
#include <memory>
#include <string>

#include "engine/backend.h"
#include "engine/headless/recording_audio.h"

namespace engine {

class RecordingCanvas;

// No window: a recording canvas, events that tests put in (and, once SDL's event queue is
// up, the application's notices pushed into it), and a clock that only moves when the loop
// sleeps. Positions given to the pointer helpers are window pixels; at the
// default size of 1280 x 720 they are canvas units too.
class HeadlessBackend : public Backend {
  public:
    explicit HeadlessBackend(int pixel_width = 1280, int pixel_height = 720);
    ~HeadlessBackend() override;

    bool poll_event(BackendEvent& out) override;
    Canvas& canvas() override;
    void present() override { ++presented_; }
    PixelSize pixel_size() const override { return size_; }
    // There are no pixels to write.
    bool screenshot(const std::string& png_path) override;
    double now() override { return clock_; }
    void sleep(double seconds) override { clock_ += seconds; }

    RecordingCanvas& recording() { return *canvas_; }
    // What would have been played.
    Audio& audio() override { return audio_; }
    RecordingAudio& sound() { return audio_; }
    void resize(int pixel_width, int pixel_height) { size_ = {pixel_width, pixel_height}; }
    int presented() const { return presented_; }
    size_t pending_events() const { return events_.size(); }

    // Injected events wait for the next frame's step.
    void push(const BackendEvent& e) { events_.push_back(e); }
    void key_down(SDL_Scancode key, bool repeat = false);
    void key_up(SDL_Scancode key);
    // Down and up within one frame: `pressed` that frame, not `held`.
    void tap_key(SDL_Scancode key);
    void mouse_down(Vec2 pixel, int button = 1);
    void mouse_up(Vec2 pixel, int button = 1);
    void mouse_move(Vec2 pixel);
    void mouse_wheel(Vec2 pixel, Vec2 steps);
    // A press and a release at one point, in one frame.
    void click(Vec2 pixel, int button = 1);
    void touch_down(int finger, Vec2 pixel);
    void touch_move(int finger, Vec2 pixel);
    void touch_up(int finger, Vec2 pixel);
    void request_close() { push({BackendEvent::Type::Close, {}, {}, {}}); }
    void request_pause() { push({BackendEvent::Type::Pause, {}, {}, {}}); }
    void request_resume() { push({BackendEvent::Type::Resume, {}, {}, {}}); }
    void request_back() { push({BackendEvent::Type::Back, {}, {}, {}}); }
    // A gamepad: plugged in or out, a button, a stick or trigger axis (-1..1, 0..1).
    void pad_plugged(bool in);
    void pad_button(int button, bool down);
    void pad_axis(int axis, double value);

  private:
    void pointer(PointerKind kind, PointerPhase phase, int finger, int button, Vec2 pixel,
                 Vec2 wheel = {});

    void pad(const PadEvent& p);

    std::unique_ptr<RecordingCanvas> canvas_;
    RecordingAudio audio_;
    std::deque<BackendEvent> events_;
    PixelSize size_;
    double clock_ = 0.0;
    int presented_ = 0;
};

}  // namespace engine
