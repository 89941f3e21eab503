#pragma once
#include "core/geometry.h"
#include "engine/canvas.h"
#include "engine/input.h"

// The on-screen stick at the bottom left: one finger (or the mouse) steers the player.
// It reads raw pointer events ahead of every button and never catches presses as a control.
class CityStick {
  public:
    static constexpr int NO_FINGER = -1;
    static constexpr int MOUSE = -2;
    static constexpr double CATCH = 105.0;  // wider than the throw: a touch may start outside

    Vec2 vector;
    int finger = NO_FINGER;
    Vec2 center{150, 560};
    double radius = 70.0;
    bool active = true;

    void reset();
    // True when the event was taken (no button under it sees it).
    bool handle(const engine::InputEvent& e);
    void draw(engine::Canvas& c) const;

  private:
    void _aim(Vec2 p) { vector = ((p - center) / radius).limit_length(1.0); }
};
