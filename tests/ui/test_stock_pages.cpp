/*
 * Tests the stock page's four tabs and the price chart. For the page, a test sets the economy and
 * the HUD's choices, calls build() and reads the result. The chosen company, tab, quantity and
 * trigger price live on the HUD, so a click changes them there and the page shows the change at
 * the next build(). The chart tests leave the page out: they draw a lone chart on the rig's canvas
 * and measure the recorded rectangles and lines. Prices are in fen, and times are a day with a
 * minute counted from midnight.
 */
#include <gtest/gtest.h>

#include "model/messages.h"
#include "page_rig.h"
#include "ui/page_looks.h"
#include "ui/stock_chart.h"
#include "ui/stock_panel.h"

namespace {

class StockPage : public PageRig {
  protected:
    void build() { CityStockPanel::build(hud, page(), e); }
    // Moves the clock without running the economy, so prices, holdings and orders stay as the test
    // set them.
    void at(int64_t day, double minute) {
        e.day = day;
        e.minute = minute;
    }
    // Told by the fill colour alone. A null button counts as not chosen.
    bool chosen(engine::Button* b) {
        return b != nullptr && engine::same_color(b->looks.normal.fill, page_looks::CHOSEN);
    }
    // Returns the last chart met in the open panel, or null. The chart belongs to that page, so
    // ask again after a build().
    StockChart* chart() {
        StockChart* found = nullptr;
        collect(*open_panel(), [&](engine::Control& c) {
            if (auto* s = dynamic_cast<StockChart*>(&c)) found = s;
        });
        return found;
    }
};

TEST_F(StockPage, ANewGameShowsTheFirstCompanyWaitingForItsFirstQuote) {
    build();
    EXPECT_TRUE(has_text("巷口食品  ¥12.00   +0.00%"));
    EXPECT_TRUE(has_text("待开盘 09:00 · 等待下一次报价"));
    EXPECT_TRUE(has_text("持有 0 股   可卖 0\n平均成本 —\n浮动盈亏 ¥0.00"));
    // ¥1500 less the ¥500 kept for living leaves ¥1000. 83 shares at ¥12.00 cost ¥996, and 84
    // would cost ¥1008.
    EXPECT_TRUE(has_text("预留生活费后可买 83 股"));
    EXPECT_TRUE(has_text("可投资 ¥1000.00    委托冻结 ¥0.00    持仓浮盈 ¥0.00"));
    ASSERT_NE(chart(), nullptr);
    // Before the first quote there is no history, so the chart gets a single flat candle at the
    // current price.
    EXPECT_EQ(chart()->series, (std::vector<Candle>{{1200, 1200, 1200, 1200}}));
    // The list: every company with its change and price, the first one marked.
    EXPECT_TRUE(chosen(button("巷口食品  +0.0%\n¥12.00")));
    EXPECT_FALSE(chosen(button("远航机电  +0.0%\n¥24.00")));
    EXPECT_TRUE(chosen(button("行情")));
    EXPECT_FALSE(chosen(button("消息·复盘")));
    EXPECT_TRUE(chosen(button("10")));
}

TEST_F(StockPage, TheChartKeepsItsOwnCopyOfTheCandles) {
    e.candles[0] = {{1200, 1210, 1190, 1205}, {1205, 1206, 1180, 1181}};
    build();
    // Added after the build. A chart that looked into the economy's own list would now count 3.
    e.candles[0].push_back({1181, 1300, 1100, 1290});
    EXPECT_EQ(chart()->series.size(), 2u);
}

TEST_F(StockPage, MarketButtonsFollowTheHoursAndTheFreeHolding) {
    struct Case {
        int64_t day;
        double minute;
        int64_t held, reserved;
        int quantity;
        bool buy, sell;
    };
    // A sale needs the held shares less the reserved ones to reach the quantity: 10 - 10 leaves 0,
    // too few even for 1. The market is open from 540 (09:00) up to but not including 900 (15:00),
    // so 539 and 900 are both closed. The largest purchase, 50 at ¥12.00, is ¥600 and within the
    // ¥1000 that can be invested.
    const Case cases[] = {
        {1, 600, 0, 0, 10, true, false},    // open, nothing to sell
        {1, 600, 10, 0, 10, true, true},    // exactly the quantity
        {1, 600, 10, 0, 50, true, false},   // fewer than the quantity
        {1, 600, 10, 10, 1, true, false},   // all ten held back by a sell order
        {1, 600, 10, 10, 10, true, false},  //
        {1, 600, 10, 10, 50, true, false},  //
        {6, 600, 100, 0, 1, false, false},  // Saturday
        {7, 600, 100, 0, 1, false, false},  // Sunday
        {1, 539, 100, 0, 1, false, false},  // before the opening
        {1, 900, 100, 0, 1, false, false},  // closed
    };
    for (const Case& c : cases) {
        // A new economy each time, as a sell order from an earlier case would go on reserving
        // shares.
        CityEconomy fresh(42);
        e = fresh;
        at(c.day, c.minute);
        e.holdings[0] = c.held;
        // Costs are the total paid for the holding, not a price per share.
        e.costs[0] = c.held * 1200;
        if (c.reserved > 0) e.orders.push_back({1, 0, c.reserved, 1500, "sell", 3});
        hud.quantity = c.quantity;
        build();
        SCOPED_TRACE(testing::Message() << "day " << c.day << " " << c.minute << " held " << c.held
                                        << " reserved " << c.reserved << " qty " << c.quantity);
        EXPECT_EQ(!button("市价买入")->disabled(), c.buy);
        EXPECT_EQ(!button("市价卖出")->disabled(), c.sell);
    }
}

TEST_F(StockPage, TheMarketButtonsOpenTheTradeCheck) {
    // Minute 600 is 10:00 on a trading day; outside the hours the buttons are disabled.
    at(1, 600);
    build();
    ASSERT_TRUE(click("市价买入"));
    EXPECT_TRUE(has_text("核对交易"));
}

TEST_F(StockPage, PickingACompanyResetsTheTriggerAndRebuilds) {
    // A trigger price left over from another company. Picking a company sets it to 0, which lets
    // the orders tab begin from the new company's own price.
    hud.limit_price = 4321;
    build();
    ASSERT_TRUE(click("星火科技  +0.0%\n¥36.00"));
    EXPECT_EQ(hud.selected_stock, 3);
    EXPECT_EQ(hud.limit_price, 0);
    build();
    EXPECT_TRUE(has_text("星火科技  ¥36.00   +0.00%"));
    EXPECT_TRUE(chosen(button("星火科技  +0.0%\n¥36.00")));
    EXPECT_FALSE(chosen(button("巷口食品  +0.0%\n¥12.00")));
}

TEST_F(StockPage, TabsAndQuantitiesAreKeptOnTheHud) {
    build();
    // The tab is stored under a shorter name than its caption, so tests that set stock_tab use the
    // short one.
    ASSERT_TRUE(click("消息·复盘"));
    EXPECT_EQ(hud.stock_tab, "消息");
    hud.stock_tab = "委托";
    build();
    ASSERT_TRUE(click("50"));
    EXPECT_EQ(hud.quantity, 50);
    build();
    EXPECT_TRUE(chosen(button("50")));
    EXPECT_FALSE(chosen(button("10")));
    EXPECT_TRUE(chosen(button("委托")));
}

TEST_F(StockPage, DayChangeIsTheDistanceFromTheDaysOpening) {
    // Against the openings of 1200, 1800 and 3600 fen: 1320 is +10.0%, 1799 is -0.06% and rounds
    // to -0.1%, and 3240 is -10.0%. The list shows one decimal and the heading two.
    e.prices = {1320, 2400, 1799, 3240, 1600, 2800};
    build();
    EXPECT_NE(button("巷口食品  +10.0%\n¥13.20"), nullptr);
    EXPECT_NE(button("新街百货  -0.1%\n¥17.99"), nullptr);
    EXPECT_NE(button("星火科技  -10.0%\n¥32.40"), nullptr);
    EXPECT_TRUE(has_text("巷口食品  ¥13.20   +10.00%"));
    // Before the first quote of the next day the opening is the last close.
    e.advance_minutes(24 * 60.0);
    build();
    for (int i = 0; i < CityEconomy::COMPANY_COUNT; ++i)
        EXPECT_NE(button(std::string(CityEconomy::NAMES[i]) + "  +0.0%\n" +
                         CityEconomy::money(e.prices[i])),
                  nullptr)
            << i;
}

TEST_F(StockPage, PositionBlockShowsCostsAndTheOldSaveMark) {
    at(1, 600);
    e.holdings[1] = 30;
    // The holding is worth 30 x 2400 = 72000 fen, so the loss is 77 fen, or ¥-0.77.
    e.costs[1] = 72077;  // 2402.56 a share, shown truncated
    e.legacy_basis[1] = true;
    // The stop order reserves 12 of the 30 shares, leaving the 18 that can be sold.
    e.orders.push_back({1, 1, 12, 3000, "stop", 3});
    hud.selected_stock = 1;
    build();
    EXPECT_TRUE(has_text("持有 30 股   可卖 18\n平均成本 ¥24.02 *\n浮动盈亏 ¥-0.77"));
}

TEST_F(StockPage, CompanyTabShowsTheFiguresAtTheCurrentPrice) {
    hud.stock_tab = "公司";
    // Moved away from the starting price of 1200, so that a ratio worked out from the old price
    // would not match.
    e.prices[0] = 1800;
    build();
    EXPECT_TRUE(has_text("巷口食品 · 消费"));
    EXPECT_TRUE(has_text(MarketData::COMPANIES[0].desc));
    EXPECT_TRUE(
        has_text("风险等级  低\n参考市盈率  24.0 倍\n经营成长率  +8.0%\n盈利指数  "
                 "1.000\n周度游戏分红率  0.25%"));
    EXPECT_FALSE(text_starting("持有 0 股").empty());
    EXPECT_TRUE(text_starting("平均成本后带 *").empty());  // no marked position to explain

    // The note explaining the asterisk depends on this mark, even with 0 shares held.
    e.legacy_basis[0] = true;
    build();
    EXPECT_FALSE(text_starting("平均成本后带 *").empty());
}

TEST_F(StockPage, TriggerPriceButtons) {
    struct Case {
        const char* caption;
        int64_t limit, price, expected;
    };
    // The 0.10 steps start from the trigger price and stay within 100 to 10000000 fen: 105 - 10 =
    // 95 becomes 100. The percentages start from the current price and ignore the trigger of 500:
    // 1201 x 1.05 = 1261.05 gives 1261, and 1201 x 0.95 = 1140.95 gives 1140, so the fraction is
    // dropped. 104 x 0.95 = 98.8 is raised to 100. The minus in the captions is the typographic
    // sign, not a hyphen.
    const Case cases[] = {
        {"−0.10", 105, 1200, 100},
        {"−0.10", 100, 1200, 100},
        {"−0.10", 1200, 1200, 1190},
        {"+0.10", 1200, 1200, 1210},
        {"+0.10", 9999995, 1200, 10000000},
        {"+0.10", 10000000, 1200, 10000000},
        {"+5%", 500, 1201, 1261},
        {"−5%", 500, 1201, 1140},
        {"−5%", 500, 104, 100},
        {"现价", 500, 1201, 1201},
        // Only the floor holds for the percentages.
        {"+5%", 500, 10000000, 10500000},
    };
    hud.stock_tab = "委托";
    for (const Case& c : cases) {
        // Has to be other than 0, or building the tab would replace it with the current price.
        hud.limit_price = c.limit;
        e.prices[0] = c.price;
        build();
        ASSERT_TRUE(click(c.caption)) << c.caption;
        EXPECT_EQ(hud.limit_price, c.expected) << c.caption << " from " << c.limit;
    }
}

TEST_F(StockPage, MinusTenFenStopsAtOneYuan) {
    hud.stock_tab = "委托";
    hud.limit_price = 105;
    build();
    EXPECT_TRUE(has_text("触发价  ¥1.05"));
    click("−0.10");
    // The click changes the HUD's price alone; the label follows at the next build.
    build();
    EXPECT_TRUE(has_text("触发价  ¥1.00"));
    click("−0.10");
    build();
    EXPECT_TRUE(has_text("触发价  ¥1.00"));
}

TEST_F(StockPage, OrdersTabStartsFromTheCurrentPriceAndOpensTheOrderCheck) {
    hud.stock_tab = "委托";
    hud.selected_stock = 2;
    build();
    // Building the tab writes the current price to the HUD, as no trigger had been chosen.
    EXPECT_EQ(hud.limit_price, 1800);
    EXPECT_TRUE(has_text("新委托 · 新街百货"));
    EXPECT_TRUE(has_text("触发价  ¥18.00"));
    EXPECT_TRUE(text_starting("暂无委托").size() > 0);
    for (const char* kind : {"低价买", "高价卖", "止损卖"}) {
        // The order check opened for the previous kind has taken the tab's place, so the tab is
        // built again.
        build();
        ASSERT_TRUE(click(kind));
        EXPECT_TRUE(has_text("核对委托")) << kind;
    }
}

TEST_F(StockPage, EveryOpenOrderOfEveryCompanyHasItsOwnCancelButton) {
    // An order's fields are its id, company, quantity, trigger price, kind and last day. The ids
    // have gaps so that a button passing its row number instead would be noticed.
    e.orders = {{4, 0, 10, 1100, "buy", 3}, {7, 3, 5, 4000, "sell", 4}, {9, 5, 1, 2500, "stop", 5}};
    hud.stock_tab = "委托";
    build();
    EXPECT_TRUE(has_text("巷口食品 · 低价买 10 股\n触发价 ¥11.00 · 第3天到期"));
    EXPECT_TRUE(has_text("星火科技 · 高价卖 5 股\n触发价 ¥40.00 · 第4天到期"));
    EXPECT_TRUE(has_text("安康医药 · 止损卖 1 股\n触发价 ¥25.00 · 第5天到期"));
    EXPECT_TRUE(text_starting("暂无委托").empty());
    std::vector<engine::Button*> cancels = buttons("撤单");
    ASSERT_EQ(cancels.size(), 3u);
    // The pointers were gathered beforehand and stay usable, because a cancel press does not
    // rebuild the page here.
    for (engine::Button* b : cancels) click(b);
    EXPECT_EQ(cancelled, (std::vector<int64_t>{4, 7, 9}));
}

TEST_F(StockPage, AFullOrderListScrolls) {
    for (int k = 0; k < 8; ++k) e.orders.push_back({k + 1, k % 6, 1, 1000, "buy", 3});
    hud.stock_tab = "委托";
    build();
    draw();
    // Climbs from a button to its row and from the row to the scroll box. Another layer between
    // them would make the cast below give null.
    auto* row = buttons("撤单").front()->parent();
    auto* scroll = dynamic_cast<engine::ScrollBox*>(row->parent());
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->max_scroll(), 0.0);
    // Rows out of view exist as controls too, so the count is the full eight.
    EXPECT_EQ(buttons("撤单").size(), 8u);
}

