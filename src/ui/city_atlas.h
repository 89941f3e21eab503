#pragma once
// The four-district map panel: the city in miniature, the district buttons, the chosen
// district's places, the exploration summary; choosing a place makes the guidance track it.
#include <string>
#include <string_view>
#include <vector>

#include "core/geometry.h"
#include "core/signal.h"
#include "engine/controls.h"

class CityHUD;
class CityEconomy;
class CityLeisure;

class CityAtlas : public engine::Control {
  public:
    static constexpr double PICK_RADIUS = 23.0;

    explicit CityAtlas(const Rect& r);

    Vec2 player_point;
    int region = 0;
    std::vector<std::string> discovered;
    std::vector<std::string> closed;  // not shown, not picked

    // A place was picked on the map.
    Signal<std::string> selected;

    bool is_closed(std::string_view id) const;
    // A world point on this element.
    Vec2 point(Vec2 world) const;

    // Opens the atlas panel on the HUD (the economy is not used).
    static void open(CityHUD& h, const CityEconomy& e, const CityLeisure& state, Vec2 position,
                     int region = 0);

  protected:
    void draw(engine::Canvas& c) override;
    bool on_pointer(const engine::PointerEvent& local) override;
};
