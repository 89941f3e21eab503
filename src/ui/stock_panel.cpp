#include "ui/stock_panel.h"

#include "ui/hud.h"

void CityStockPanel::build(CityHUD& hud, engine::Control* panel, const CityEconomy& economy) {
    (void)hud, (void)panel, (void)economy;
}
