#pragma once
#include "engine/controls.h"

class CityHUD;

// The city in small, in the HUD's 215 x 145 box: districts, roads, the river, a dot for every
// titled place, a ring around the HUD's target and the player; inside the noodle shop only
// its name. It reads the HUD's last position every time it is drawn.
class CityMinimap : public engine::Control {
  public:
    CityMinimap(const Rect& r, const CityHUD& hud);

    static constexpr double PLACE_RADIUS = 2.8;
    static constexpr double RING_RADIUS = 7.0;
    static constexpr double PLAYER_RADIUS = 5.0;

  protected:
    void draw(engine::Canvas& c) override;

  private:
    const CityHUD& hud_;
};
