#include "ui/life_panel.h"

#include "ui/hud.h"

void CityLifePanel::build(CityHUD& hud, engine::Control* panel, const CityEconomy& economy) {
    (void)hud, (void)panel, (void)economy;
}

void CityLifePanel::confirm_repay(CityHUD& hud, const CityEconomy& economy, int64_t amount) {
    (void)hud, (void)economy, (void)amount;
}

void CityLifePanel::confirm_upgrade(CityHUD& hud, const CityEconomy& economy,
                                    const std::string& kind) {
    (void)hud, (void)economy, (void)kind;
}
