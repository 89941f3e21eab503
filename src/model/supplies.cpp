/*
 * Keeps the player's satiety and backpack, sells the shop's goods and applies what is eaten or
 * poured into the tank. advance wears satiety down with the minutes that pass, and walking_speed
 * and fatigue_multiplier turn its level into penalties. purchase and use_item both hand food to
 * eating, which raises satiety here and energy in CityEconomy. Cash and the ownership of the bag
 * live in CityEconomy, fuel in CityJobs. dump and restore share the one table FIELDS, so what is
 * written and what is read stay in step.
 */
#include "model/supplies.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/arith.h"
#include "model/city_jobs.h"
#include "model/economy.h"
#include "model/messages.h"

namespace {

constexpr double FULL = 99.99;  // at or above this nothing more is eaten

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
    satiety = std::max(0.0, satiety - minutes / SATIETY_MINUTES);
    // Speaks only on the crossing, not on each call below it: 22 less 45 minutes is 19 and gives
    // the notice, the next call does not.
    if (before >= HUNGRY && satiety < HUNGRY)
        notice = "肚子饿了：步速降低、体力消耗增加。去便利店吃饭，或用背包口粮。";
    // Tested second, so a long step from above HUNGRY straight to 0 ends with this stronger
    // message.
    if (before > 0 && satiety <= 0)
        notice =
            "饱食已空：仍能工作，但走路更慢。便利店" + yuan(item("bun")->price) + "包子可应急。";
}

double CitySupplies::walking_speed(double energy) const {
    double speed = energy > 0 ? 230.0 : 145.0;
    if (equipment.count("shoes") && equipment.at("shoes")) speed *= 1.12;
    if (satiety <= 0)
        speed *= 0.72;
    else if (satiety < HUNGRY)
        speed *= 0.85;
    // The floor matters when tired and starving: 145 * 0.72 is 104.4, and even shoes bring only
    // about 117, so both walk at 120.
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

Outcome CitySupplies::purchase(CityEconomy& e, const std::string& id) {
    const SupplyItem* row = item(id);
    if (!row) return Outcome::refusal(Msg::no_such_item);
    bool gear = row->kind == "gear";
    if (gear && owns(id, e)) return Outcome::refusal(Msg::gear_owned);
    if (gear && e.debt_plan.arrears > 0) return Outcome::refusal(Msg::gear_arrears);
    // The bag shares the gear checks above, but progress.upgrade handles the sale, so none of the
    // charging below may run for it.
    if (id == "bag") return e.progress.upgrade(e, "bag");
    if (row->kind == "pack" && inventory[id] >= MAX_STACK) return Outcome::refusal(Msg::stack_full);
    if (row->kind == "meal" && satiety >= FULL) return Outcome::refusal(Msg::already_full);
    // Gear must leave a cushion, food need not: shoes at 38000 ask for 88000 of free cash, while a
    // bun may take the last fen.
    int64_t reserve = gear ? GEAR_RESERVE : 0;
    if (e.free_cash() - row->price < reserve)
        return Outcome::refusal(gear ? Msg::gear_cash : Msg::shop_cash);
    e.cash -= row->price;
    e.expenses += row->price;
    e.add_entry("购买" + std::string(row->name), -row->price);
    if (gear) {
        equipment[id] = true;
        return Outcome::success(Msg::gear_fitted, std::string(row->name));
    }
    if (row->kind == "pack") {
        inventory[id] += 1;
        return Outcome::success(Msg::packed, std::string(row->name));
    }
    return eating(e, *row);
}

Outcome CitySupplies::use_item(CityEconomy& e, CityJobs& jobs, const std::string& id, bool driving,
                               double speed, bool training) {
    // Looked up without inserting, so an unknown id adds no entry to the saved inventory.
    auto held = inventory.find(id);
    if (!is_pack(id) || held == inventory.end() || held->second <= 0)
        return Outcome::refusal(Msg::not_in_pack);
    // A speed that cannot be read counts as moving.
    if (driving && !(speed <= 5)) return Outcome::refusal(Msg::stop_first);
    if (id == "fuel") {
        if (!driving || training) return Outcome::refusal(Msg::fuel_needs_taxi);
        double fuel = arith::clamp(finite_or(jobs.fuel, 0.0), 0.0, 100.0);
        if (fuel >= FULL) return Outcome::refusal(Msg::tank_full);
        // The can is used up whole even when little fits: a tank at 80 gains 20, one at 30 gains
        // 50.
        double gain = std::min(50.0, 100.0 - fuel);
        jobs.fuel = fuel + gain;
        held->second -= 1;
        return Outcome::success(Msg::refuelled, arith::trunc(gain));
    }
    // Refused before the item is taken, so nothing is wasted. A ration is judged by satiety alone,
    // a drink by energy alone.
    if (id == "ration" && satiety >= FULL) return Outcome::refusal(Msg::ration_kept);
    if (id == "drink" && e.energy >= FULL) return Outcome::refusal(Msg::drink_kept);
    held->second -= 1;
    return eating(e, *item(id));
}

Outcome CitySupplies::eating(CityEconomy& e, const SupplyItem& food) {
    // Gains are cut to the room left, and the outcome reports these cut figures: a meal of 55 at
    // satiety 70 brings 30.
    double food_gain = std::min(food.satiety.value_or(0.0), 100.0 - satiety);
    double energy_gain = std::min(food.energy.value_or(0.0), 100.0 - e.energy);
    satiety = arith::clamp(finite_or(satiety + food_gain, 100.0), 0.0, 100.0);
    e.energy = arith::clamp(finite_or(e.energy + energy_gain, 100.0), 0.0, 100.0);
    notice.clear();
    return Outcome::success(Msg::ate, std::string(food.name),
                            arith::trunc(finite_or(food_gain, 0.0)),
                            arith::trunc(finite_or(energy_gain, 0.0)));
}

json CitySupplies::dump() const {
    return record::write(FIELDS, *this);
}

// Reads into a fresh object and copies over only on success, so a refused record changes nothing.
// The notice is not saved and stays as it was.
record::Verdict CitySupplies::restore(const json& data) {
    CitySupplies next;
    if (auto verdict = record::read(FIELDS, data, next); !verdict) return verdict;
    satiety = next.satiety;
    inventory = std::move(next.inventory);
    equipment = std::move(next.equipment);
    return {};
}
