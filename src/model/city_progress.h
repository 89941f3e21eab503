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
