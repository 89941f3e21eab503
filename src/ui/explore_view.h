#pragma once
// Draws the leisure activities into the world: scrap in the streets, the cargo bins and boxes,
// the cone course's markers, the fishing float and the target ring.
#include <span>
#include <string_view>
#include <vector>

#include "core/geometry.h"
#include "engine/canvas.h"

class CityLeisure;
class CityPlayer;

class CityExploreView {
  public:
    static constexpr double SCRAP_SHOWN_SQUARED = 900000.0;  // about 949 units
    static constexpr double SCRAP_CAPTION_RANGE = 100.0;
    static constexpr Vec2 FLOAT_POINT{3700.0, 1060.0};
    static constexpr double CRATE_SIZE = 42.0;
    static constexpr double CARRIED_CRATE_SIZE = 34.0;
    static inline const Color CAPTION_COLOR = Color::hex("ffe6ad");

    const CityLeisure* state = nullptr;
    const CityPlayer* actor = nullptr;
    bool inside = false;
    double time = 0.0;
    // What the interface covers of the screen (canvas units): captions keep clear of it.
    const std::vector<Rect>* cover = nullptr;

    void advance(double delta) { time += delta; }
    // In world units, under the world camera's transform.
    void draw(engine::Canvas& c) const;

    // A text at size 20 centred on `baseline`, on a dark plate; moved clear of `cover` like
    // the world's labels, or left out when there is no room near its place.
    static void caption(engine::Canvas& c, Vec2 baseline, std::string_view text,
                        Color color = CAPTION_COLOR, float opacity = 1.0f,
                        std::span<const Rect> cover = {});
    // A cardboard box standing on `foot`, with a label in its goods colour.
    static void crate(engine::Canvas& c, Vec2 foot, int goods, double size = CRATE_SIZE);

  private:
    void _caption(engine::Canvas& c, Vec2 baseline, std::string_view text,
                  Color color = CAPTION_COLOR, float opacity = 1.0f) const;
    void _draw_scrap(engine::Canvas& c, Vec2 me) const;
    void _draw_cargo(engine::Canvas& c, Vec2 me) const;
    void _draw_course(engine::Canvas& c) const;
    void _draw_fishing(engine::Canvas& c, Vec2 me) const;
};
