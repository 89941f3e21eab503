#pragma once
// The ground of the open city: districts, roads, river, pier, freight yard, training ground,
// cones, bus-stop signs and the forecourts of the four buildings. It has no state of its
// own; the tables live in model/district_tables.h.
#include "core/geometry.h"

namespace engine {
class Canvas;
}

class CityDistrictMap {
  public:
    // The training ground; also the slow zone of the cone course.
    static constexpr double TRAINING_X = 3230, TRAINING_Y = 1850, TRAINING_W = 720,
                            TRAINING_H = 540;

    // Paints the whole ground in world units, later items covering earlier ones.
    void draw(engine::Canvas& c) const;
    // The same, leaving out what lies wholly outside `area` (world units).
    void draw(engine::Canvas& c, const Rect& area) const;
};
