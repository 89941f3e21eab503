// Each model's saved record on its own: the first byte picks the record, the rest is its
// JSON. No crash, no sanitizer report; a refused record changes nothing; an accepted one
// dumps to a record that, through the file's text and back, restores to the same dump, and
// is then played on a little (quotes, trades, orders, installments, a night; a job's steps;
// an activity's ticks) with no figure leaving its bounds and no arithmetic overflowing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/json_util.h"
#include "game/save_store.h"
#include "model/city_jobs.h"
#include "model/city_progress.h"
#include "model/debt_plan.h"
#include "model/economy.h"
#include "model/leisure.h"
#include "model/market_research.h"
#include "model/reward_state.h"
#include "model/supplies.h"

namespace {

// As the file gives a record back: through text, every number a real.
json through_file(const json& record) {
    json back = json::parse(record.dump(), nullptr, false);
    if (back.is_discarded()) std::abort();  // a dump that is not JSON
    CitySave::numbers_to_reals(back);
    return back;
}

void require(bool ok) {
    if (!ok) std::abort();
}

// `make` builds a fresh model, `load` restores a record into one, `dump` gives its record,
// `play` runs a few operations on the restored model.
template <class Make, class Load, class Dump, class Play>
void round_trip(const json& record, Make make, Load load, Dump dump, Play play) {
    auto first = make();
    json before = dump(first);
    if (!load(first, record)) {
        require(dump(first) == before);  // refused whole: nothing changed
        return;
    }
    json saved = dump(first);
    auto second = make();
    require(static_cast<bool>(load(second, through_file(saved))));
    require(dump(second) == saved);
    play(second);
}

// Plays on and requires that the model's record still loads.
template <class Model, class Play>
void plain(const json& record, Play play) {
    round_trip(
        record, [] { return Model(); }, [](Model& m, const json& r) { return m.restore(r); },
        [](Model& m) { return json(m.dump()); },
        [&](Model& m) {
            play(m);
            Model again;
            require(static_cast<bool>(again.restore(through_file(m.dump()))));
        });
}

template <class Model>
void plain(const json& record) {
    plain<Model>(record, [](Model&) {});
}

void require_market_bounds(const CityEconomy& e) {
    require(e.cash >= 0 && e.debt >= 0);
    require(e.debt_plan.arrears >= 0 && e.debt_plan.arrears <= e.debt);
    for (int i = 0; i < CityEconomy::COMPANY_COUNT; ++i) {
        require(e.prices[i] >= CityEconomy::PRICE_FLOOR && e.prices[i] <= jsonr::MAX_PRICE);
        require(e.holdings[i] >= 0 && e.holdings[i] <= jsonr::MAX_SHARES);
        require(e.costs[i] >= 0);
    }
}

// The market's operations on whatever the record holds: worth, quotes, trades at the quote,
// orders that fill, a repayment, the rest of the day and a night.
void play_economy(CityEconomy& e) {
    const CityEconomy& view = e;
    (void)view.net();
    (void)view.reserved_cash();
    for (int i = 0; i < CityEconomy::COMPANY_COUNT; ++i) {
        (void)view.max_buy(i);
        (void)view.floating(i);
    }
    e.advance_prices(e.last_quote_day != e.day);
    require_market_bounds(e);
    for (int i = 0; i < CityEconomy::COMPANY_COUNT; ++i) {
        int64_t some = std::max<int64_t>(1, std::min(e.holdings[i], CityEconomy::MAX_QTY));
        e.trade(i, some, false);
        e.trade(i, std::max<int64_t>(1, e.max_buy(i)), true);
        e.place_order(i, 1, std::min(e.prices[i], CityEconomy::MAX_TRIGGER), "sell");
        e.place_order(i, 1, std::min(e.prices[i], CityEconomy::MAX_TRIGGER), "buy");
    }
    e.progress.repay(e, e.debt / 3);
    require_market_bounds(e);
    (void)e.rest_hours();
    e.advance_minutes(1440.0 - e.minute);
    (void)view.net();
    require_market_bounds(e);
}

void economy(const json& record) {
    round_trip(
        record, [] { return CityEconomy(1); },
        [](CityEconomy& e, const json& r) { return e.restore(r); },
        [](CityEconomy& e) { return e.dump(); }, play_economy);
}

// A job's steps: the clocks run, the car drives and bumps, every order moves on a stop.
void play_jobs(CityJobs& j) {
    j.tick_food(30.0);
    j.handle_food_motion({1.0, 0.0}, 200.0, false);
    j.handle_food_motion({-1.0, 0.0}, 200.0, false);
    j.handle_taxi_speed(300.0, 2.0);
    j.drive(1000.0, 5.0);
    j.bump();
    (void)j.fare();
    (void)j.contact_customer();
    (void)j.deliver_food(j.food_target());
    (void)j.advance_errand(j.errand_target());
    CityEconomy e(1);
    (void)j.register_job(e);
}

// An activity's ticks and taps at its targets, then its end.
void play_leisure(CityLeisure& l) {
    for (int k = 0; k < 4; ++k) {
        l.tick(0.5, l.target());
        l.action(l.target());
        l.bump();
    }
    l.collect(l.target());
    (void)l.finish(false, Msg::activity_stopped);
    (void)l.sell_scrap();
    l.sync_day(l.day + 1);
}

void play_rewards(CityRewardState& s) {
    (void)s.remaining(s.day);
    s.make_offer(1500, "外卖结算", "送达");
    std::string id = s.begin(s.day, "settlement");
    if (!id.empty()) require(s.commit(id, s.day));
}

// The plan is restored with the economy's debt and moment: {"plan": …, "debt": …, "now": …}.
void debt_plan(const json& input) {
    const json* plan = jsonr::get(input, "plan");
    auto debt = jsonr::whole_at(input, "debt", 0, jsonr::MAX_MONEY);
    auto now = jsonr::get(input, "now") ? jsonr::number(*jsonr::get(input, "now")) : std::nullopt;
    if (!plan || !debt || !now || *now < 0 || *now > 1.5e10) return;
    round_trip(
        *plan, [] { return CityDebtPlan(); },
        [&](CityDebtPlan& p, const json& r) { return p.restore(r, *debt, *now); },
        [](CityDebtPlan& p) { return p.dump(); },
        [&](CityDebtPlan& p) {
            // The plan's catch-up from the record's moment, however far behind.
            CityEconomy e(1);
            e.debt = *debt;
            e.day = static_cast<int64_t>(*now / 1440) + 1;
            e.minute = *now - static_cast<double>(e.day - 1) * 1440.0;
            e.cash = *debt / 2;
            e.debt_plan = p;
            e.debt_plan.settle(e);
            require(e.debt_plan.next_due == 0 || e.debt_plan.next_due > e.total_minutes());
            require_market_bounds(e);
        });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > CitySave::MAX_BYTES) return 0;
    json record =
        json::parse(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), nullptr, false);
    if (record.is_discarded()) return 0;
    // Half the time as the file would give it: every number a real.
    if (data[0] & 0x80) CitySave::numbers_to_reals(record);
    switch (data[0] & 0x07) {
        case 0:
            economy(record);
            break;
        case 1:
            plain<CityJobs>(record, play_jobs);
            break;
        case 2:
            plain<CityLeisure>(record, play_leisure);
            break;
        case 3:
            plain<CityRewardState>(record, play_rewards);
            break;
        case 4:
            debt_plan(record);
            break;
        case 5:
            plain<CitySupplies>(record);
            break;
        case 6:
            plain<CityProgress>(record);
            break;
        case 7:
            plain<MarketResearch>(record);
            break;
    }
    return 0;
}
