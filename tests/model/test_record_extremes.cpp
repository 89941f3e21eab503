// A record at the edges of what a restore accepts, played on: quotes, trades, a limit fill,
// an installment and a night with its dividends. Every figure is checked against the same
// sums worked out in 128 bits, so a product that wrapped would show (and the sanitizer
// build stops at it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/int128.h"
#include "core/json_util.h"
#include "model/city_jobs.h"
#include "model/economy.h"
#include "model/leisure.h"
#include "model/messages.h"

namespace {

using wide = arith::Int128;

using jsonr::MAX_MONEY;
using jsonr::MAX_PRICE;
using jsonr::MAX_SHARES;
constexpr int N = CityEconomy::COMPANY_COUNT;

// round(a × b / c), halves away from zero, for non-negative a, b and positive c.
int64_t share(wide a, wide b, wide c) {
    wide n = a * b;
    return static_cast<int64_t>(n / c + (wide{2} * (n % c) >= c ? 1 : 0));
}

wide positions(const CityEconomy& e) {
    wide sum = 0;
    for (int i = 0; i < N; ++i) sum += static_cast<wide>(e.prices[i]) * e.holdings[i];
    return sum;
}

wide floating(const CityEconomy& e) {
    wide sum = positions(e);
    for (int i = 0; i < N; ++i) sum -= e.costs[i];
    return sum;
}

void expect_worth(const CityEconomy& e) {
    EXPECT_EQ(static_cast<wide>(e.net()), e.cash - static_cast<wide>(e.debt) + positions(e));
    EXPECT_EQ(static_cast<wide>(e.floating()), floating(e));
    for (int i = 0; i < N; ++i) {
        EXPECT_LE(e.prices[i], MAX_PRICE);
        EXPECT_LE(e.holdings[i], MAX_SHARES);
    }
}

// The last Friday of the calendar, 10:00: the market is open and the night pays dividends.
constexpr int64_t FRIDAY = 9999995;

// Every company at the dearest price a record may hold, every holding the largest, the cost
// bases and the money at their bounds, eight orders at the largest size. A due time an hour
// away.
CityEconomy extreme_economy() {
    CityEconomy e(3);
    json d = e.dump();
    d["day"] = FRIDAY;
    d["minute"] = 600.0;
    d["cash"] = MAX_MONEY;
    d["debt"] = MAX_MONEY;
    d["debt_plan"] = {{"next_due", (FRIDAY - 1) * 1440 + 660}, {"prepaid", 0}, {"arrears", 0}};
    d["realized"] = -MAX_MONEY;
    d["dividends"] = MAX_MONEY;
    for (int i = 0; i < N; ++i) {
        d["prices"][i] = MAX_PRICE;
        d["day_open"][i] = MAX_PRICE;
        d["history"][i] = json::array({MAX_PRICE});
        d["candles"][i] = json::array(
            {json{{"o", MAX_PRICE}, {"h", MAX_PRICE}, {"l", MAX_PRICE}, {"c", MAX_PRICE}}});
        d["holdings"][i] = MAX_SHARES;
        d["costs"][i] = MAX_MONEY;
    }
    // Buy orders at the largest trigger and size, which the quote never meets, and sell
    // orders the next quote fills.
    d["orders"] = json::array();
    for (int k = 0; k < 8; ++k) {
        bool buy = k < 4;
        d["orders"].push_back({{"id", k + 1},
                               {"stock", k % N},
                               {"qty", CityEconomy::MAX_QTY},
                               {"price", buy ? 100 : CityEconomy::MAX_TRIGGER},
                               {"kind", buy ? "buy" : "sell"},
                               {"expires", FRIDAY + 2}});
    }
    d["next_order_id"] = 9;
    CityEconomy back(3);
    EXPECT_TRUE(back.restore(json::parse(d.dump()))) << back.restore(d).reason();
    return back;
}

}  // namespace

