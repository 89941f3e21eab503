// Money on the phone, played through its buttons: a market buy, a limit sell that a later
// quote fills, a repayment from the life page, a bun at the shop and a drink from the pack.
#include "bot.h"

namespace {

const LedgerEntry& newest(CityGame& g) {
    return g.state.economy.ledger.front();
}

}  // namespace

TEST(PhonePlay, BuyThenSellAtALimitRepayShopAndUseTheBackpack) {
    TempFolder t;
    GameRun run(t.dir.string());
    Bot bot(run);
    CityGame& g = run.game;
    CityEconomy& e = g.state.economy;
    ASSERT_TRUE(bot.press("出门，先挣一笔钱"));
    // The market opens at 09:00.
    ASSERT_TRUE(bot.wait_for([&] { return e.open() && e.quote_revision > 0; }, 40));

    // Ten shares of the first company at market.
    ASSERT_TRUE(bot.press("手机"));
    ASSERT_TRUE(g.hud().panel_open);
    ASSERT_TRUE(bot.press("市价买入"));
    ASSERT_TRUE(bot.press("确认买入"));
    int64_t price = e.prices[0];
    int64_t cost = price * 10 + CityEconomy::fee(price * 10);
    EXPECT_EQ(g.last_toast(), "交易完成，已记入账本。");
    EXPECT_EQ(e.holdings[0], 10);
    EXPECT_EQ(e.cash, 150000 - cost);
    EXPECT_EQ(newest(g).amount, -cost);
    EXPECT_TRUE(g.hud().panel_open);  // the phone is back on its stock page
    std::string position = "持有 10 股   可卖 10\n平均成本 " + CityEconomy::money(e.costs[0] / 10);
    bool shown = false;
    Bot::visit(*g.hud().root, [&](engine::Control& c) {
        if (auto* l = dynamic_cast<engine::Label*>(&c))
            shown = shown || l->text.rfind(position, 0) == 0;
    });
    EXPECT_TRUE(shown) << position;

    // A sell order ten fen above the price, filled by a later quote.
    ASSERT_TRUE(bot.press("委托"));
    ASSERT_TRUE(bot.press("+0.10"));
    int64_t trigger = price + 10;
    EXPECT_EQ(g.hud().limit_price, trigger);
    ASSERT_TRUE(bot.press("高价卖"));
    ASSERT_TRUE(bot.press("确认委托"));
    ASSERT_EQ(e.orders.size(), 1u);
    EXPECT_EQ(e.reserved_shares(0), 10);
    ASSERT_TRUE(bot.press("关闭"));
    int64_t cash = e.cash;
    ASSERT_TRUE(bot.wait_for([&] { return e.orders.empty(); }, 600));
    EXPECT_EQ(e.holdings[0], 0);
    // Filled at the quote that reached the trigger, not at the trigger.
    int64_t fill = e.prices[0];
    EXPECT_GE(fill, trigger);
    int64_t proceeds = fill * 10 - CityEconomy::fee(fill * 10);
    EXPECT_EQ(newest(g).amount, proceeds);
    EXPECT_EQ(e.cash, cash + proceeds);

    // ¥100 of the debt from the life page.
    ASSERT_TRUE(bot.press("手机"));
    ASSERT_TRUE(bot.press("生活情况"));
    int64_t debt = e.debt;
    cash = e.cash;
    ASSERT_TRUE(bot.press("还100元"));
    ASSERT_TRUE(bot.press("确认还款"));
    EXPECT_EQ(e.debt, debt - 10000);
    EXPECT_EQ(e.cash, cash - 10000);
    EXPECT_EQ(newest(g).label, "偿还欠款");
    EXPECT_EQ(newest(g).amount, -10000);
    ASSERT_TRUE(bot.press("关闭"));

    // A bun eaten at the shop, and a drink for the pack.
    ASSERT_TRUE(bot.go_to("shop"));
    bot.interact();
    ASSERT_TRUE(g.hud().panel_open);
    e.supplies.satiety = 50;  // hungry enough that a bun is sold
    cash = e.cash;
    ASSERT_TRUE(bot.press_beside("买一份并吃掉", "热包子"));
    EXPECT_EQ(e.cash, cash - 1000);
    EXPECT_DOUBLE_EQ(e.supplies.satiety, 70.0);
    ASSERT_TRUE(bot.press_beside("购买一份", "能量饮料"));
    EXPECT_EQ(e.supplies.inventory["drink"], 1);
    EXPECT_EQ(e.cash, cash - 1000 - 4500);

    // The drink from the backpack.
    e.energy = 50;
    ASSERT_TRUE(bot.press("打开背包"));
    ASSERT_TRUE(bot.press_beside("使用一份", "能量饮料"));
    EXPECT_EQ(e.supplies.inventory["drink"], 0);
    EXPECT_DOUBLE_EQ(e.energy, 90.0);
    EXPECT_TRUE(g.hud().panel_open);  // back on the pack page
}
