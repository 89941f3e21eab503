#pragma once
// How far the player has come: first steps, repayments, reserve and upgrades.
#include <cstdint>
#include <string>

#include "core/json_util.h"
#include "model/outcome.h"
#include "model/record.h"

class CityEconomy;

class CityProgress {
  public:
    static constexpr int64_t RESERVE_GOAL = 200000;  // free cash with no debt
    static constexpr int64_t LIVING_MONEY = 50000;   // free cash a purchase or repayment leaves
    static constexpr int64_t HOME_PRICE = 80000;
    static constexpr int64_t BAG_PRICE = 40000;
    static constexpr int64_t BAG_DELIVERIES = 3;  // deliveries done before the bag is sold

    int64_t repaid = 0;
    bool market_read = false;
    bool first_investment = false;
    bool reserve_reached = false;
    bool home_improved = false;
    bool insulated_bag = false;

    bool needs_first_job(const CityEconomy& e) const;
    void observe(CityEconomy& e);
    std::string goal(const CityEconomy& e) const;
    Outcome repay(CityEconomy& e, int64_t requested);
    Outcome upgrade(CityEconomy& e, const std::string& kind);
    json dump() const;
    record::Verdict restore(const json& data);
};
