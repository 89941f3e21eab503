#pragma once
// The phone's stock page: the six companies, the quote, company, orders and news tabs and
// the footer with the buying power. Every press changes the HUD's page state and rebuilds.
namespace engine {
class Control;
}
class CityHUD;
class CityEconomy;

struct CityStockPanel {
    static void build(CityHUD& hud, engine::Control* panel, const CityEconomy& economy);
};
