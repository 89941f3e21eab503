#include "engine/sdl/sdl_backend.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/files.h"
#include "engine/sdl/app_events.h"
#include "engine/sdl/sdl_audio.h"
#include "engine/sdl/sdl_canvas.h"

namespace engine {

namespace {
constexpr const char* WINDOW_TITLE = "半程重来";

// An SDL stream into a string, so that the PNG is written to the disk by the file layer,
// which checks every write and flushes it, rather than by stdio, whose failure on a full
// disk the image library never hears of.
struct PngBuffer {
    std::string bytes;
    size_t at = 0;
};

Sint64 buffer_size(SDL_RWops* rw) {
    return static_cast<Sint64>(static_cast<PngBuffer*>(rw->hidden.unknown.data1)->bytes.size());
}

Sint64 buffer_seek(SDL_RWops* rw, Sint64 offset, int whence) {
    auto* b = static_cast<PngBuffer*>(rw->hidden.unknown.data1);
    Sint64 base = whence == RW_SEEK_SET   ? 0
                  : whence == RW_SEEK_CUR ? static_cast<Sint64>(b->at)
                                          : static_cast<Sint64>(b->bytes.size());
    Sint64 to = base + offset;
    if (to < 0 || to > static_cast<Sint64>(b->bytes.size())) return -1;
    b->at = static_cast<size_t>(to);
    return to;
}

size_t buffer_read(SDL_RWops*, void*, size_t, size_t) {
    return 0;
}

size_t buffer_write(SDL_RWops* rw, const void* data, size_t size, size_t num) {
    auto* b = static_cast<PngBuffer*>(rw->hidden.unknown.data1);
    size_t n = size * num;
    if (b->at + n > b->bytes.size()) b->bytes.resize(b->at + n);
    std::memcpy(b->bytes.data() + b->at, data, n);
    b->at += n;
    return num;
}

int buffer_close(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}

bool encode_png(SDL_Surface* shot, std::string& out) {
    PngBuffer buffer;
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return false;
    rw->size = buffer_size;
    rw->seek = buffer_seek;
    rw->read = buffer_read;
    rw->write = buffer_write;
    rw->close = buffer_close;
    rw->hidden.unknown.data1 = &buffer;
    if (IMG_SavePNG_RW(shot, rw, 1) != 0) return false;
    out = std::move(buffer.bytes);
    return !out.empty();
}

}  // namespace

std::unique_ptr<SdlBackend> SdlBackend::create(std::string& error, int width, int height) {
#ifdef __GLIBC__
    // Pictures are megabytes each and come and go (sheets read, converted and handed to the
    // renderer, pictures of the screen's size): they get pages of their own that go back to
    // the system when freed, rather than stay in the heap. glibc would otherwise raise this
    // bound after the first such free.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    // Our own SIGTERM/SIGINT handlers turn those into the close notification.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Touches come as touches; the synthetic mouse copies are dropped, and a mouse never
    // pretends to be a finger.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // The software renderer presents through the window's own framebuffer; going through
    // a second, GL-backed renderer costs more than the whole frame.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

    std::unique_ptr<SdlBackend> b(new SdlBackend());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot open a display: ") + SDL_GetError();
        return nullptr;
    }
    b->sdl_started_ = true;
    // With no display SDL falls back to its invisible offscreen driver; a game nobody can
    // see is no window. Asking for it (or for "dummy") by name is fine.
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const char* got = SDL_GetCurrentVideoDriver();
    if (got && SDL_strcmp(got, "offscreen") == 0 && !(asked && SDL_strstr(asked, "offscreen"))) {
        error = "cannot open a display: none is available (set DISPLAY, or SDL_VIDEODRIVER=dummy)";
        return nullptr;
    }
    b->window_ = SDL_CreateWindow(WINDOW_TITLE, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  width, height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!b->window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    b->renderer_ =
        SDL_CreateRenderer(b->window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!b->renderer_) b->renderer_ = SDL_CreateRenderer(b->window_, -1, SDL_RENDERER_SOFTWARE);
    if (!b->renderer_) {
        error = std::string("cannot create a renderer: ") + SDL_GetError();
        return nullptr;
    }
    b->canvas_ = std::make_unique<SdlCanvas>(b->renderer_);
    // Neither sound nor gamepads are needed to play: without them the game goes on.
    b->audio_ = std::make_unique<SdlAudio>();
    b->audio_->open(b->audio_error_);
    // Gamepads already plugged in arrive as added events on the first poll.
    b->pads_started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (const char* log = std::getenv("HALFWAY_PRESENT_LOG"); log && *log)
        b->present_log_ = std::fopen(log, "w");
    // HALFWAY_FULL_FRAMES=1 rasterises and presents every frame in full, for measuring.
    if (const char* full = std::getenv("HALFWAY_FULL_FRAMES"); full && std::strcmp(full, "1") == 0)
        b->canvas_->set_resting(false);
    return b;
}

SdlBackend::~SdlBackend() {
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
    pads_.clear();
    if (pads_started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    audio_.reset();
    if (present_log_) std::fclose(present_log_);
    canvas_.reset();  // its textures belong to the renderer
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdl_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

Canvas& SdlBackend::canvas() {
    return *canvas_;
}

void SdlBackend::present() {
    if (present_log_) log_present();
    SDL_RenderPresent(renderer_);
}

void SdlBackend::log_present() {
    PixelSize s = pixel_size();
    // The pixels are read back only when asked for (HALFWAY_PRESENT_HASH=1): it costs.
    static const bool hashing = [] {
        const char* v = std::getenv("HALFWAY_PRESENT_HASH");
        return v && std::strcmp(v, "1") == 0;
    }();
    std::vector<uint32_t> px(hashing ? size_t(std::max(0, s.w)) * size_t(std::max(0, s.h)) : 0);
    uint64_t hash = 1469598103934665603ull;
    if (!px.empty() &&
        SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), s.w * 4) == 0)
        for (uint32_t v : px) hash = (hash ^ (v & 0xffffffu)) * 1099511628211ull;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    std::fprintf(present_log_, "%lld %016llx\n", static_cast<long long>(ns),
                 static_cast<unsigned long long>(hash));
    std::fflush(present_log_);
}

PixelSize SdlBackend::pixel_size() const {
    PixelSize s;
    if (SDL_GetRendererOutputSize(renderer_, &s.w, &s.h) != 0)
        SDL_GetWindowSize(window_, &s.w, &s.h);
    return s;
}

std::string SdlBackend::renderer_name() const {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) != 0 || !info.name) return {};
    return info.name;
}

