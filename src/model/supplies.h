#pragma once
// Hunger, the backpack and permanent gear.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/json_util.h"
#include "model/outcome.h"
#include "model/record.h"

class CityEconomy;
class CityJobs;

// One row of the shop's item table.
struct SupplyItem {
    std::string_view id;
    std::string_view name;
    int64_t price = 0;      // fen
    std::string_view kind;  // "meal" (eaten when bought), "pack" (backpack) or "gear" (kept)
    std::optional<double> satiety;  // food and drink only
    std::optional<double> energy;
    std::string_view desc;
};

class CitySupplies {
  public:
    static constexpr std::array<SupplyItem, 9> ITEMS{{
        {"bun", "热包子", 1000, "meal", 20.0, 2.0, "现场吃 · 饱食 +20 / 体力 +2"},
        {"meal", "家常便当", 2500, "meal", 55.0, 15.0, "现场吃 · 饱食 +55 / 体力 +15"},
        {"ration", "应急口粮", 3500, "pack", 45.0, 5.0, "放入背包 · 饱食 +45 / 体力 +5"},
        {"drink", "能量饮料", 4500, "pack", 0.0, 40.0, "放入背包 · 体力 +40，省下休息时间"},
        {"fuel", "便携油桶", 6000, "pack", std::nullopt, std::nullopt,
         "放入背包 · 停稳出租车后补油 +50%"},
        {"shoes", "轻便跑鞋", 38000, "gear", std::nullopt, std::nullopt,
         "永久装备 · 步速 +12%，步行耗体力 -20%"},
        {"rack", "防洒餐架", 26000, "gear", std::nullopt, std::nullopt,
         "永久装备 · 热汤急转损失由12降至4"},
        {"cushion", "减震坐垫", 32000, "gear", std::nullopt, std::nullopt,
         "永久装备 · 载客碰撞平稳度损失18降至10"},
        {"bag", "送餐保温箱", 40000, "gear", std::nullopt, std::nullopt,
         "完成3单可买 · 新外卖准时期限 +15秒"},
    }};
    static constexpr std::array<std::string_view, 3> PACK_IDS{"ration", "drink", "fuel"};
    static constexpr std::array<std::string_view, 4> GEAR_IDS{"shoes", "rack", "cushion", "bag"};
    static constexpr int64_t MAX_STACK = 9;
    static constexpr int64_t GEAR_RESERVE = 50000;  // free cash left after buying gear
    static constexpr double HUNGRY = 20.0;  // below this the player walks slower and tires faster
    static constexpr double SATIETY_MINUTES = 15.0;  // the minutes one point of satiety lasts

    // The row of `id`, or nullptr when the shop has no such item.
    static const SupplyItem* item(std::string_view id);

    double satiety = 100.0;
    std::map<std::string, int64_t> inventory{{"ration", 0}, {"drink", 0}, {"fuel", 0}};
    std::map<std::string, bool> equipment{{"shoes", false}, {"rack", false}, {"cushion", false}};
    std::string notice;

    void advance(double minutes);
    double walking_speed(double energy) const;
    double fatigue_multiplier() const;
    // The bag is sold as a progress upgrade, so its ownership lives there.
    bool owns(const std::string& id, const CityEconomy& e) const;
    Outcome purchase(CityEconomy& e, const std::string& id);
    Outcome use_item(CityEconomy& e, CityJobs& jobs, const std::string& id, bool driving,
                     double speed, bool training = false);
    // Eats a meal, a ration or a drink; its outcome names what it brought.
    Outcome eating(CityEconomy& e, const SupplyItem& food);
    json dump() const;
    record::Verdict restore(const json& data);
};
