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
    static constexpr int64_t FIRST_DUE = 3420;  // a new game's first installment: day 3, 09:00

    int64_t next_due = FIRST_DUE;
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
    // A run of due installments that all charge and pay alike.
    struct Run {
        enum Kind {
            single,  // no run: charge the next one by the rules
            credit,  // each paid from the credit
            unpaid,  // each added to the arrears, none paid
            paid,    // each paid in full from cash
        };
        Kind kind;
        int64_t count;
    };

    // How many due times have come by now, counted from `next_due`.
    int64_t _due_count(const CityEconomy& e) const;
    Run _run(const CityEconomy& e, int64_t due) const;
    // Books `count` installments of a run at once, as one by one would.
    void _book(CityEconomy& e, Run::Kind kind, int64_t count);
    // Charges the next installment by the rules and collects.
    void _charge(CityEconomy& e);
    void _installment_notice(const CityEconomy& e, int64_t paid, int64_t credit);
};
