#include "model/supplies.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "core/arith.h"
#include "model/city_jobs.h"
#include "model/economy.h"

namespace {

constexpr double HUNGRY = 20.0;  // below this the player walks slower and tires faster
constexpr double FULL = 99.99;   // at or above this nothing more is eaten
constexpr int64_t GEAR_RESERVE = 50000;

bool is_pack(std::string_view id) {
    return std::find(CitySupplies::PACK_IDS.begin(), CitySupplies::PACK_IDS.end(), id) !=
           CitySupplies::PACK_IDS.end();
}

constexpr std::array<std::string_view, 3> SAVED_GEAR{"shoes", "rack", "cushion"};

// The saved record. The bag is not gear of its own here: progress keeps it.
constexpr auto FIELDS = std::tuple{
    record::real("satiety", &CitySupplies::satiety, 0.0, 100.0),
    record::field("inventory", &CitySupplies::inventory,
                  record::keys(CitySupplies::PACK_IDS,
                               record::Whole{0, CitySupplies::MAX_STACK, jsonr::Fraction::refuse})),
    record::field("equipment", &CitySupplies::equipment, record::keys(SAVED_GEAR, record::Flag{})),
};

// A stored real must stay finite; a broken value counts as `fallback`.
double finite_or(double v, double fallback) {
    return std::isfinite(v) ? v : fallback;
}

}  // namespace

const SupplyItem* CitySupplies::item(std::string_view id) {
    for (const SupplyItem& row : ITEMS)
        if (row.id == id) return &row;
    return nullptr;
}

void CitySupplies::advance(double minutes) {
    if (!std::isfinite(minutes) || minutes <= 0) return;
    double before = satiety;
    satiety = std::max(0.0, satiety - minutes / 15.0);
    if (before >= HUNGRY && satiety < HUNGRY)
        notice = "肚子饿了：步速降低、体力消耗增加。去便利店吃饭，或用背包口粮。";
    if (before > 0 && satiety <= 0)
        notice = "饱食已空：仍能工作，但走路更慢。便利店10元包子可应急。";
}

double CitySupplies::walking_speed(double energy) const {
    double speed = energy > 0 ? 230.0 : 145.0;
    if (equipment.count("shoes") && equipment.at("shoes")) speed *= 1.12;
    if (satiety <= 0)
        speed *= 0.72;
    else if (satiety < HUNGRY)
        speed *= 0.85;
    return std::max(120.0, speed);
}

double CitySupplies::fatigue_multiplier() const {
    return satiety < HUNGRY ? 1.5 : 1.0;
}

bool CitySupplies::owns(const std::string& id, const CityEconomy& e) const {
    if (id == "bag") return e.progress.insulated_bag;
    auto it = equipment.find(id);
    return it != equipment.end() && it->second;
}

std::string CitySupplies::purchase(CityEconomy& e, const std::string& id) {
    const SupplyItem* row = item(id);
    if (!row) return "没有这件商品。";
    bool gear = row->kind == "gear";
    if (gear && owns(id, e)) return "已经装备，无需重复购买。";
    if (gear && e.debt_plan.arrears > 0) return "先补齐逾期欠款，再购买长期装备。";
    if (id == "bag") return e.progress.upgrade(e, "bag");
    if (row->kind == "pack" && inventory[id] >= MAX_STACK) return "这件道具已有9份，先用掉一些。";
    if (row->kind == "meal" && satiety >= FULL) return "已经吃饱了，不用再花钱。";
    int64_t reserve = gear ? GEAR_RESERVE : 0;
    if (e.free_cash() - row->price < reserve)
        return gear ? "现金不足，装备购买后需留500元。"
                    : "可用现金不足，可以先打工或撤销买入委托。";
    e.cash -= row->price;
    e.expenses += row->price;
    e.add_entry("购买" + std::string(row->name), -row->price);
    if (gear) {
        equipment[id] = true;
        return std::string(row->name) + "已装备，立即生效。";
    }
    if (row->kind == "pack") {
        inventory[id] += 1;
        return std::string(row->name) + "已放入背包，点右上方背包使用。";
    }
    return eating(e, *row);
}

std::string CitySupplies::use_item(CityEconomy& e, CityJobs& jobs, const std::string& id,
                                   bool driving, double speed, bool training) {
    auto held = inventory.find(id);
    if (!is_pack(id) || held == inventory.end() || held->second <= 0) return "背包里没有这件道具。";
    // A speed that cannot be read counts as moving.
    if (driving && !(speed <= 5)) return "先停车，再使用补给。";
    if (id == "fuel") {
        if (!driving || training) return "请坐上出租车并停稳，再使用油桶。";
        double fuel = arith::clamp(finite_or(jobs.fuel, 0.0), 0.0, 100.0);
        if (fuel >= FULL) return "油量已满，油桶留着下次用。";
        double gain = std::min(50.0, 100.0 - fuel);
        jobs.fuel = fuel + gain;
        held->second -= 1;
        char line[64];
        std::snprintf(line, sizeof line, "使用便携油桶，油量 +%lld%%。",
                      static_cast<long long>(arith::trunc(gain)));
        return line;
    }
    if (id == "ration" && satiety >= FULL) return "已经吃饱了，口粮留着下次用。";
    if (id == "drink" && e.energy >= FULL) return "体力已满，饮料留着下次用。";
    held->second -= 1;
    return eating(e, *item(id));
}

std::string CitySupplies::eating(CityEconomy& e, const SupplyItem& food) {
    double food_gain = std::min(food.satiety.value_or(0.0), 100.0 - satiety);
    double energy_gain = std::min(food.energy.value_or(0.0), 100.0 - e.energy);
    satiety = arith::clamp(finite_or(satiety + food_gain, 100.0), 0.0, 100.0);
    e.energy = arith::clamp(finite_or(e.energy + energy_gain, 100.0), 0.0, 100.0);
    notice.clear();
    char line[128];
    std::snprintf(line, sizeof line, "%.*s · 饱食 +%lld / 体力 +%lld",
                  static_cast<int>(food.name.size()), food.name.data(),
                  static_cast<long long>(arith::trunc(finite_or(food_gain, 0.0))),
                  static_cast<long long>(arith::trunc(finite_or(energy_gain, 0.0))));
    return line;
}

json CitySupplies::dump() const {
    return record::write(FIELDS, *this);
}

record::Verdict CitySupplies::restore(const json& data) {
    CitySupplies next;
    if (auto verdict = record::read(FIELDS, data, next); !verdict) return verdict;
    satiety = next.satiety;
    inventory = std::move(next.inventory);
    equipment = std::move(next.equipment);
    return {};
}
