#pragma once
// Being filled in: the economy core. Other models may rely on these members.
#include <cstdint>
#include <string>

#include "core/json_util.h"

class CityEconomy {
public:
    int64_t cash = 150000;
    int64_t debt = 300000;
    int64_t day = 1;
    double minute = 480.0;
    double energy = 100.0;

    void earn(int64_t amount, const std::string& label);
    static bool numeric(const json& v) { return ::numeric(v); }
};