bool SdlBackend::screenshot(const std::string& png_path) {
    PixelSize s = pixel_size();
    if (s.w <= 0 || s.h <= 0) return false;
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, s.w, s.h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!shot) return false;
    std::string png;
    bool ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels,
                                   shot->pitch) == 0 &&
              encode_png(shot, png);
    SDL_FreeSurface(shot);
    return ok && files::write_all(png_path, png);
}

double SdlBackend::now() {
    return static_cast<double>(SDL_GetPerformanceCounter()) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

void SdlBackend::sleep(double seconds) {
    // Finer than SDL_Delay's whole milliseconds, which would cut every wait short.
    if (seconds > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void SdlBackend::wait_for_event(double seconds) {
    if (!(seconds > 0.0)) return;
    const double until = now() + seconds;
    // SDL waits in whole milliseconds; the part left over is slept.
    const int ms = static_cast<int>(seconds * 1000.0);
    if (ms > 0 && SDL_WaitEventTimeout(nullptr, ms) == 1) return;  // the event stays queued
    const double left = until - now();
    if (left > 0.0 && SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) < 1)
        sleep(left);
}

bool SdlBackend::vsync() const {
    SDL_RendererInfo info{};
    return SDL_GetRendererInfo(renderer_, &info) == 0 &&
           (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
}

double SdlBackend::refresh_rate() const {
    SDL_DisplayMode mode{};
    if (SDL_GetWindowDisplayMode(window_, &mode) != 0) return 0.0;
    return mode.refresh_rate;
}

bool SdlBackend::visible() const {
    return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0;
}

bool SdlBackend::set_icon(const std::string& png_path) {
    if (png_path.empty() || window_ == nullptr) return false;
    SDL_RWops* rw = SDL_RWFromFile(png_path.c_str(), "rb");
    if (rw == nullptr) return false;
    SDL_Surface* icon = IMG_Load_RW(rw, 1);
    if (icon == nullptr) return false;
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
    return true;
}

Audio& SdlBackend::audio() {
    return *audio_;
}

bool SdlBackend::fullscreen() const {
    // The wish, not the window's flags: a driver with no screen (dummy) may not take it.
    return Backend::fullscreen();
}

void SdlBackend::set_fullscreen(bool on) {
    Backend::set_fullscreen(on);
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void SdlBackend::toggle_fullscreen() {
    set_fullscreen(!fullscreen());
}

Vec2 SdlBackend::window_to_pixels(double x, double y) const {
    // Mouse positions are in window points; on a high-DPI screen the pixels are more.
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    PixelSize px = pixel_size();
    double sx = ww > 0 ? static_cast<double>(px.w) / ww : 1.0;
    double sy = wh > 0 ? static_cast<double>(px.h) / wh : 1.0;
    return {x * sx, y * sy};
}

bool SdlBackend::poll_event(BackendEvent& out) {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        if (translate(ev, out)) return true;
    }
    return false;
}

bool SdlBackend::translate(const SDL_Event& ev, BackendEvent& out) {
    out = BackendEvent{};
    auto pointer = [&](PointerKind kind, PointerPhase phase, int finger, int button, Vec2 pos) {
        out.type = BackendEvent::Type::Pointer;
        out.pointer.kind = kind;
        out.pointer.phase = phase;
        out.pointer.finger = finger;
        out.pointer.button = button;
        out.pointer.pos = pos;
        return true;
    };
    if (app_event(ev, out)) return true;
    switch (ev.type) {
        case SDL_WINDOWEVENT:
            switch (ev.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    out.type = BackendEvent::Type::Close;
                    return true;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_MINIMIZED:
                    out.type = BackendEvent::Type::Pause;
                    return true;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_RESTORED:
                    canvas_->redraw_all();
                    out.type = BackendEvent::Type::Resume;
                    return true;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    // What was on screen may be gone: the next frame is drawn and shown.
                    canvas_->redraw_all();
                    return false;
                default:
                    return false;
            }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            SDL_Scancode sc = ev.key.keysym.scancode;
            bool down = ev.type == SDL_KEYDOWN;
            if (sc == SDL_SCANCODE_AC_BACK) {
                if (!down || ev.key.repeat) return false;
                out.type = BackendEvent::Type::Back;
                return true;
            }
            if (sc == SDL_SCANCODE_F11) {
                if (down && !ev.key.repeat) toggle_fullscreen();
                return false;
            }
            out.type = BackendEvent::Type::Key;
            out.key = {sc, down, ev.key.repeat != 0};
            return true;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (ev.button.which == SDL_TOUCH_MOUSEID) return false;  // a touch seen twice
            return pointer(PointerKind::Mouse,
                           ev.type == SDL_MOUSEBUTTONDOWN ? PointerPhase::Down : PointerPhase::Up,
                           -1, ev.button.button, window_to_pixels(ev.button.x, ev.button.y));
        case SDL_MOUSEMOTION:
            if (ev.motion.which == SDL_TOUCH_MOUSEID) return false;
            return pointer(PointerKind::Mouse, PointerPhase::Move, -1, 0,
                           window_to_pixels(ev.motion.x, ev.motion.y));
        case SDL_MOUSEWHEEL: {
            if (ev.wheel.which == SDL_TOUCH_MOUSEID) return false;
            int mx = 0, my = 0;
            SDL_GetMouseState(&mx, &my);
            pointer(PointerKind::Mouse, PointerPhase::Wheel, -1, 0, window_to_pixels(mx, my));
            double flip = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0 : 1.0;
            out.pointer.wheel = {ev.wheel.preciseX * flip, ev.wheel.preciseY * flip};
            return true;
        }
        case SDL_CONTROLLERDEVICEADDED: {
            SDL_GameController* pad = SDL_GameControllerOpen(ev.cdevice.which);
            if (pad == nullptr) return false;
            int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
            if (pads_.count(id) != 0) {  // told twice
                SDL_GameControllerClose(pad);
                return false;
            }
            pads_[id] = pad;
            out.type = BackendEvent::Type::Pad;
            out.pad.kind = PadEvent::Kind::Added;
            return true;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            auto it = pads_.find(ev.cdevice.which);
            if (it == pads_.end()) return false;
            SDL_GameControllerClose(it->second);
            pads_.erase(it);
            out.type = BackendEvent::Type::Pad;
            out.pad.kind = PadEvent::Kind::Removed;
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            out.type = BackendEvent::Type::Pad;
            out.pad.kind = PadEvent::Kind::Button;
            out.pad.button = ev.cbutton.button;
            out.pad.down = ev.type == SDL_CONTROLLERBUTTONDOWN;
            return true;
        case SDL_CONTROLLERAXISMOTION:
            out.type = BackendEvent::Type::Pad;
            out.pad.kind = PadEvent::Kind::Axis;
            out.pad.axis = ev.caxis.axis;
            // -32768..32767, so full down reads a hair past -1 unless clamped.
            out.pad.value = std::max(-1.0, ev.caxis.value / 32767.0);
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            if (ev.tfinger.touchId == SDL_MOUSE_TOUCHID) return false;
            PixelSize px = pixel_size();
            Vec2 pos{ev.tfinger.x * px.w, ev.tfinger.y * px.h};
            if (ev.type == SDL_FINGERDOWN) {
                return pointer(PointerKind::Touch, PointerPhase::Down,
                               fingers_.down(ev.tfinger.fingerId), 0, pos);
            }
            if (ev.type == SDL_FINGERUP) {
                int i = fingers_.up(ev.tfinger.fingerId);
                return i >= 0 && pointer(PointerKind::Touch, PointerPhase::Up, i, 0, pos);
            }
            int i = fingers_.find(ev.tfinger.fingerId);
            return i >= 0 && pointer(PointerKind::Touch, PointerPhase::Move, i, 0, pos);
        }
        default:
            return false;
    }
}

}  // namespace engine
