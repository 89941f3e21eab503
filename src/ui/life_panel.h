#pragma once
// The phone's life page: cash, debt and the repayment plan, manual repayments, the two
// upgrades, and the ways to saving, the city map and the backpack.
#include <cstdint>
#include <string>

namespace engine {
class Control;
}
class CityHUD;
class CityEconomy;

struct CityLifePanel {
    static void build(CityHUD& hud, engine::Control* panel, const CityEconomy& economy);
    static void confirm_repay(CityHUD& hud, const CityEconomy& economy, int64_t amount);
    static void confirm_upgrade(CityHUD& hud, const CityEconomy& economy, const std::string& kind);
};
