#pragma once
// Draws the leisure activities into the world: scrap in the streets, the cargo bins and boxes,
// the cone course's markers, the fishing float and the target ring.
#include "engine/canvas.h"

class CityLeisure;
class CityPlayer;

class CityExploreView {
  public:
    const CityLeisure* state = nullptr;
    const CityPlayer* actor = nullptr;
    bool inside = false;
    double time = 0.0;

    void advance(double delta) { time += delta; }
    void draw(engine::Canvas& c) const;
};
