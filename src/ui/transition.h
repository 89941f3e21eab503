#pragma once
// A short full-screen scene between two moments of the game: picking up food, handing it
// over, a rest, a night, a bus ride. The models have already moved on; the scene shows the
// passage with a caption, a running clock, the result text and a small animated picture.
#include <cstdint>
#include <memory>
#include <string>

#include "core/signal.h"
#include "engine/controls.h"

class CityTransition : public engine::Control {
  public:
    static constexpr const char* PROPS_SHEET = "assets/art/transition-props.png";
    static constexpr const char* WALK_SHEET = "assets/art/man-walk.png";
    // Where the rest scene hangs its wall clock, whose hands turn from here.
    static constexpr Vec2 WALL_CLOCK_CENTER{968, 250};

    // resource_dir: the folder holding assets/ (the art is found under it).
    explicit CityTransition(std::string resource_dir = {});
    ~CityTransition() override;

    // Set by the caller before start().
    std::string kind = "rest";  // "pickup", "delivery_stop", "delivery", "rest", "night", "bus"
    std::string caption;
    std::string detail;
    int64_t from_day = 1;
    double from_minute = 480.0;
    int64_t to_day = 1;
    double to_minute = 600.0;
    bool reduced_motion = false;

    double elapsed = 0.0;
    double duration = 0.0;
    bool finished = false;

    // Raised once: the duration ran out, "跳过" was pressed, or finish() was called.
    Signal<> completed;

    // Covers the canvas, takes the duration, adds its texts and the skip button.
    void start();
    // One frame: the scene's clock and presentation; finishes when the duration is reached.
    void advance(double delta);
    void finish();
    // 0 .. 1; 0.75 in the short form.
    double progress() const;
    // The clock line as shown now ("第 %d 天  %02d:%02d"); empty for the hand-over scenes.
    std::string clock_line() const;

  protected:
    void draw(engine::Canvas& c) override;
    void draw_over(engine::Canvas& c) override;
    bool on_pointer(const engine::PointerEvent& local) override;

  private:
    struct Impl;
    // The shown game time in whole minutes (day x 1440 + minute of the day).
    int64_t shown_clock() const;
    bool shows_clock() const;
    // 0 at night, 1 by day, by the shown clock's time of day.
    double daylight() const;
    void update_presentation();
    void load_art(engine::TextureCache& cache);
    void draw_frame(engine::Canvas& c);
    void draw_rest(engine::Canvas& c, double t);
    void draw_bus(engine::Canvas& c, double t);
    void draw_handover(engine::Canvas& c, double t);

    std::string resource_dir_;
    std::unique_ptr<Impl> impl_;
};
