/*
 * Checks the stock market of CityEconomy: fees, the daily price band, trades, waiting orders, the
 * day roll and the market keys of a save. Most tests share a fixture that sets the clock and the
 * debt by hand, so that the expected sums contain only what the test itself does. Trades act on
 * prices, cash, holdings and costs and book to the ledger, newest entry first. Waiting orders
 * freeze cash or shares, and those amounts are missing from what later trades and orders may use.
 * Prices and cash are in fen.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "model/economy.h"
#include "model/messages.h"

namespace {

// An economy without debt (so no installment moves cash), on day 1 at 10:00 with the market open.
class Market : public ::testing::Test {
  protected:
    void SetUp() override {
        // Both fields are cleared after the constructor ran; tests that need a debt set it again
        // and choose next_due themselves.
        e.debt = 0;
        e.debt_plan.next_due = 0;
        at(1, 600);
    }
    // Jumps the clock without running anything in between: no quotes, no day roll, no orders. The
    // quote bucket moves along, minute 600 giving 600 / 15 = 40, so that a later advance counts
    // its quarter hours from the new time and not from the old one.
    void at(int64_t day, double minute) {
        e.day = day;
        e.minute = minute;
        e.quote_bucket = static_cast<int64_t>(minute / 15);
    }
    CityEconomy e{21};
};

TEST(MarketRules, FeeRoundsHalvesUpWithAOneFenMinimum) {
    struct Case {
        int64_t value, fee;
    };
    // The fee is a thousandth of the value. 1500 gives 1.5 and rounds up to 2, 1499 gives 1.499
    // and rounds down to 1, and 0 or 120 would round to nothing but are lifted to 1.
    for (Case c : {Case{0, 1}, Case{120, 1}, Case{499, 1}, Case{1500, 2}, Case{1499, 1},
                   Case{2500, 3}, Case{24000, 24}, Case{99600, 100}})
        EXPECT_EQ(CityEconomy::fee(c.value), c.fee) << c.value;
}

TEST_F(Market, DailyBandHasAOneYuanFloor) {
    struct Case {
        int64_t open, low, high;
    };
    // The band is a tenth either way, with fractions dropped: 1999 gives 1799.1 and 2198.9, so
    // 1799 and 2198. For 110 the lower edge would be 99 and is raised to 100, the least price a
    // share can have.
    for (Case c : {Case{1200, 1080, 1320}, Case{110, 100, 121}, Case{100, 100, 110},
                   Case{1999, 1799, 2198}}) {
        e.day_open[0] = c.open;
        EXPECT_EQ(e.daily_low(0), c.low) << c.open;
        EXPECT_EQ(e.daily_high(0), c.high) << c.open;
    }
}

TEST_F(Market, QuotesStayInsideTheBandAllDay) {
    // Without a day roll the band never moves; strong news drives prices onto its edges.
    e.day_open = {1200, 2400, 1800, 110, 1600, 2800};
    e.prices = e.day_open;
    bool top_reached = false;
    bool floor_reached = false;
    for (int q = 0; q < 400; ++q) {
        e.news_id = q < 200 ? 0 : 4;  // good news for food, then bad news for technology
        e.advance_prices(q % 2 == 0);
        for (int i = 0; i < CityEconomy::COMPANY_COUNT; ++i) {
            const Candle& c = e.candles[i].back();
            // The whole candle has to lie in the band, not just its close, and its low and high
            // must enclose both open and close. The current price, the candle's close and the last
            // history entry are one and the same number.
            ASSERT_GE(c.l, e.daily_low(i));
            ASSERT_LE(c.h, e.daily_high(i));
            ASSERT_LE(c.l, std::min(c.o, c.c));
            ASSERT_GE(c.h, std::max(c.o, c.c));
            ASSERT_EQ(e.prices[i], c.c);
            ASSERT_EQ(e.history[i].back(), c.c);
        }
        // 1320 is the upper edge for company 0, 1200 plus a tenth. Reaching it exactly shows that
        // prices are held at the edge instead of stopping short of it.
        top_reached = top_reached || e.prices[0] == 1320;
        floor_reached = floor_reached || e.prices[3] == 100;
    }
    EXPECT_TRUE(top_reached);
    EXPECT_TRUE(floor_reached);
    // Of the 400 quotes only the latest 40 are kept, in candles and history alike, while the
    // revision goes on counting each one.
    EXPECT_EQ(e.candles[0].size(), 40u);
    EXPECT_EQ(e.history[3].size(), 40u);
    EXPECT_EQ(e.quote_revision, 400);
}

TEST_F(Market, MaxBuyLeavesTheReserveAfterTheFee) {
    // 83 shares cost 99600 + 100 and leave 50300 of 150000. One more would cost 100800 + 101 and
    // leave 49099, below the reserve of 50000.
    EXPECT_EQ(e.max_buy(0), 83);  // ¥996 + ¥1 fee leaves ¥503
    // The exact edge: price, fee and reserve are all covered to the last fen. Without that one fen
    // for the fee the answer drops to 0.
    e.cash = 50000 + 1200 + 1;
    EXPECT_EQ(e.max_buy(0), 1);
    e.cash = 50000 + 1200;
    EXPECT_EQ(e.max_buy(0), 0);
    e.cash = 10000;
    EXPECT_EQ(e.max_buy(0), 0);
    // Cash would allow far more here, so the answer is the limit of 100000 shares per trade.
    e.cash = 100000000000;
    EXPECT_EQ(e.max_buy(0), 100000);
    EXPECT_EQ(e.max_buy(-1), 0);
    EXPECT_EQ(e.max_buy(6), 0);
    // The cash from above is still there, so the 0 can only come from the arrears.
    e.debt = 10000;
    e.debt_plan.arrears = 1;
    EXPECT_EQ(e.max_buy(0), 0);
}

TEST_F(Market, BuyingBooksCostFeeAndTheFirstInvestment) {
    ASSERT_TRUE(e.trade(0, 10, true).done());
    // Ten shares at 1200 are 12000, and the fee of 12 comes on top. The fee is part of the cost
    // basis, so the position shows a loss of 12 right after buying, and net worth falls by the
    // same 12.
    EXPECT_EQ(e.cash, 150000 - 12012);
    EXPECT_EQ(e.holdings[0], 10);
    EXPECT_EQ(e.costs[0], 12012);
    EXPECT_TRUE(e.progress.first_investment);
    EXPECT_EQ(e.ledger[0].label, "买入 巷口食品 10 股");
    EXPECT_EQ(e.ledger[0].amount, -12012);
    EXPECT_EQ(e.floating(0), 12000 - 12012);
    EXPECT_EQ(e.floating(), 12000 - 12012);
    EXPECT_EQ(e.net(), 150000 - 12012 + 12000);
}

TEST_F(Market, SellingAllocatesCostWithHalvesAwayFromZero) {
    // The lowest price makes the fee weigh most: two shares cost 200 + 1 = 201, an odd sum that
    // cannot be halved evenly.
    e.prices[0] = 100;
    ASSERT_TRUE(e.trade(0, 2, true).done());
    ASSERT_EQ(e.costs[0], 201);
    e.legacy_basis[0] = true;
    ASSERT_TRUE(e.trade(0, 1, false).done());
    // The rounded share is taken off and the rest stays, so nothing gets lost: 201 = 101 + 100.
    // The last sale takes the remaining 100 and leaves a cost of exactly 0.
    EXPECT_EQ(e.costs[0], 100);       // 100.5 allocated as 101
    EXPECT_EQ(e.realized, 99 - 101);  // proceeds after fee less the allocation
    EXPECT_TRUE(e.legacy_basis[0]);
    EXPECT_EQ(e.ledger[0].label, "卖出 巷口食品 1 股");
    EXPECT_EQ(e.ledger[0].amount, 99);
    ASSERT_TRUE(e.trade(0, 1, false).done());
    EXPECT_EQ(e.holdings[0], 0);
    EXPECT_EQ(e.costs[0], 0);
    // The legacy mark survives a partial sale and goes with the last share, so a later purchase
    // starts with a basis of its own.
    EXPECT_FALSE(e.legacy_basis[0]);
    // The first sale brings 99 against 101, the second 99 against 100: -2 and -1.
    EXPECT_EQ(e.realized, -2 - 1);
}

TEST_F(Market, TradeRefusalsComeInOrder) {
    struct Case {
        const char* name;
        std::function<void(CityEconomy&)> setup;
        int64_t index, qty;
        bool buying;
        const char* reason;
    };
    auto arrears = [](CityEconomy& x) {
        x.debt = 100000;
        x.debt_plan.next_due = 100000;
        x.debt_plan.arrears = 100;
    };
    // The order of the checks is hours, then quantity and index, then arrears, then cash or
    // shares. The weekend case breaks the quantity and the index too, so its text proves that the
    // hours come first. Minute 900 is 15:00 and already closed. In the reserve case one share
    // costs 1201 and would leave 49999, one fen short.
    const Case cases[] = {
        {"closed", [](CityEconomy& x) { x.minute = 900; }, 0, 1, true,
         "休市：工作日 09:00—15:00 可以交易。"},
        {"weekend before quantity", [](CityEconomy& x) { x.day = 6; }, 9, 0, true,
         "休市：工作日 09:00—15:00 可以交易。"},
        {"no shares", [](CityEconomy&) {}, 0, 0, true, "交易数量无效。"},
        {"too many", [](CityEconomy&) {}, 0, 100001, false, "交易数量无效。"},
        {"bad index", [](CityEconomy&) {}, 6, 1, true, "交易数量无效。"},
        {"arrears", arrears, 0, 1, true, "有逾期欠款：先补齐还款，再买入股票。"},
        {"reserve", [](CityEconomy& x) { x.cash = 51200; }, 0, 1, true,
         "可用资金不足：需预留 500 元，挂单资金也已冻结。"},
        {"reserved by an order",
         [](CityEconomy& x) {
             // The waiting order freezes 5 x 2000 + 10 = 10010. Of 70000 that leaves 59990, and
             // ten shares for 12012 would cut into the reserve; without the order the same
             // purchase would go through.
             x.cash = 70000;
             x.orders.push_back(StockOrder{1, 1, 5, 2000, "buy", 3});
         },
         0, 10, true, "可用资金不足：需预留 500 元，挂单资金也已冻结。"},
        {"nothing to sell", [](CityEconomy&) {}, 2, 1, false,
         "可卖持仓不足，部分股数可能已被委托冻结。"},
        {"frozen by a sell order",
         [](CityEconomy& x) {
             // Four of the ten shares are frozen by the stop order, so six are free and a sale of
             // seven is refused.
             x.holdings[2] = 10;
             x.orders.push_back(StockOrder{1, 2, 4, 9000, "stop", 3});
         },
         2, 7, false, "可卖持仓不足，部分股数可能已被委托冻结。"},
    };
    for (const Case& c : cases) {
        // A new economy for each case, prepared like the fixture, so that no setup leaks into the
        // next. Comparing whole dumps shows that a refusal writes nothing, not even a ledger line.
        CityEconomy x(3);
        x.debt = 0;
        x.debt_plan.next_due = 0;
        x.minute = 600;
        c.setup(x);
        const json before = x.dump();
        Outcome o = x.trade(c.index, c.qty, c.buying);
        EXPECT_EQ(text(o), c.reason) << c.name;
        EXPECT_TRUE(o.refused()) << c.name;
        EXPECT_EQ(x.dump(), before) << c.name;
    }
    // Selling is still allowed while arrears are open, and its proceeds pay them.
    e.holdings[2] = 10;
    e.costs[2] = 18000;
    e.cash = 10000;
    e.debt = 100000;
    e.debt_plan.next_due = 100000;
    e.debt_plan.arrears = 5000;
    ASSERT_TRUE(e.trade(2, 10, false).done());
    // The proceeds cover the 5000 in arrears and the debt falls by just that amount; the rest of
    // the debt is not paid down early.
    EXPECT_EQ(e.debt_plan.arrears, 0);
    EXPECT_EQ(e.debt, 95000);
}

TEST_F(Market, PlaceOrderRefusals) {
    struct Case {
        const char* name;
        int64_t index, qty, limit;
        const char* kind;
        const char* reason;
    };
    // The accepted limits run from 100 to 10000000, and one step outside either end is refused.
    // The cash case needs 100 x 1000 + 100 = 100100, which would leave 49900 of 150000.
    const Case cases[] = {
        {"qty 0", 0, 0, 1000, "buy", "委托参数无效。"},
        {"qty 100001", 0, 100001, 1000, "sell", "委托参数无效。"},
        {"limit 99", 0, 1, 99, "buy", "委托参数无效。"},
        {"limit too high", 0, 1, 10000001, "stop", "委托参数无效。"},
        {"kind", 0, 1, 1000, "hold", "委托参数无效。"},
        {"index", 6, 1, 1000, "sell", "委托参数无效。"},
        {"cash", 0, 100, 1000, "buy", "无法冻结足够资金，需保留 500 元生活费。"},
        {"shares", 0, 1, 1000, "sell", "没有足够的可用持仓。"},
        {"stop shares", 1, 1, 1000, "stop", "没有足够的可用持仓。"},
    };
    for (const Case& c : cases) {
        Outcome o = e.place_order(c.index, c.qty, c.limit, c.kind);
        EXPECT_EQ(text(o), c.reason) << c.name;
        EXPECT_TRUE(o.refused()) << c.name;
        EXPECT_TRUE(e.orders.empty()) << c.name;
    }
    // Arrears refuse a buy order before its parameters are looked at, but not a sale.
    e.debt = 100000;
    e.debt_plan.next_due = 100000;
    e.debt_plan.arrears = 100;
    EXPECT_EQ(text(e.place_order(0, 0, 1, "buy")), "先补齐逾期欠款，再提交买入委托。");
    EXPECT_EQ(text(e.place_order(0, 0, 1, "sell")), "委托参数无效。");
}

TEST_F(Market, EightOrdersAtMostEachReservingCashOrShares) {
    // Fifty shares and not forty: the four sales below freeze 40, and the last ten are needed when
    // a slot becomes free again.
    e.holdings[1] = 50;
    at(1, 400);  // closed: nothing fills
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(e.place_order(0, 10, 1000, "buy").done());
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(e.place_order(1, 10, 9000, i % 2 ? "sell" : "stop").done());
    EXPECT_EQ(e.orders.size(), 8u);
    EXPECT_EQ(text(e.place_order(1, 10, 9000, "sell")),
              "最多保留 8 笔委托，请先撤销不需要的订单。");
    // A waiting buy freezes its limit value and the fee on it, 10000 + 10. Sales freeze shares and
    // no cash.
    EXPECT_EQ(e.reserved_cash(), 4 * (10000 + 10));
    EXPECT_EQ(e.reserved_shares(1), 40);
    EXPECT_EQ(e.reserved_shares(0), 0);
    EXPECT_EQ(e.orders.back().id, 8);
    EXPECT_EQ(e.next_order_id, 9);
    // An order placed on day 1 is good through day 3.
    EXPECT_EQ(e.orders.back().expires, 3);
    EXPECT_TRUE(e.cancel_order(3).done());
    // The id is gone after the first cancel, so a second one reports failure and frees nothing
    // more.
    EXPECT_FALSE(e.cancel_order(3).done());
    EXPECT_EQ(e.reserved_cash(), 3 * (10000 + 10));
    EXPECT_TRUE(e.place_order(1, 10, 9000, "sell").done());
    // All fifty shares are frozen by now, yet the text speaks of the eight orders: the count is
    // checked before the holdings.
    EXPECT_EQ(text(e.place_order(1, 1, 9000, "sell")), "最多保留 8 笔委托，请先撤销不需要的订单。");
}

TEST_F(Market, OrdersFillAtTheQuoteNotTheTrigger) {
    // The limit only decides whether the order fills. The price paid is the quote of 1200, so the
    // cost is 12012 and not the 20020 that the limit would give.
    ASSERT_TRUE(e.place_order(0, 10, 2000, "buy").done());  // above the quote: fills at once
    EXPECT_TRUE(e.orders.empty());
    EXPECT_EQ(e.holdings[0], 10);
    EXPECT_EQ(e.cash, 150000 - 12012);
    EXPECT_EQ(e.market_notice, "巷口食品 委托已成交");

    ASSERT_TRUE(e.place_order(0, 10, 1100, "stop").done());
    EXPECT_EQ(e.orders.size(), 1u);
    e.prices[0] = 1050;  // the next quote falls through the trigger
    // The second fill produces the same text as the first, so the old notice has to go or the
    // check below would pass without a new one.
    e.market_notice.clear();
    int64_t cash = e.cash;
    e.process_orders();
    EXPECT_TRUE(e.orders.empty());
    EXPECT_EQ(e.holdings[0], 0);
    // Sold at the quote of 1050, not at the trigger of 1100: 10500 less a fee of 10.5, rounded up
    // to 11.
    EXPECT_EQ(e.cash, cash + 10500 - 11);
    EXPECT_EQ(e.market_notice, "巷口食品 委托已成交");

    // Closed: a met trigger waits for the market.
    at(1, 950);
    ASSERT_TRUE(e.place_order(0, 1, 5000, "buy").done());
    EXPECT_EQ(e.orders.size(), 1u);
}

TEST_F(Market, AFillThatCannotTradeIsCancelledWithANotice) {
    ASSERT_TRUE(e.place_order(3, 5, 3000, "buy").done());
    // The order needs 5 x 2990 + 15 = 14965 when it fires, which would leave 45035. The fill goes
    // through the same cash rule as a direct trade, and its refusal text becomes part of the
    // notice.
    e.cash = 60000;  // money spent elsewhere since the order was placed
    e.prices[3] = 2990;
    e.process_orders();
    EXPECT_TRUE(e.orders.empty());
    EXPECT_EQ(e.market_notice, "委托已取消：可用资金不足：需预留 500 元，挂单资金也已冻结。");
    EXPECT_EQ(e.ledger[0].label, e.market_notice);
    // The cancelled order leaves a ledger line with an amount of 0, so the player can read the
    // reason there without any cash having moved.
    EXPECT_EQ(e.ledger[0].amount, 0);
    EXPECT_EQ(e.cash, 60000);
}

TEST_F(Market, OrdersExpireAtTheRollIntoTheThirdDay) {
    e.holdings[4] = 20;
    // Placed at 16:00 on day 3, after closing. Neither limit can be met in two trading days with a
    // daily band of a tenth, so only expiry can remove the orders.
    at(3, 960);
    ASSERT_TRUE(e.place_order(4, 20, 9000000, "sell").done());
    ASSERT_TRUE(e.place_order(0, 1, 100, "buy").done());
    e.advance_minutes(2 * 1440 + 480 - 1);  // day 5, 23:59
    EXPECT_EQ(e.day, 5);
    EXPECT_EQ(e.orders.size(), 2u);
    e.advance_minutes(2);
    // Two more minutes pass midnight. Both orders were good through day 5 and are dropped on the
    // roll into day 6.
    EXPECT_EQ(e.day, 6);
    EXPECT_TRUE(e.orders.empty());
}

TEST_F(Market, TheRollDropsTheNewestBuyOrdersUntilTheReserveIsFree) {
    at(1, 960);
    ASSERT_TRUE(e.place_order(0, 10, 1000, "buy").done());  // reserves 10010
    ASSERT_TRUE(e.place_order(1, 10, 2000, "buy").done());  // 20020
    e.holdings[2] = 5;
    ASSERT_TRUE(e.place_order(2, 5, 9000, "sell").done());
    ASSERT_TRUE(e.place_order(3, 10, 1000, "buy").done());  // 10010
    // After the living cost of 3000 the cash is one fen short of the reserve plus all three frozen
    // sums. Dropping the newest buy frees 10010 and that is enough, so the two older buys stay.
    // The sale freezes no cash and is kept though it is newer than they are.
    e.cash = 50000 + 3000 + 10010 + 20020 + 10010 - 1;
    e.advance_minutes(600);
    ASSERT_EQ(e.orders.size(), 3u);
    EXPECT_EQ(e.orders[0].stock, 0);
    EXPECT_EQ(e.orders[1].stock, 1);
    EXPECT_EQ(e.orders[2].kind, "sell");
    EXPECT_EQ(e.ledger.size(), 1u);  // the living cost only
    // Unlike a failed fill, an order dropped by the roll leaves neither a ledger line nor a
    // notice.
    EXPECT_TRUE(e.market_notice.empty());
}

TEST_F(Market, DividendsOnTheLastWorkdayAfterTheLivingCost) {
    e.holdings[0] = 100;
    e.holdings[3] = 100;
    // With no cash the living cost of 3000 cannot be paid and goes onto the debt, 50000 to 53000,
    // with a ledger amount of 0. The dividend comes afterwards and stays whole; paid first, its
    // 300 would have gone into the living cost.
    e.cash = 0;
    e.debt = 50000;
    e.debt_plan.next_due = 100000;
    at(5, 1439);
    e.advance_minutes(2);
    ASSERT_GE(e.ledger.size(), 2u);
    EXPECT_EQ(e.ledger[0].label, "巷口食品 周度游戏分红");
    // The 300 come from company 0 alone; the hundred shares of company 3 pay nothing. The sum is
    // counted under dividends and leaves wages at 0.
    EXPECT_EQ(e.ledger[0].amount, 300);
    EXPECT_EQ(e.ledger[1].label, "生活费");
    EXPECT_EQ(e.ledger[1].amount, 0);
    EXPECT_EQ(e.debt, 53000);
    EXPECT_EQ(e.cash, 300);
    EXPECT_EQ(e.dividends, 300);
    EXPECT_EQ(e.wages, 0);
    // Other days pay nothing.
    at(6, 1439);
    e.advance_minutes(2);
    EXPECT_EQ(e.dividends, 300);
}

TEST_F(Market, StatusNamesTheStateAndTheLatestQuote) {
    at(1, 480);
    EXPECT_EQ(e.market_status(), "待开盘 09:00 · 等待下一次报价");
    // From 08:00 to 09:00: the opening minute itself already brings the first quote.
    e.advance_minutes(60);
    EXPECT_EQ(e.last_quote_day, 1);
    EXPECT_EQ(e.market_status(), "交易中 · 报价 第1天 09:00");
    e.advance_minutes(7 * 60);
    // Quotes come each quarter hour while the market is open. At 15:00 it is closed, so the last
    // one of the day is from 14:45.
    EXPECT_EQ(e.market_status(), "今日已收盘 · 报价 第1天 14:45");
    // Only the clock jumps here, so the status names the weekend but still shows the quote of day
    // 1.
    at(6, 600);
    EXPECT_EQ(e.market_status(), "周末休市 · 报价 第1天 14:45");
}

// --- the market keys of a saved record ---

TEST_F(Market, CurrentRecordsRoundTripWholeMarket) {
    ASSERT_TRUE(e.trade(1, 30, true).done());
    e.advance_minutes(45);
    ASSERT_TRUE(e.place_order(1, 10, 9000, "sell").done());
    ASSERT_TRUE(e.place_order(2, 3, 100, "buy").done());
    e.collect_clue("office");
    json d = json::parse(e.dump().dump());
    // Another seed gives this object other random state, so equal values after the restore must
    // come from the record.
    CityEconomy back(99);
    ASSERT_TRUE(back.restore(d));
    EXPECT_EQ(back.prices, e.prices);
    EXPECT_EQ(back.costs, e.costs);
    EXPECT_EQ(back.candles, e.candles);
    EXPECT_EQ(back.history, e.history);
    EXPECT_EQ(back.orders, e.orders);
    EXPECT_EQ(back.next_order_id, e.next_order_id);
    EXPECT_EQ(back.sentiment, e.sentiment);
    EXPECT_EQ(back.street_notes, e.street_notes);
    EXPECT_EQ(back.visited_sources, e.visited_sources);
    EXPECT_EQ(back.next_news_id, e.next_news_id);
    EXPECT_EQ(back.research.leads.size(), 1u);
    EXPECT_EQ(back.dump(), e.dump());
}

TEST_F(Market, FourCompanyRecordsGetALegacyBasisAndFlatCandles) {
    json d = e.dump();
    // The missing version key is what marks a record as the older kind with four companies.
    d.erase("market_version");
    d["prices"] = {1300, 2500.0, 1700, 3500};
    d["holdings"] = {10, 0, 0, 2.0};
    d["history"] = {{1250, 1300}, {2500}, {1700}, {3600, 3500}};
    d["costs"] = "ignored";  // an older record's keys are not read
    d["news_id"] = 7;
    d["street_notes"] = json::array({"第1天 · x"});
    CityEconomy back(4);
    // Drawn by the new object from its own seed. The old record cannot supply a value, so this one
    // has to survive the restore.
    int64_t drawn = back.next_news_id;
    ASSERT_TRUE(back.restore(d));
    EXPECT_EQ(back.prices, (CityEconomy::Prices{1300, 2500, 1700, 3500, 1600, 2800}));
    EXPECT_EQ(back.day_open, back.prices);
    // The old cost is unknown, so it is set to price times shares, 10 x 1300 and 2 x 3500, and
    // those two positions are marked as legacy. Companies without shares get no mark.
    EXPECT_EQ(back.costs, (CityEconomy::Prices{13000, 0, 0, 7000, 0, 0}));
    EXPECT_EQ(back.legacy_basis, (std::array<bool, 6>{true, false, false, true, false, false}));
    // Each old history price becomes a candle whose four values are equal. The two companies the
    // record does not know keep their starting price, with one history entry and one flat candle.
    EXPECT_EQ(back.candles[0],
              (std::vector<Candle>{{1250, 1250, 1250, 1250}, {1300, 1300, 1300, 1300}}));
    EXPECT_EQ(back.history[4], (std::vector<int64_t>{1600}));
    EXPECT_EQ(back.candles[5], (std::vector<Candle>{{2800, 2800, 2800, 2800}}));
    EXPECT_EQ(back.news_id, 0);
    EXPECT_EQ(back.next_news_id, drawn);
    EXPECT_TRUE(back.street_notes.empty());
    EXPECT_TRUE(back.orders.empty());
}

TEST_F(Market, RefusesBadMarketKeys) {
    // The edits below change orders[0], so the good record must contain one. At a limit of 100 it
    // does not fill at once.
    ASSERT_TRUE(e.place_order(0, 1, 100, "buy").done());
    const json good = e.dump();
    struct Case {
        const char* name;
        std::function<void(json&)> edit;
    };
    const Case cases[] = {
        {"five prices", [](json& d) { d["prices"].erase(5); }},
        {"prices missing", [](json& d) { d.erase("prices"); }},
        {"holdings short", [](json& d) { d["holdings"].erase(0); }},
        {"price 99", [](json& d) { d["prices"][2] = 99; }},
        {"negative holding", [](json& d) { d["holdings"][2] = -1; }},
        {"value beyond 64 bits",
         [](json& d) {
             // The product is 1e21, beyond the 9.2e18 or so that a signed 64-bit integer can hold,
             // so the position's value could not be computed.
             d["prices"][2] = 1e15;
             d["holdings"][2] = 1e6;
         }},
        {"empty history", [](json& d) { d["history"][1] = json::array(); }},
        {"history of 41",
         [](json& d) {
             // One entry more than the 40 that play itself ever keeps.
             d["history"][1] = json::array();
             for (int i = 0; i < 41; ++i) d["history"][1].push_back(2400);
         }},
        {"last quote after today", [](json& d) { d["last_quote_day"] = 2; }},
        {"last quote minute 1440", [](json& d) { d["last_quote_minute"] = 1440; }},
        {"negative revision", [](json& d) { d["quote_revision"] = -1; }},
        {"cost negative", [](json& d) { d["costs"][0] = -1; }},
        {"legacy not a boolean", [](json& d) { d["legacy_basis"][0] = 0; }},
        {"day open 99", [](json& d) { d["day_open"][0] = 99; }},
        {"candle low 99", [](json& d) { d["candles"][0][0]["l"] = 99; }},
        {"candles missing", [](json& d) { d.erase("candles"); }},
        {"sentiment text", [](json& d) { d["sentiment"] = "0"; }},
        {"order stock 6", [](json& d) { d["orders"][0]["stock"] = 6; }},
        {"order kind", [](json& d) { d["orders"][0]["kind"] = "short"; }},
        {"order qty 0", [](json& d) { d["orders"][0]["qty"] = 0; }},
        {"order price 99", [](json& d) { d["orders"][0]["price"] = 99; }},
        {"nine orders",
         [](json& d) {
             // Eight copies and the original make nine, one above the limit that place_order()
             // enforces.
             for (int i = 0; i < 8; ++i) d["orders"].push_back(d["orders"][0]);
         }},
        {"news id 10", [](json& d) { d["news_id"] = 10; }},
        {"next news id -1", [](json& d) { d["next_news_id"] = -1; }},
        {"nine notes",
         [](json& d) {
             d["street_notes"] = json::array({"a", "a", "a", "a", "a", "a", "a", "a", "a"});
         }},
        {"visited not text", [](json& d) { d["visited_sources"] = json::array({3}); }},
    };
    for (const Case& c : cases) {
        json d = good;
        c.edit(d);
        // A new object for each case; equal dumps before and after show that the record is checked
        // in full before any of it is taken over.
        CityEconomy back(5);
        const json before = back.dump();
        EXPECT_FALSE(back.restore(d)) << c.name;
        EXPECT_EQ(back.dump(), before) << c.name;
    }
    // An absent next news id counts as 1; absent quote keys as 0.
    json d = good;
    d.erase("next_news_id");
    d.erase("last_quote_day");
    CityEconomy back(5);
    ASSERT_TRUE(back.restore(d));
    EXPECT_EQ(back.next_news_id, 1);
    EXPECT_EQ(back.last_quote_day, 0);
}

}  // namespace
