#pragma once
// The first job: three bowls in the noodle shop's kitchen, their dirt rubbed away with a
// finger or the mouse. It only reports `completed` and `canceled`; the root pays.
#include <array>

#include "core/geometry.h"
#include "core/signal.h"
#include "engine/controls.h"
#include "engine/input.h"

class CityWash : public engine::Control {
  public:
    static constexpr int SPOTS = 6;
    static constexpr int BOWLS = 3;

    // Fills the screen, lays out the first bowl and adds "先不洗了".
    CityWash();
    ~CityWash() override;

    int plate = 0;
    std::array<double, SPOTS> dirt{};
    std::array<Vec2, SPOTS> centers{};
    int finger = -1;  // -1 nobody, -2 the mouse's left button, 0.. a touch index
    Vec2 previous;
    Vec2 sponge{640, 450};
    bool done = false;

    Signal<> completed;
    Signal<> canceled;

    void new_plate();
    void scrub(Vec2 point, double distance);
    // The rub from the last point to this one.
    void rub_to(Vec2 point);
    // Looks at every input event before the controls get it; never consumes one.
    void handle_input(const engine::InputEvent& e);

  protected:
    void draw(engine::Canvas& c) override;
};
