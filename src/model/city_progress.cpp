/*
 * Tracks milestones, repayments and upgrades against an economy that the caller passes in and that
 * holds the cash, the debt and the ledger. Repaying and upgrading check for refusals before they
 * touch the cash, so a refused call moves no money. Observing sets the reserve flag, which the
 * home upgrade requires and which moves the goal text on from saving to the home.
 */
#include "model/city_progress.h"

#include <algorithm>

#include "model/economy.h"
#include "model/messages.h"

namespace {

// The saved record: a missing key keeps the start value.
constexpr auto FIELDS = std::tuple{
    record::whole("repaid", &CityProgress::repaid, 0, jsonr::MAX_MONEY).optional(),
    record::flag("market_read", &CityProgress::market_read).optional(),
    record::flag("first_investment", &CityProgress::first_investment).optional(),
    record::flag("reserve_reached", &CityProgress::reserve_reached).optional(),
    record::flag("home_improved", &CityProgress::home_improved).optional(),
    record::flag("insulated_bag", &CityProgress::insulated_bag).optional(),
};

}  // namespace

bool CityProgress::needs_first_job(const CityEconomy& e) const {
    return e.wages == 0 && e.deliveries + e.dishes + e.rides == 0 && !first_investment &&
           repaid == 0;
}

void CityProgress::observe(CityEconomy& e) {
    // Latches: spending below the goal later does not clear the flag, so buying the home does not
    // bring the savings goal back.
    if (e.debt == 0 && e.free_cash() >= RESERVE_GOAL) reserve_reached = true;
}

std::string CityProgress::goal(const CityEconomy& e) const {
    if (e.debt > 0) return "还清欠款 · 还差 " + CityEconomy::money(e.debt);
    if (!reserve_reached)
        return "攒下备用金 · " + CityEconomy::money(std::min(RESERVE_GOAL, e.free_cash())) + " / " +
               price_tag(RESERVE_GOAL);
    if (!home_improved) return "改善小院 · 花 " + price_tag(HOME_PRICE) + " 换个好住处";
    return "稳稳向前 · 净资产 " + CityEconomy::money(e.net()) + " / ¥10000";
}

Outcome CityProgress::repay(CityEconomy& e, int64_t requested) {
    if (requested <= 0 || e.debt <= 0) return Outcome::refusal(Msg::no_debt);
    // Capped at the debt: asking 200000 against a debt of 120000 pays 120000, which takes free
    // cash of at least 170000.
    int64_t paid = std::min(requested, e.debt);
    if (e.free_cash() - paid < LIVING_MONEY) return Outcome::refusal(Msg::repay_living_money);
    e.cash -= paid;
    e.debt -= paid;
    // The debt must be lowered before this call: the plan syncs against it, and a debt of zero
    // clears its due time, credit and arrears.
    e.debt_plan.record_manual(e, paid);
    repaid += paid;
    e.add_entry("偿还欠款", -paid);
    observe(e);
    if (e.debt == 0) return Outcome::success(Msg::debt_cleared);
    return Outcome::success(Msg::repaid, paid, e.debt);
}

Outcome CityProgress::upgrade(CityEconomy& e, const std::string& kind) {
    // Observed first, so a reserve reached since the last call counts for the home check below.
    observe(e);
    if (e.debt_plan.arrears > 0) return Outcome::refusal(Msg::upgrade_arrears);
    bool home = kind == "home";
    if (!home && kind != "bag") return Outcome::refusal(Msg::upgrade_unknown);
    if (home ? home_improved : insulated_bag) return Outcome::refusal(Msg::upgrade_owned);
    if (home && (e.debt > 0 || !reserve_reached)) return Outcome::refusal(Msg::home_needs_reserve);
    if (!home && e.deliveries < BAG_DELIVERIES) return Outcome::refusal(Msg::bag_needs_deliveries);
    int64_t price = home ? HOME_PRICE : BAG_PRICE;
    if (e.free_cash() - price < LIVING_MONEY) return Outcome::refusal(Msg::upgrade_cash);
    e.cash -= price;
    e.expenses += price;
    e.add_entry(home ? "整修小院" : "购买保温箱", -price);
    if (home) {
        home_improved = true;
        return Outcome::success(Msg::home_improved);
    }
    insulated_bag = true;
    return Outcome::success(Msg::bag_fitted);
}

json CityProgress::dump() const {
    return record::write(FIELDS, *this);
}

record::Verdict CityProgress::restore(const json& data) {
    CityProgress next;
    // Reads into a fresh object, so a refused record leaves the current progress untouched.
    if (auto verdict = record::read(FIELDS, data, next); !verdict) return verdict;
    *this = next;
    return {};
}