TEST(RecordExtremes, TheMarketsFiguresStayExactAtTheBounds) {
    CityEconomy e = extreme_economy();
    ASSERT_TRUE(e.open());
    expect_worth(e);

    // A quote: the band's top is the bound itself, and the sell orders fill at the quote.
    CityEconomy before = e;
    e.advance_prices(true);
    expect_worth(e);
    for (int i = 0; i < N; ++i) {
        EXPECT_LE(e.candles[i].back().h, MAX_PRICE);
        EXPECT_GE(e.candles[i].back().l, e.daily_low(i));
    }
    wide proceeds = 0;
    wide gained = 0;
    for (const StockOrder& o : before.orders) {
        if (o.kind != "sell") continue;
        int64_t value = e.prices[o.stock] * o.qty;
        int64_t charge = CityEconomy::fee(value);
        int64_t allocated =
            share(before.costs[o.stock], o.qty, before.holdings[o.stock]);  // one sale a company
        proceeds += value - charge;
        gained += value - charge - allocated;
        EXPECT_EQ(e.holdings[o.stock], MAX_SHARES - o.qty);
        EXPECT_EQ(e.costs[o.stock], MAX_MONEY - allocated);
    }
    EXPECT_EQ(e.orders.size(), 4u);
    EXPECT_EQ(static_cast<wide>(e.realized), -MAX_MONEY + gained);
    EXPECT_EQ(static_cast<wide>(e.cash), MAX_MONEY + proceeds);

    // A sale at the quote: the share of a ¥10-trillion basis goes with the shares sold.
    const int64_t cash = e.cash, realized = e.realized, cost = e.costs[5], held = e.holdings[5];
    ASSERT_TRUE(e.trade(5, 99999, false).done());
    const int64_t value = e.prices[5] * 99999;
    const int64_t allocated = share(cost, 99999, held);
    EXPECT_EQ(e.cash, cash + value - CityEconomy::fee(value));
    EXPECT_EQ(e.realized, realized + value - CityEconomy::fee(value) - allocated);
    EXPECT_EQ(e.costs[5], cost - allocated);
    expect_worth(e);

    // A purchase: what was just sold can be bought back; past the largest holding, nothing.
    ASSERT_TRUE(e.trade(5, 99999, true).done());
    EXPECT_EQ(e.holdings[5], held);
    EXPECT_EQ(text(e.trade(2, 1, true)), "交易数量无效。");
    EXPECT_EQ(e.max_buy(2), 0);
    EXPECT_EQ(e.holdings[2], MAX_SHARES);
    expect_worth(e);

    // An installment an hour later, then the night's costs with a week's dividends.
    const int64_t debt = e.debt;
    e.advance_minutes(60.0);
    EXPECT_EQ(e.debt, debt - CityDebtPlan::INSTALLMENT);
    const int64_t cash_at_night = e.cash, dividends = e.dividends;
    const std::vector<LedgerEntry> seen = e.ledger;
    e.advance_minutes(1440.0 - e.minute);
    EXPECT_EQ(e.day, FRIDAY + 1);
    wide paid = 0;
    for (size_t k = 0; k < e.ledger.size() - seen.size(); ++k) paid += e.ledger[k].amount;
    EXPECT_EQ(static_cast<wide>(e.cash), cash_at_night + paid);
    // Each dividend is the week's yield (in ten-thousandths) of the closing value; the yield
    // is a real, so at a value of 1e17 fen its product may round a fen either way.
    const int64_t yield[N] = {25, 15, 20, 0, 10, 20};
    wide booked = 0;
    for (int i = 0; i < N; ++i) {
        if (yield[i] == 0) continue;
        auto entry = std::find_if(e.ledger.begin(), e.ledger.end(), [i](const LedgerEntry& l) {
            return l.label == std::string(CityEconomy::NAMES[i]) + " 周度游戏分红";
        });
        ASSERT_NE(entry, e.ledger.end()) << i;
        int64_t exact = share(static_cast<wide>(e.holdings[i]) * e.day_open[i], yield[i], 10000);
        EXPECT_LE(std::abs(entry->amount - exact), 1) << i;
        booked += entry->amount;
    }
    EXPECT_EQ(static_cast<wide>(e.dividends) - dividends, booked);
    expect_worth(e);
}

TEST(RecordExtremes, JobsAndLeisurePayExactlyAtTheirBounds) {
    CityJobs jobs;
    json d = jobs.dump();
    d["food"] = {
        {"id", 5}, {"elapsed", 0.0}, {"step", 1}, {"tip_bonus", 10000}, {"integrity", 100.0}};
    d["trip"] = {
        {"id", 7}, {"elapsed", 0.0}, {"comfort", 100.99}, {"distance", 0.0}, {"tip_bonus", 10000}};
    ASSERT_TRUE(jobs.restore(d)) << jobs.restore(d).reason();
    DeliveryResult delivered = jobs.deliver_food("pier");
    EXPECT_EQ(delivered.pay, CityJobs::DELIVERY[5].pay + CityJobs::DELIVERY[5].tip + 10000);
    EXPECT_EQ(jobs.fare().total, CityJobs::TAXI[7].fare + CityJobs::TAXI[7].tip + 10000);

    // The clocks stop at their bound, so the record still loads after endless play.
    jobs.drive(CityJobs::DISTANCE_MAX, CityJobs::CLOCK_MAX);
    jobs.drive(1.0, 1.0);
    EXPECT_EQ(jobs.trip->elapsed, CityJobs::CLOCK_MAX);
    EXPECT_EQ(jobs.trip->distance, CityJobs::DISTANCE_MAX);
    CityJobs back;
    EXPECT_TRUE(back.restore(jobs.dump()));

    CityLeisure leisure;
    json l = leisure.dump();
    l["scrap"] = CityLeisure::SCRAP_MAX;
    ASSERT_TRUE(leisure.restore(l));
    EXPECT_EQ(leisure.sell_scrap().pay, CityLeisure::SCRAP_MAX * CityLeisure::SCRAP_PRICE);
}
