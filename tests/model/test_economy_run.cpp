// Long runs of the economy: reproducibility, a save in the middle of a day, and a whole year.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "model/economy.h"

namespace {

// A player who trades, leaves orders, works, hears clues and rests, driven by the step
// number alone so that any economy can be given the same life.
void act(CityEconomy& e, int k) {
    // Companies repeat every 6 steps and actions every 13. The two share no factor, so over 78
    // steps each action meets each company.
    int64_t i = k % 6;
    switch (k % 13) {
        case 0:
            // The division gives 0 when fewer than 8 shares are affordable, so at least one is
            // requested. The result is ignored, as a refused trade is part of the script too.
            e.trade(i, std::max<int64_t>(1, e.max_buy(i) / 8), true);
            break;
        case 2:
            e.place_order(i, 5, e.prices[i] - 15, "buy");
            break;
        case 3:
            e.trade(i, std::max<int64_t>(1, e.holdings[i] / 2), false);
            break;
        case 4:
            // This case recurs every 13 steps, an odd number, so k changes parity each time and
            // the two sources alternate.
            e.collect_clue(k % 2 ? "market" : "office");
            break;
        case 6:
            // Only shares not already promised to other orders are offered, at 2 percent above the
            // price.
            e.place_order(i, e.holdings[i] - e.reserved_shares(i), e.prices[i] * 102 / 100, "sell");
            break;
        case 7:
            e.place_order(i, 1, e.prices[i] - 25, "stop");
            break;
        case 8:
            e.place_order((i + 1) % 6, 3, e.prices[(i + 1) % 6] + 10, "buy");
            break;
        case 9:
            // front() on an empty container is undefined, hence the check.
            if (!e.orders.empty()) e.cancel_order(e.orders.front().id);
            break;
        case 10:
            e.earn(7000, "外卖收入");
            break;
        case 12:
            e.rest_hours();
            break;
        default:
            break;
    }
    if (e.minute >= 22 * 60) e.sleep_night();
}

void step(CityEconomy& e, int k) {
    act(e, k);
    if (k % 5 == 0) {
        // Thirty frames add 2.25 minutes, while the other steps jump 41.5, so a run mixes small
        // ticks with jumps that cross several quarter hours.
        for (int f = 0; f < 30; ++f) e.tick(1.0 / 60.0);
    } else {
        e.advance_minutes(41.5);
    }
}

// Every number as a real, the way the save file gives it back.
json as_reals(const json& v) {
    if (v.is_number()) return json(v.get<double>());
    if (v.is_array()) {
        json out = json::array();
        for (const json& x : v) out.push_back(as_reals(x));
        return out;
    }
    if (v.is_object()) {
        json out = json::object();
        for (auto it = v.begin(); it != v.end(); ++it) out[it.key()] = as_reals(it.value());
        return out;
    }
    // Text, booleans and null pass unchanged; is_number() is false for booleans, so flags stay
    // flags.
    return v;
}

void expect_same_market(const CityEconomy& a, const CityEconomy& b) {
    EXPECT_EQ(a.prices, b.prices);
    EXPECT_EQ(a.candles, b.candles);
    EXPECT_EQ(a.orders, b.orders);
    EXPECT_EQ(a.holdings, b.holdings);
    EXPECT_EQ(a.cash, b.cash);
    EXPECT_EQ(a.ledger, b.ledger);
    // Equal generator states show that both lives drew the same sequence, so a difference that has
    // not yet reached the prices is caught as well.
    EXPECT_EQ(a.rng.state(), b.rng.state());
}

TEST(EconomyRun, SameSeedSameLife) {
    CityEconomy a(2024);
    CityEconomy b(2024);
    for (int k = 0; k < 600; ++k) {
        step(a, k);
        step(b, k);
    }
    // Guards against a run in which hardly anything happened and equality would prove little.
    ASSERT_GT(a.quote_revision, 100);
    expect_same_market(a, b);
    EXPECT_EQ(a.dump(), b.dump());
    CityEconomy other(2025);
    for (int k = 0; k < 600; ++k) step(other, k);
    EXPECT_NE(other.prices, a.prices);
}

TEST(EconomyRun, ASaveInTheMiddleOfTheDayContinuesTheSameSequence) {
    CityEconomy straight(77);
    CityEconomy saved(77);
    constexpr int kEnd = 700;
    // Save during trading hours with orders and leads in flight.
    int k = 0;
    // Both economies are stepped together up to the save. k is kept afterwards, so the second loop
    // resumes the script at the next step instead of restarting it.
    for (; k < 250 || !saved.open() || saved.orders.empty(); ++k) {
        step(straight, k);
        step(saved, k);
    }
    ASSERT_LT(k, kEnd);
    ASSERT_FALSE(saved.research.leads.empty());
    std::string text = saved.dump().dump();
    // Built from another seed, so continuing the same sequence depends on the generator state
    // being restored from the record.
    CityEconomy restored(1);
    ASSERT_TRUE(restored.restore(as_reals(json::parse(text))));
    EXPECT_EQ(restored.dump(), straight.dump());
    for (; k < kEnd; ++k) {
        step(straight, k);
        step(restored, k);
    }
    expect_same_market(straight, restored);
    EXPECT_EQ(restored.dump(), straight.dump());
}

// A failed ASSERT returns from this helper only, so the caller has to ask HasFatalFailure() before
// going on.
void check_invariants(const CityEconomy& e) {
    ASSERT_GE(e.cash, 0);
    ASSERT_GE(e.debt, 0);
    ASSERT_LE(e.orders.size(), CityEconomy::MAX_ORDERS);
    // Open orders may promise no more cash, or below no more shares, than the player owns;
    // otherwise a fill could push a balance under zero.
    ASSERT_LE(e.reserved_cash(), e.cash);
    ASSERT_GE(e.minute, 0.0);
    ASSERT_LT(e.minute, 1440.0);
    ASSERT_LE(e.ledger.size(), CityEconomy::MAX_LEDGER);
    ASSERT_LE(e.street_notes.size(), CityEconomy::MAX_NOTES);
    for (int i = 0; i < CityEconomy::COMPANY_COUNT; ++i) {
        ASSERT_GE(e.prices[i], 100);
        ASSERT_GE(e.prices[i], e.daily_low(i));
        ASSERT_LE(e.prices[i], e.daily_high(i));
        ASSERT_GE(e.holdings[i], 0);
        ASSERT_GE(e.costs[i], 0);
        ASSERT_LE(e.reserved_shares(i), e.holdings[i]);
        ASSERT_FALSE(e.candles[i].empty());
        ASSERT_LE(e.candles[i].size(), CityEconomy::MAX_QUOTES);
        ASSERT_LE(e.history[i].size(), CityEconomy::MAX_QUOTES);
    }
    for (int i = 0; i < CityEconomy::COMPANY_COUNT; ++i) {
        ASSERT_GE(e.research.earnings[i], 0.4);
        ASSERT_LE(e.research.earnings[i], 3.0);
    }
}

TEST(EconomyRun, AWholeYearKeepsEveryInvariant) {
    CityEconomy e(365);
    int k = 0;
    int64_t last_day = e.day;
    int days_checked = 0;
    while (e.day <= 365) {
        step(e, k++);
        check_invariants(e);
        if (HasFatalFailure()) {
            ADD_FAILURE() << "on day " << e.day << " at " << e.clock_text() << ", step " << k;
            return;
        }
        if (e.day != last_day) {
            // The count reaches 365 only if no step skips a day: going from day 1 to day 366 takes
            // 365 changes.
            ++days_checked;
            last_day = e.day;
        }
    }
    EXPECT_EQ(days_checked, 365);
    // A trading day has 24 quotes, from 09:00 to 14:45. The year has 261 weekdays, so 200 days'
    // worth leaves some slack.
    EXPECT_GT(e.quote_revision, 24 * 200);
    EXPECT_GT(e.dividends, 0);
    EXPECT_NE(e.realized, 0);
}

}  // namespace
