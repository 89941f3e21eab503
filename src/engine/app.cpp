#include "engine/app.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "engine/backend.h"
#include "engine/controls.h"
#include "engine/text.h"

namespace engine {

namespace {
// Float sums of 1/60 fall a hair short of whole steps: 0.05 s must give three steps.
constexpr double STEP_SLACK = 1e-9;
}  // namespace

// --- FramePacer -----------------------------------------------------------------------

void FramePacer::set_rate(double rate) {
    if (!(rate >= 1.0 && rate <= 1000.0)) rate = FRAME_RATE;
    interval_ = 1.0 / rate;
}

double FramePacer::wait_after(double start, double now, bool vsync) {
    if (vsync && now - start >= interval_ * VSYNC_SHARE) {
        // The present waited for the display: the next frame starts now, and so would the
        // schedule if the display stopped setting the pace.
        next_ = now;
        scheduled_ = true;
        return 0.0;
    }
    next_ = scheduled_ ? next_ + interval_ : start + interval_;
    scheduled_ = true;
    // More than a frame behind (a stall) or ahead (the clock jumped): start the schedule
    // afresh rather than racing to catch up or waiting long.
    if (now - next_ > interval_ || next_ - now > 2.0 * interval_) next_ = now;
    return std::max(0.0, next_ - now);
}

// --- Processor ------------------------------------------------------------------------

Processor::~Processor() {
    if (app_) app_->forget(*this);
}

bool Processor::active() const {
    for (const Processor* p = this; p; p = p->parent_)
        if (p->suspended_) return false;
    return true;
}

// --- Camera ---------------------------------------------------------------------------

Vec2 Camera::center() const {
    if (limits.w <= 0.0 || limits.h <= 0.0) return position;
    double z = zoom > 0.0 ? zoom : 1.0;
    Vec2 half{view.x / 2.0 / z, view.y / 2.0 / z};
    auto clamp_axis = [](double v, double lo, double hi, double h) {
        if (hi - lo <= 2.0 * h) return (lo + hi) / 2.0;
        return std::clamp(v, lo + h, hi - h);
    };
    return {clamp_axis(position.x, limits.left(), limits.right(), half.x),
            clamp_axis(position.y, limits.top(), limits.bottom(), half.y)};
}

Transform2D Camera::transform() const {
    double z = zoom > 0.0 ? zoom : 1.0;
    return Transform2D::translation({CANVAS_WIDTH / 2.0, CANVAS_HEIGHT / 2.0}) *
           Transform2D::scaling({z, z}) * Transform2D::translation(-center());
}

// --- Layer ----------------------------------------------------------------------------

Layer::Layer() : root_(std::make_unique<Control>(Rect{0, 0, CANVAS_WIDTH, CANVAS_HEIGHT})) {
    // The root takes nothing itself and does not clip, so the world layer's controls are
    // offered events anywhere on the map, in world units.
    root_->set_mouse_filter(MouseFilter::Ignore);
}

Layer::~Layer() = default;

Layer::DrawId Layer::add_draw(DrawFn fn) {
    draws_.push_back({++last_id_, std::move(fn)});
    return last_id_;
}

void Layer::remove_draw(DrawId id) {
    for (auto& d : draws_)
        if (d.id == id) d.fn = nullptr;
}

void Layer::draw(Canvas& c) {
    // A callback may add or remove callbacks: walk by index and tidy afterwards.
    for (size_t i = 0; i < draws_.size(); ++i) {
        DrawFn fn = draws_[i].fn;
        if (fn) fn(c);
    }
    std::erase_if(draws_, [](const Entry& e) { return !e.fn; });
    root_->fit_tree(c);
    root_->draw_tree(c);
}

// --- App ------------------------------------------------------------------------------

App::App(Backend& backend, Platform platform) : backend_(backend), platform_(std::move(platform)) {
    install_termination_handlers();
    fit_view();
}

void App::fit_view() {
    const PixelSize px = backend_.pixel_size();
    world_.camera.view = Letterbox::fit(px.w, px.h).screen.size();
}

App::~App() {
    for (Processor* p : processors_)
        if (p) p->app_ = nullptr;
    processors_.clear();
    owned_.clear();
}

Canvas& App::canvas() {
    return backend_.canvas();
}

Audio& App::audio() {
    return backend_.audio();
}

void App::add_processor(Processor& p, Processor* parent) {
    if (p.app_ && p.app_ != this) p.app_->remove_processor(p);
    p.parent_ = parent;
    if (p.app_ == this) return;
    p.app_ = this;
    processors_.push_back(&p);
}

void App::remove_processor(Processor& p) {
    if (p.app_ != this) return;
    forget(p);
    p.app_ = nullptr;
    // An owned processor is destroyed with the App or when freed.
}

void App::forget(Processor& p) {
    for (auto& slot : processors_) {
        if (slot == &p)
            slot = nullptr;
        else if (slot && slot->parent_ == &p)
            slot->parent_ = nullptr;
    }
    std::erase(free_queue_, &p);
    for (auto& l : listeners_)
        if (l.owner == &p) l.fn = nullptr;
}

void App::queue_free(Processor& p) {
    if (std::find(free_queue_.begin(), free_queue_.end(), &p) == free_queue_.end())
        free_queue_.push_back(&p);
}

void App::queue_free(Control& c) {
    if (std::find(free_controls_.begin(), free_controls_.end(), &c) == free_controls_.end())
        free_controls_.push_back(&c);
}

App::ListenerId App::add_raw_listener(RawListener fn, Processor* owner) {
    listeners_.push_back({++last_listener_, std::move(fn), owner});
    return last_listener_;
}

void App::remove_raw_listener(ListenerId id) {
    for (auto& l : listeners_)
        if (l.id == id) l.fn = nullptr;
}

void App::call_deferred(std::function<void()> fn) {
    deferred_.push_back(std::move(fn));
}

void App::quit(int exit_code) {
    quit_requested_ = true;
    exit_code_ = exit_code;
}

std::vector<Processor*> App::active_processors() const {
    std::vector<Processor*> out;
    for (Processor* p : processors_)
        if (p && p->active()) out.push_back(p);
    return out;
}

bool App::still_active(Processor* p) const {
    // Looked up rather than dereferenced: an earlier processor may have destroyed it.
    return std::find(processors_.begin(), processors_.end(), p) != processors_.end() && p->active();
}

void App::step(double delta) {
    ++frame_;
    input_.begin_frame();
    read_events();
    // Before anyone aims the camera: the window may have changed its shape.
    fit_view();

    // Physics at the fixed rate; a processor removed by an earlier one is skipped.
    accumulator_ += delta;
    int steps = 0;
    while (accumulator_ + STEP_SLACK >= PHYSICS_DT && steps < max_physics_steps_) {
        for (Processor* p : active_processors())
            if (still_active(p)) p->physics_process(PHYSICS_DT);
        accumulator_ -= PHYSICS_DT;
        ++steps;
    }
    if (accumulator_ >= PHYSICS_DT) accumulator_ = 0.0;  // a stall: drop what was not stepped
    if (accumulator_ < 0.0) accumulator_ = 0.0;

    for (Processor* p : active_processors())
        if (still_active(p)) p->process(delta);

    // Nobody sees a minimised window: no drawing, no presenting. A frame equal to the one on
    // screen is not presented either.
    presented_ = false;
    if (backend_.visible()) {
        draw_layers();
        if (backend_.canvas().frame_changed()) {
            backend_.present();
            presented_ = true;
        }
    }
    end_frame();
}

void App::read_events() {
    bool close = take_termination_request();
    if (close) terminating_ = true;
    bool back = false;
    BackendEvent ev;
    while (backend_.poll_event(ev)) {
        switch (ev.type) {
            case BackendEvent::Type::Key:
                input_.feed(ev.key);
                dispatch(InputEvent::of(ev.key));
                break;
            case BackendEvent::Type::Pointer: {
                PointerEvent pe = ev.pointer;
                PixelSize px = backend_.pixel_size();
                pe.pos = Letterbox::fit(px.w, px.h).to_canvas(pe.pos);
                dispatch(InputEvent::of(pe));
                break;
            }
            case BackendEvent::Type::Close:
                close = true;
                break;
            case BackendEvent::Type::Pause:
                // Focus loss and minimising often come together: one notification.
                input_.release_all();
                if (!paused_state_) {
                    paused_state_ = true;
                    // Sound stops with the clock, whatever the game does about it.
                    backend_.audio().set_paused(true);
                    paused.emit();
                }
                break;
            case BackendEvent::Type::Resume:
                if (paused_state_) {
                    paused_state_ = false;
                    backend_.audio().set_paused(false);
                    resumed.emit();
                }
                break;
            case BackendEvent::Type::Back:
                back = true;
                break;
            case BackendEvent::Type::Pad:
                // A button goes on as its key would; sticks are only read.
                if (auto k = input_.feed_pad(ev.pad)) dispatch(InputEvent::of(*k));
                break;
        }
    }
    // A window close also brings a quit request: the game hears it once.
    if (close) {
        close_requested.emit();
        if (auto_quit_) quit();
    }
    if (back) {
        back_requested.emit();
        if (auto_quit_) quit();
    }
}

void App::dispatch(const InputEvent& e) {
    for (size_t i = 0; i < listeners_.size(); ++i) {
        Listener& l = listeners_[i];
        if (!l.fn || (l.owner && !l.owner->active())) continue;
        RawListener fn = l.fn;  // the listener may remove itself
        if (fn(e)) return;
    }
    if (e.is_pointer() && offer_controls(e.pointer)) return;
    // Newest first, so an overlay processor answers before the ones under it.
    std::vector<Processor*> ps = active_processors();
    for (auto it = ps.rbegin(); it != ps.rend(); ++it) {
        Processor* p = *it;
        if (still_active(p) && p->unhandled_input(e)) return;
    }
}

bool App::offer_controls(const PointerEvent& e) {
    if (top_.visible && top_.root().handle_pointer(e)) return true;
    if (interface_.visible && interface_.root().handle_pointer(e)) return true;
    if (world_.visible) {
        PointerEvent we = e;
        we.pos = world_.camera.to_world(e.pos);
        if (world_.root().handle_pointer(we)) return true;
    }
    return false;
}

void App::draw_layers() {
    Canvas& c = backend_.canvas();
    PixelSize px = backend_.pixel_size();
    c.begin_frame(px.w, px.h);
    if (world_.visible) {
        c.push();
        c.set_transform(c.transform() * world_.camera.transform());
        // Whole pixels: the world's cached pictures then meet what is drawn over them exactly.
        c.snap_to_pixels();
        c.push_tint(world_.tint);
        world_.draw(c);
        c.pop_tint();
        c.pop();
    }
    for (Layer* layer : {&interface_, &top_}) {
        if (!layer->visible) continue;
        c.push_tint(layer->tint);
        layer->draw(c);
        c.pop_tint();
    }
    c.end_frame();
}

bool App::screenshot(const std::string& png_path) {
    // Drawn in full, and so is the next frame: this one is not presented.
    Canvas& c = backend_.canvas();
    c.redraw_all();
    draw_layers();
    const bool ok = backend_.screenshot(png_path);
    c.redraw_all();
    return ok;
}

bool App::load_game_font() {
    // The game's own characters cut from the font (tools/font_subset.py): a small face that
    // holds a fraction of the whole collection's tables in memory, opened first, with the
    // whole font behind it for any character the game's texts do not spell.
    const std::string whole = platform_.find_resource("assets/fonts/game-font.ttc");
    const std::string own = platform_.find_resource("assets/fonts/game-text.otf");
    if (!own.empty()) {
        if (auto font = Font::load(own, 0)) {
            if (!whole.empty()) font->set_fallback(whole, 2);
            canvas().set_font(std::move(font));
            return true;
        }
    }
    // The collection's third face is Simplified Chinese; a single-face file has only one.
    const std::pair<const char*, int> candidates[] = {{"assets/fonts/game-font.ttc", 2},
                                                      {"assets/fonts/game-font.otf", 0},
                                                      {"assets/fonts/game-font.ttf", 0}};
    for (const auto& [relative, face] : candidates) {
        std::string path = platform_.find_resource(relative);
        if (path.empty()) continue;
        if (auto font = Font::load(path, face)) {
            canvas().set_font(std::move(font));
            return true;
        }
    }
    return false;
}

void App::end_frame() {
    std::vector<std::function<void()>> calls;
    calls.swap(deferred_);
    for (auto& fn : calls) fn();

    // In the background the services' events wait for the return, as on a phone, whose loop
    // sleeps there: nothing they bring changes a game whose pause has saved it.
    if (!paused_state_) plugins_.deliver_events();

    // Controls: a control whose ancestor also goes is destroyed with it.
    std::vector<Control*> controls;
    controls.swap(free_controls_);
    std::unordered_set<Control*> going(controls.begin(), controls.end());
    for (Control* c : controls) {
        bool under_another = false;
        for (Control* a = c->parent(); a; a = a->parent())
            if (going.count(a)) under_another = true;
        if (!under_another && c->parent()) c->remove_from_parent();
    }

    std::vector<Processor*> procs;
    procs.swap(free_queue_);
    for (Processor* p : procs) {
        remove_processor(*p);
        auto it = std::find_if(owned_.begin(), owned_.end(),
                               [p](const std::unique_ptr<Processor>& o) { return o.get() == p; });
        if (it != owned_.end()) owned_.erase(it);  // destroys it
    }

    std::erase(processors_, nullptr);
    std::erase_if(listeners_, [](const Listener& l) { return !l.fn; });
}

int App::run() {
    const bool vsync = backend_.vsync();
    if (vsync && backend_.refresh_rate() > 0.0) pacer_.set_rate(backend_.refresh_rate());
    double last = backend_.now();
    while (!quit_requested_) {
        const double start = backend_.now();
        const double delta = std::clamp(start - last, 0.0, MAX_FRAME_DELTA);
        last = start;
        step(delta);
        // A hidden window's present returns at once even with vsync, and a frame not
        // presented did not wait for the display: the timed wait paces those. It ends early
        // when input comes, so that a still screen answers a key at once.
        const double wait =
            pacer_.wait_after(start, backend_.now(), vsync && presented_ && backend_.visible());
        if (wait > 0.0 && !quit_requested_) backend_.wait_for_event(wait);
    }
    return exit_code_;
}

}  // namespace engine
