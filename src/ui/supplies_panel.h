#pragma once
// The corner shop with its two shelves, and the phone's backpack page.
namespace engine {
class Control;
}
class CityHUD;
class CityEconomy;

struct CitySuppliesPanel {
    static void shop(CityHUD& hud, const CityEconomy& economy, bool gear = false);
    static void backpack(CityHUD& hud, engine::Control* panel, const CityEconomy& economy);
};
