#pragma once
// A short full-screen scene between two moments of the game: picking up food, handing it
// over, a rest, a night, a bus ride. The models have already moved on; the scene shows the
// passage with a caption, a running clock, the result text and a small animated picture.
#include <cstdint>
#include <string>

#include "core/signal.h"
#include "engine/controls.h"

class CityTransition : public engine::Control {
  public:
    static constexpr const char* PROPS_SHEET = "assets/art/transition-props.png";
    static constexpr const char* WALK_SHEET = "assets/art/man-walk.png";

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
    bool on_pointer(const engine::PointerEvent& local) override;

  private:
    struct Impl;
    std::string resource_dir_;
    [[maybe_unused]] Impl* impl_ = nullptr;  // until the scene keeps state of its own
};
