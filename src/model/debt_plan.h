#pragma once
// Automatic installments of the player's debt.
#include <cstdint>
#include <string>

#include "core/json_util.h"
#include "model/record.h"

class CityEconomy;

class CityDebtPlan {
  public:
    static constexpr int64_t PERIOD = 2880;
    static constexpr int64_t INSTALLMENT = 100000;
    static constexpr int64_t FOOD_RESERVE = 10000;

    int64_t next_due = 3420;
    int64_t prepaid = 0;
    int64_t arrears = 0;
    std::string notice;

    void sync(CityEconomy& e);
    int64_t upcoming(const CityEconomy& e) const;
    void settle(CityEconomy& e);
    int64_t collect(CityEconomy& e);
    void record_manual(CityEconomy& e, int64_t paid);
    std::string brief(const CityEconomy& e) const;
    std::string due_text() const;
    json dump() const;
    record::Verdict restore(const json& data, int64_t debt, double now);

  private:
    void _installment_notice(const CityEconomy& e, int64_t paid, int64_t credit);
};