TEST_F(StockPage, NewsTabListsTheAnnouncementReviewsAndStreetNotes) {
    hud.stock_tab = "消息";
    build();
    const MarketEvent& today = e.news();
    EXPECT_TRUE(has_text(std::string("今日公告 · ") + today.title + "\n" + today.body));
    EXPECT_TRUE(
        has_text("街区见闻还空着。去报刊亭读公告，到公园聊聊，或者接送乘客时听听行业消息。"));

    // Collected in this order, market then park, to show below that the newer note is listed
    // first.
    const std::string market = text(e.collect_clue("market"));
    const std::string park = text(e.collect_clue("park"));
    build();
    const std::vector<std::string> all = texts();
    std::vector<std::string> reviews = e.research.review_lines();
    ASSERT_EQ(reviews.size(), 1u);
    // Gives the place of a text in the page, or all.size() if it is not there. Bounding the last
    // place and then comparing in order therefore proves that all three texts are present.
    auto pos = [&](const std::string& t) {
        return std::find(all.begin(), all.end(), t) - all.begin();
    };
    const auto review = pos(reviews[0]);
    const auto newest = pos("第1天 · " + park);
    const auto older = pos("第1天 · " + market);
    ASSERT_LT(older, static_cast<long>(all.size()));
    EXPECT_LT(review, newest);
    EXPECT_LT(newest, older);
    EXPECT_FALSE(
        has_text("街区见闻还空着。去报刊亭读公告，到公园聊聊，或者接送乘客时听听行业消息。"));
}

