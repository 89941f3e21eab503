// How long a game year of the economy takes: the clock alone, and with a trading player.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "model/economy.h"

namespace {

constexpr double kYear = 365 * 1440.0;

// A frame at 60 per second moves the clock by 0.075 minutes; a quarter hour per call keeps
// the year short enough to repeat while still crossing every boundary.
void BM_EconomyYearClock(benchmark::State& state) {
    for (auto _ : state) {
        CityEconomy e(42);
        e.debt = 0;
        e.debt_plan.next_due = 0;
        e.cash = 100000000;
        for (double t = 0; t < kYear; t += 15.0) e.advance_minutes(15.0);
        benchmark::DoNotOptimize(e.prices);
    }
    state.SetItemsProcessed(state.iterations() * 365);
}
BENCHMARK(BM_EconomyYearClock)->Unit(benchmark::kMillisecond);

void trade_a_little(CityEconomy& e, int k) {
    int64_t i = k % 6;
    switch (k % 8) {
        case 0:
            e.trade(i, std::max<int64_t>(1, e.max_buy(i) / 6), true);
            break;
        case 1:
            e.place_order(i, 5, e.prices[i] - 10, "buy");
            break;
        case 2:
            e.trade(i, std::max<int64_t>(1, e.holdings[i] / 2), false);
            break;
        case 3:
            e.place_order(i, 1, e.prices[i] + 20, "sell");
            break;
        case 4:
            e.place_order(i, 1, e.prices[i] - 20, "stop");
            break;
        case 5:
            if (!e.orders.empty()) e.cancel_order(e.orders.front().id);
            break;
        case 6:
            e.earn(9000, "外卖收入");
            break;
        case 7:
            e.collect_clue(k % 16 ? "market" : "passenger");
            break;
    }
}

void BM_EconomyYearWithTrades(benchmark::State& state) {
    for (auto _ : state) {
        CityEconomy e(42);
        int k = 0;
        for (double t = 0; t < kYear; t += 15.0) {
            if (e.open()) trade_a_little(e, k++);
            e.advance_minutes(15.0);
        }
        benchmark::DoNotOptimize(e.cash);
    }
    state.SetItemsProcessed(state.iterations() * 365);
}
BENCHMARK(BM_EconomyYearWithTrades)->Unit(benchmark::kMillisecond);

}  // namespace
