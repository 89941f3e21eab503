// The phone's market, life and backpack pages and the corner shop, on day 12 of a game
// that has been played for a while.
#include "shots.h"

namespace {

// Eleven days of play: a few jobs, some shares and orders, a clue or two a day.
// `saver` keeps up with the installments; otherwise the debt falls into arrears.
CityEconomy& day_twelve(ShotRun& run, bool saver) {
    run.press("出门，先挣一笔钱");
    CityEconomy& e = run.game.state.economy;
    if (saver) e.earn(420000, "外卖收入");
    e.advance_minutes(120.0);  // day 1, 10:00: the market is open
    if (saver) {
        e.trade(0, 60, true);
        e.trade(3, 20, true);
    }
    const char* sources[] = {"market", "office", "depot", "delivery", "passenger"};
    for (int d = 1; d < 12; ++d) {
        if (d >= 8) e.collect_clue(sources[d % 5]);
        if (saver && d % 2 == 0) e.earn(26000, "送餐收入");
        e.advance_minutes(1440.0);
    }
    e.advance_minutes(95.0);  // day 12, 11:35
    e.deliveries = 2;
    e.supplies.inventory["ration"] = 2;
    e.supplies.inventory["fuel"] = 1;
    if (saver) {
        e.supplies.equipment["rack"] = true;
        e.place_order(0, 10, e.prices[0] - 40, "buy");
        e.place_order(3, 10, e.prices[3] + 150, "sell");
        e.place_order(3, 10, e.prices[3] * 92 / 100, "stop");
    }
    e.supplies.satiety = 64.0;
    e.energy = 71.0;
    return e;
}

// The phone opened by its button, on `tab` (a page's caption) and, on the market page, at
// 星火科技 on its tab `stock_tab`.
void open_phone(ShotRun& run, const char* tab, const char* stock_tab = nullptr) {
    run.play(0.1);
    run.press("手机");
    run.press(tab);
    if (stock_tab != nullptr) {
        run.press_starting(CityEconomy::NAMES[3]);
        run.press(stock_tab);
    }
    run.play(0.1);
}

void stock_tab(ShotRun& run, const char* tab) {
    day_twelve(run, true);
    open_phone(run, "虚拟股票", tab);
}

// At the corner shop's counter, on the gear shelf when `gear`.
void at_shop(ShotRun& run, bool gear) {
    run.interact_at("shop");
    if (gear) run.press("长期装备");
    run.play(0.1);
}

}  // namespace

HALFWAY_SHOT("phone-stocks-quote", "the quote tab on day 12 with shares held") {
    stock_tab(run, "行情");
}

HALFWAY_SHOT("phone-stocks-company", "the company tab on day 12") {
    stock_tab(run, "公司");
}

HALFWAY_SHOT("phone-stocks-orders", "the orders tab with three open orders") {
    stock_tab(run, "委托");
}

HALFWAY_SHOT("phone-stocks-news", "the news and review tab after four clues") {
    stock_tab(run, "消息·复盘");
}

HALFWAY_SHOT("phone-life-arrears", "the life page with installments overdue") {
    day_twelve(run, false);
    open_phone(run, "生活情况");
}

HALFWAY_SHOT("shop-daily", "the corner shop's daily shelf") {
    day_twelve(run, true);
    at_shop(run, false);
}

HALFWAY_SHOT("shop-gear", "the corner shop's gear shelf") {
    day_twelve(run, true);
    at_shop(run, true);
}

HALFWAY_SHOT("phone-pack", "the backpack page with a ration and a fuel can") {
    day_twelve(run, true);
    open_phone(run, "随身背包");
}

namespace {

// Every sum near a hundred million yuan and every list full, for checking the layout.
CityEconomy& brimming(ShotRun& run) {
    CityEconomy& e = day_twelve(run, true);
    e.cash = 9999999999;
    e.debt = 9999999999;
    e.debt_plan.arrears = 9999999999;
    e.progress.repaid = 9999999999;
    for (int i = 0; i < CityEconomy::COMPANY_COUNT; ++i) {
        e.prices[i] = 99999999;  // the dearest a share can be
        e.day_open[i] = 11111111;
        e.holdings[i] = 100000;
        e.costs[i] = 999999999999999;
        e.legacy_basis[i] = true;
    }
    e.orders.clear();
    for (int k = 0; k < 8; ++k)
        e.orders.push_back({99990 + k, k % 6, 100000, 10000000, k % 2 ? "stop" : "buy", 99999});
    return e;
}

}  // namespace

HALFWAY_SHOT("phone-stocks-longest", "the quote tab with the largest sums") {
    brimming(run);
    open_phone(run, "虚拟股票", "行情");
}

HALFWAY_SHOT("phone-orders-longest", "the orders tab with eight orders and the largest sums") {
    brimming(run);
    open_phone(run, "虚拟股票", "委托");
}

HALFWAY_SHOT("phone-life-longest", "the life page with the largest sums") {
    brimming(run);
    open_phone(run, "生活情况");
}

HALFWAY_SHOT("shop-gear-dialog", "the check before buying a piece of gear") {
    CityEconomy& e = day_twelve(run, true);
    e.deliveries = 3;  // the bag, the last card, is for sale
    at_shop(run, true);
    run.press("购买并装备");
}

HALFWAY_SHOT("phone-life-repay", "the repayment check for the whole debt") {
    day_twelve(run, false);
    open_phone(run, "生活情况");
    run.press("还清欠款");
}