// The longest texts the pages can meet: every sum near a hundred million yuan, full order
// and note lists, the old-save mark.
void fill_to_the_brim(CityEconomy& e) {
    // Gathers notes from six sources on nine days. This comes first because advancing the time
    // moves the market, which would disturb the prices, orders and clock set below.
    for (int64_t day = 1; day <= 9; ++day) {
        for (const char* source : {"newsstand", "park", "office", "market", "depot", "delivery"})
            e.collect_clue(source);
        e.advance_minutes(1440.0);
    }
    e.cash = 9999999999;
    e.debt = 9999999999;
    for (int i = 0; i < CityEconomy::COMPANY_COUNT; ++i) {
        e.prices[i] = 9999999999;
        // 9999999999 / 11111111110 is 0.9, which gives the long text of a fall with two digits
        // before the point.
        e.day_open[i] = 11111111110;  // -10.0 %
        e.holdings[i] = 100000;
        e.costs[i] = 999999999999999;
        e.legacy_basis[i] = true;
    }
    e.orders.clear();
    // The trigger is the highest the +0.10 button reaches. Alternating buy and stop puts both
    // kinds of row on the page.
    for (int k = 0; k < 8; ++k)
        e.orders.push_back({99990 + k, k % 6, 100000, 10000000, k % 2 ? "stop" : "buy", 99999});
    e.day = 99997;
    e.last_quote_day = 99997;
    // 885 is 14:45, the last quarter of an hour before the close.
    e.last_quote_minute = 885;
}

