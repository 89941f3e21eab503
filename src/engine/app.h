#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "core/signal.h"
#include "engine/audio.h"
#include "engine/canvas.h"
#include "engine/input.h"
#include "engine/platform.h"
#include "engine/plugins.h"

namespace engine {

class App;
class Backend;
class Control;

// The fixed logic rate of the physics update.
constexpr int PHYSICS_RATE = 60;
constexpr double PHYSICS_DT = 1.0 / PHYSICS_RATE;
// After a long stall the physics catches up by at most this many steps and drops the rest,
// so a slow frame cannot make the next one slower still.
constexpr int MAX_PHYSICS_STEPS = 8;
// The real-time loop hands process() at most this much; a stall is not play time.
constexpr double MAX_FRAME_DELTA = 0.25;
// Frames a second when the display does not set the pace.
constexpr double FRAME_RATE = 60.0;

// When the loop's next frame may begin. A present that waits for the display's refresh sets
// the pace by itself; otherwise (no vsync, or a present that comes back at once, as it does
// for a hidden window) the loop sleeps until the frame's slot on a fixed schedule, so that
// sleeps which run over do not add up.
class FramePacer {
  public:
    explicit FramePacer(double rate = FRAME_RATE) { set_rate(rate); }
    // Rates outside 1..1000 (or not numbers) count as FRAME_RATE.
    void set_rate(double rate);
    double interval() const { return interval_; }
    // Seconds to wait after a frame that began at `start` and was presented by `now`.
    double wait_after(double start, double now, bool vsync);

  private:
    // A present that takes this share of a frame's time has waited for the display.
    static constexpr double VSYNC_SHARE = 0.85;
    double interval_ = 1.0 / FRAME_RATE;
    double next_ = 0.0;
    bool scheduled_ = false;
};

// Something the loop ticks. Register it with App::add_processor; it unregisters itself
// when destroyed.
class Processor {
  public:
    Processor() = default;
    Processor(const Processor&) = delete;
    Processor& operator=(const Processor&) = delete;
    virtual ~Processor();

    // Once per frame with the real time since the previous frame.
    virtual void process(double delta) { (void)delta; }
    // At the fixed rate, PHYSICS_DT each, before process().
    virtual void physics_process(double dt) { (void)dt; }
    // Keys, and pointer events no control took. True marks the event handled, so that
    // processors registered earlier do not see it.
    virtual bool unhandled_input(const InputEvent& e) {
        (void)e;
        return false;
    }

    // A suspended processor gets no process, physics or input, and neither do its
    // descendants nor the raw listeners it owns.
    void set_suspended(bool suspended) { suspended_ = suspended; }
    bool suspended() const { return suspended_; }
    // Neither this processor nor any ancestor is suspended.
    bool active() const;
    Processor* parent() const { return parent_; }
    App* app() const { return app_; }

  private:
    friend class App;
    App* app_ = nullptr;
    Processor* parent_ = nullptr;
    bool suspended_ = false;
};

// The camera of the world layer: world point `center()` sits at the canvas centre.
struct Camera {
    Vec2 position;
    double zoom = 1.0;
    // The view is kept inside this rect when it has a size (a following camera stops at
    // the map's edges); a view larger than the limits is centred on them.
    Rect limits;
    // How much of the canvas the screen shows, in canvas units, centred on the canvas's
    // centre: wider than the canvas on a wide screen. The App keeps the world layer's
    // camera up to date with the window.
    Vec2 view{CANVAS_WIDTH, CANVAS_HEIGHT};

    Vec2 center() const;
    Transform2D transform() const;  // world -> canvas
    Vec2 to_canvas(Vec2 world) const { return transform().apply(world); }
    Vec2 to_world(Vec2 canvas) const { return transform().inverse().apply(canvas); }
};

// One drawing layer: callbacks drawn in order, then a tree of controls.
class Layer {
  public:
    using DrawFn = std::function<void(Canvas&)>;
    using DrawId = size_t;

    Layer();
    ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    DrawId add_draw(DrawFn fn);
    void remove_draw(DrawId id);
    // Full-canvas root that passes pointer events on to its children.
    Control& root() { return *root_; }

    bool visible = true;
    Color tint;  // multiplies every colour drawn on this layer

  private:
    friend class App;
    void draw(Canvas& c);
    struct Entry {
        DrawId id;
        DrawFn fn;
    };
    std::vector<Entry> draws_;
    DrawId last_id_ = 0;
    std::unique_ptr<Control> root_;
};

class WorldLayer : public Layer {
  public:
    Camera camera;
};

// The loop. Each frame (step):
//   events -> input pipeline -> physics steps -> process -> draw -> present ->
//   deferred calls -> plugin events -> end-of-frame removals.
// Input pipeline: raw listeners in registration order (each may consume), then pointer
// events to the control trees of the top, interface and world layers, then what is left
// to the processors' unhandled_input, newest processor first.
class App {
  public:
    using RawListener = std::function<bool(const InputEvent&)>;
    using ListenerId = size_t;

