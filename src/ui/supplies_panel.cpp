#include "ui/supplies_panel.h"

#include "ui/hud.h"

void CitySuppliesPanel::shop(CityHUD& hud, const CityEconomy& economy, bool gear) {
    (void)economy, (void)gear;
    hud.base_panel("街角补给 · 花在刀刃上", true);
}

void CitySuppliesPanel::backpack(CityHUD& hud, engine::Control* panel, const CityEconomy& economy) {
    (void)hud, (void)panel, (void)economy;
}