TEST_F(StockPage, EveryTabFitsWithTheLongestTexts) {
    fill_to_the_brim(e);
    e.cash = 9999999999;
    for (const char* tab : {"行情", "公司", "委托", "消息"}) {
        hud.stock_tab = tab;
        build();
        EXPECT_EQ(joined(layout_problems()), "") << tab;
    }
    // The other extreme: empty lists and the page's waiting texts have to fit as well.
    CityEconomy fresh(42);
    e = fresh;
    for (const char* tab : {"行情", "公司", "委托", "消息"}) {
        hud.stock_tab = tab;
        build();
        EXPECT_EQ(joined(layout_problems()), "") << tab << " (new game)";
    }
}

// ---- the chart ----

class Chart : public PageRig {
  protected:
    // The plot is the area less a column 70 wide at the right for prices and a strip 32 high at
    // the bottom. These numbers repeat the chart's own margins and must change with them.
    static constexpr Rect AREA{0, 0, 610, 250};
    static constexpr double PLOT_W = 610 - 70;
    static constexpr double PLOT_H = 250 - 32;

    // Both lists point into canvas.calls(), so they hold only until the canvas records something
    // new.
    std::vector<const engine::Canvas::Call*> bodies;
    std::vector<const engine::Canvas::Call*> wicks;