    explicit App(Backend& backend, Platform platform = {});
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    Backend& backend() { return backend_; }
    Canvas& canvas();
    Audio& audio();
    Input& input() { return input_; }
    const Input& input() const { return input_; }
    Platform& platform() { return platform_; }
    PluginRegistry& plugins() { return plugins_; }
    Plugin* find_plugin(const std::string& name) const { return plugins_.find_plugin(name); }

    // Processors. The App does not own a processor added by reference; `parent` makes
    // it follow the parent's suspension.
    void add_processor(Processor& p, Processor* parent = nullptr);
    // The App owns it and destroys it when it is freed or the App goes.
    template <typename T>
    T& adopt(std::unique_ptr<T> p, Processor* parent = nullptr) {
        T& ref = *p;
        add_processor(ref, parent);
        owned_.push_back(std::move(p));
        return ref;
    }
    // Unregisters now (it gets no further calls, even later in this frame).
    void remove_processor(Processor& p);
    // Unregistered at the end of this frame, destroyed then when the App owns it.
    void queue_free(Processor& p);
    // Taken out of its parent and destroyed at the end of this frame. Do not destroy it
    // some other way in between.
    void queue_free(Control& c);

    // Raw input listeners see every event first. A listener owned by a processor is
    // skipped while that processor is not active.
    ListenerId add_raw_listener(RawListener fn, Processor* owner = nullptr);
    void remove_raw_listener(ListenerId id);

    WorldLayer& world_layer() { return world_; }
    Layer& interface_layer() { return interface_; }
    Layer& top_layer() { return top_; }

    // Runs at the end of this frame, after drawing. Calls queued by a deferred call run at
    // the end of the next frame.
    void call_deferred(std::function<void()> fn);

    // One frame with the given delta (the headless backend's tests choose it).
    void step(double delta);
    // Frames on the real clock until quit, paced to the display (FramePacer); the exit code
    // given to quit().
    int run();
    void quit(int exit_code = 0);
    bool quit_requested() const { return quit_requested_; }
    int exit_code() const { return exit_code_; }

    // Draws the current state and writes it as a PNG (not presented).
    bool screenshot(const std::string& png_path);
    // Opens assets/fonts/game-font.* (beside the executable or in the source tree) for the
    // canvas; false when there is none. Without it text is measured but not drawn.
    bool load_game_font();

    // Application notifications, on the main thread while events are read.
    Signal<> paused;
    Signal<> resumed;
    // Between a `paused` and the `resumed` that follows it.
    bool in_background() const { return paused_state_; }
    Signal<> close_requested;  // window close, quit request, SIGTERM, SIGINT
    Signal<> back_requested;   // the platform's back button
    // True from the first SIGTERM or SIGINT on: the close being answered cannot wait for
    // the player (no dialog can be shown to a signal).
    bool termination_requested() const { return terminating_; }
    // On by default: a close or back request quits by itself. The game switches it off
    // and answers the notifications itself.
    void set_auto_quit(bool on) { auto_quit_ = on; }
    bool auto_quit() const { return auto_quit_; }

    uint64_t frame() const { return frame_; }
    // Whether the last frame was presented (not when it equalled the one on screen).
    bool presented() const { return presented_; }
    // Physics time not yet stepped, in seconds (always below PHYSICS_DT between frames).
    double physics_leftover() const { return accumulator_; }
    // Raised in tests that step long frames on purpose.
    void set_max_physics_steps(int n) { max_physics_steps_ = n; }

  private:
    friend class Processor;
    struct Listener {
        ListenerId id;
        RawListener fn;
        Processor* owner;
    };

    void read_events();
    // The world layer's camera shows what the window shows.
    void fit_view();
    void dispatch(const InputEvent& e);
    bool offer_controls(const PointerEvent& e);
    void draw_layers();
    void end_frame();
    void forget(Processor& p);
    std::vector<Processor*> active_processors() const;
    bool still_active(Processor* p) const;

    Backend& backend_;
    Platform platform_;
    Input input_;
    PluginRegistry plugins_;
    WorldLayer world_;
    Layer interface_;
    Layer top_;

    std::vector<Processor*> processors_;  // registration order; null once removed
    std::vector<std::unique_ptr<Processor>> owned_;
    std::vector<Processor*> free_queue_;
    std::vector<Control*> free_controls_;
    std::vector<Listener> listeners_;
    ListenerId last_listener_ = 0;
    std::vector<std::function<void()>> deferred_;

    double accumulator_ = 0.0;
    int max_physics_steps_ = MAX_PHYSICS_STEPS;
    FramePacer pacer_;
    uint64_t frame_ = 0;
    bool quit_requested_ = false;
    int exit_code_ = 0;
    bool auto_quit_ = true;
    bool terminating_ = false;
    bool paused_state_ = false;
    bool presented_ = false;
};

}  // namespace engine
