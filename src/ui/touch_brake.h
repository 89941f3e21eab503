#pragma once
#include "core/geometry.h"
#include "engine/canvas.h"
#include "engine/input.h"

// The brake pad on the right, shown while driving: held by its own finger or the mouse.
class CityBrake {
  public:
    static constexpr int NO_FINGER = -1;
    static constexpr int MOUSE = -2;

    bool pressed = false;
    int finger = NO_FINGER;
    bool active = false;
    bool visible = false;
    Rect area{1010, 427, 230, 82};

    void reset();
    // True when the event was taken.
    bool handle(const engine::InputEvent& e);
    void draw(engine::Canvas& c) const;
};