    // Draws one chart by itself and sorts what was recorded. Rectangles are candle bodies, and
    // lines of width 1.5 are wicks; grid lines have another width. The chart is removed straight
    // after drawing so that the next call starts without it.
    void draw_series(std::vector<Candle> series) {
        auto* c = top.add<StockChart>(AREA);
        c->series = std::move(series);
        canvas.begin_frame(1280, 720);
        c->draw_tree(canvas);
        c->remove_from_parent();
        bodies.clear();
        wicks.clear();
        for (const auto& call : canvas.calls()) {
            if (call.kind == engine::Canvas::Kind::Rect) bodies.push_back(&call);
            if (call.kind == engine::Canvas::Kind::Line && call.width == 1.5)
                wicks.push_back(&call);
        }
    }
    static std::vector<Candle> flat(size_t n, int64_t price = 1200) {
        return std::vector<Candle>(n, Candle{price, price, price, price});
    }
};

TEST_F(Chart, AShortSeriesStandsAtTheRightInTwentyFourSlots) {
    // A slot is 540 / 24 = 22.5 wide, so the centres are at 483.75, 506.25 and 528.75. The first
    // body starts at 477, just inside the last eighth of the plot, which begins at 472.5.
    draw_series({{1200, 1230, 1190, 1220}, {1220, 1225, 1180, 1190}, {1190, 1200, 1185, 1190}});
    ASSERT_EQ(bodies.size(), 3u);
    const double step = PLOT_W / 24;
    for (size_t k = 0; k < 3; ++k) {
        const Rect& b = bodies[k]->bounds;
        EXPECT_NEAR(b.center().x, PLOT_W - (3 - k - 0.5) * step, 1e-6) << k;
        EXPECT_NEAR(b.w, 0.6 * step, 1e-6);
        EXPECT_GE(b.x, PLOT_W * 7 / 8);
    }
    // Rising red, falling green, a flat one red.
    const Color red = Color::hex("ed977b"), green = Color::hex("8ac8b1");
    EXPECT_TRUE(engine::same_color(bodies[0]->color, red));
    EXPECT_TRUE(engine::same_color(bodies[1]->color, green));
    EXPECT_TRUE(engine::same_color(bodies[2]->color, red));
    EXPECT_TRUE(engine::same_color(wicks[1]->color, green));
    EXPECT_TRUE(canvas.has_text("15 分钟 K 线 · 红涨绿跌 · 最近 3 个报价"));
}

