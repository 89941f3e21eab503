#pragma once
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "engine/backend.h"

struct SDL_Window;
struct SDL_Renderer;
struct _SDL_GameController;
union SDL_Event;

namespace engine {

class SdlCanvas;
class SdlAudio;

// The desktop (and later Android) window: a resizable window, an SDL renderer, and its
// events turned into the loop's. The canvas letterboxes itself at the real pixel size.
class SdlBackend : public Backend {
  public:
    // Null with a one-line reason in `error` when no window can be opened (no display).
    static std::unique_ptr<SdlBackend> create(std::string& error, int width = 1280,
                                              int height = 720);
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    bool poll_event(BackendEvent& out) override;
    Canvas& canvas() override;
    void present() override;
    PixelSize pixel_size() const override;
    bool screenshot(const std::string& png_path) override;
    double now() override;
    void sleep(double seconds) override;
    void wait_for_event(double seconds) override;
    bool vsync() const override;
    double refresh_rate() const override;
    bool visible() const override;
    // The sound device, or silence when none could be opened (`audio_error` says why).
    Audio& audio() override;
    const std::string& audio_error() const { return audio_error_; }
    void set_fullscreen(bool on) override;
    bool fullscreen() const override;

    void toggle_fullscreen();
    // The window's icon from a PNG; false when it cannot be read (the window keeps none).
    bool set_icon(const std::string& png_path);
    SDL_Window* window() const { return window_; }
    SDL_Renderer* renderer() const { return renderer_; }
    // "software" when the accelerated renderer could not be had.
    std::string renderer_name() const;

  private:
    SdlBackend() = default;
    bool translate(const SDL_Event& ev, BackendEvent& out);
    Vec2 window_to_pixels(double x, double y) const;
    void log_present();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SdlCanvas> canvas_;
    std::unique_ptr<SdlAudio> audio_;
    std::string audio_error_;
    FingerSlots fingers_;
    // Open gamepads by their joystick instance id.
    std::map<int, _SDL_GameController*> pads_;
    bool sdl_started_ = false;
    bool pads_started_ = false;
    // HALFWAY_PRESENT_LOG names a file that gets a line per present: the steady clock in
    // nanoseconds and (with HALFWAY_PRESENT_HASH=1) a hash of the frame's pixels, for
    // measuring start-up and latency.
    std::FILE* present_log_ = nullptr;
};

}  // namespace engine
