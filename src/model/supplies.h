#pragma once
// Hunger, the backpack and permanent gear.
#include <cstdint>
#include <map>
#include <string>

#include "core/json_util.h"

class CityEconomy;
class CityJobs;

class CitySupplies {
  public:
    static constexpr int64_t MAX_STACK = 9;

    double satiety = 100.0;
    std::map<std::string, int64_t> inventory{{"ration", 0}, {"drink", 0}, {"fuel", 0}};
    std::map<std::string, bool> equipment{{"shoes", false}, {"rack", false}, {"cushion", false}};
    std::string notice;

    void advance(double minutes);
    double walking_speed(double energy) const;
    double fatigue_multiplier() const;
    bool owns(const std::string& id, const CityEconomy& e) const;
    std::string purchase(CityEconomy& e, const std::string& id);
    std::string use_item(CityEconomy& e, CityJobs& jobs, const std::string& id, bool driving,
                         double speed, bool training = false);
    json dump() const;
    bool restore(const json& data);
};