TEST_F(Chart, FortyCandlesFillTheWidth) {
    // With 40 candles a slot is 540 / 40 = 13.5 wide, the first centre is at 6.75 and a body is
    // 8.1 wide.
    draw_series(flat(40));
    ASSERT_EQ(bodies.size(), 40u);
    const double step = PLOT_W / 40;
    EXPECT_NEAR(bodies.front()->bounds.center().x, step / 2, 1e-6);
    EXPECT_NEAR(bodies.back()->bounds.center().x, PLOT_W - step / 2, 1e-6);
    EXPECT_NEAR(bodies.front()->bounds.w, 0.6 * step, 1e-6);
}

TEST_F(Chart, PricesMapOntoThePlotWithTheMargin) {
    // Range 100 fen: a margin of 12 fen on each side.
    draw_series({{1200, 1300, 1200, 1250}});
    const double low = 1200 - 12, high = 1300 + 12;
    // Turns a price into a height: the upper limit lands on 0 and the lower on PLOT_H, as y grows
    // downwards. The two limits are also the top and bottom labels, 13.12 and 11.88.
    auto y = [&](double v) { return PLOT_H * (1 - (v - low) / (high - low)); };
    ASSERT_EQ(wicks.size(), 1u);
    EXPECT_NEAR(wicks[0]->points[0].y, y(1300), 1e-6);
    EXPECT_NEAR(wicks[0]->points[1].y, y(1200), 1e-6);
    EXPECT_NEAR(bodies[0]->bounds.y, y(1250), 1e-6);
    EXPECT_NEAR(bodies[0]->bounds.bottom(), y(1200), 1e-6);
    EXPECT_TRUE(canvas.has_text("13.12"));
    EXPECT_TRUE(canvas.has_text("11.88"));
}

TEST_F(Chart, AFlatSeriesGetsThreeFenEachSideAndVisibleBodies) {
    // With no range to scale by, the plot runs from 1197 to 1203 fen, which also avoids a division
    // by zero. The four lines are then 2 fen apart: 1203, 1201, 1199 and 1197.
    draw_series(flat(5));
    for (const char* label : {"12.03", "12.01", "11.99", "11.97"})
        EXPECT_TRUE(canvas.has_text(label)) << label;
    // Four grid lines from the top of the plot to its bottom.
    std::vector<double> grid;
    for (const auto& call : canvas.calls())
        if (call.kind == engine::Canvas::Kind::Line && call.width != 1.5)
            grid.push_back(call.points[0].y);
    // These doubles are compared exactly, so rewriting the expressions, for instance as PLOT_H *
    // (2.0 / 3), could change the last bit and fail the test.
    EXPECT_EQ(grid, (std::vector<double>{0, PLOT_H / 3, PLOT_H * 2 / 3, PLOT_H}));
    for (const auto* b : bodies) {
        EXPECT_GE(b->bounds.w, 2.0);
        // Opening and close are equal, which would give a body of no height. It is drawn 2 high
        // instead, centred on the price.
        EXPECT_NEAR(b->bounds.h, 2.0, 1e-9);
        EXPECT_NEAR(b->bounds.center().y, PLOT_H / 2, 1e-9);
    }
}

TEST_F(Chart, NothingIsDrawnWithoutCandles) {
    draw_series({});
    EXPECT_TRUE(canvas.calls().empty());
}

TEST_F(Chart, HugePriceLabelsShrinkIntoTheirColumn) {
    // The top label is 3 fen above the price: 10000000002 fen, or 100000000.02. At its usual size
    // that text may not fit the 70 wide column, so its right edge is held against the chart's,
    // with half a unit to spare.
    draw_series(flat(3, 9999999999));
    const auto* label = canvas.find_text("100000000.02");
    ASSERT_NE(label, nullptr);
    EXPECT_LE(label->bounds.right(), AREA.w + 0.5);
}

}  // namespace
