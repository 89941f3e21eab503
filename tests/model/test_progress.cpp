/*
 * Checks the player's long-term progress: the goal line, manual repayment, the upgrades and the
 * saved record. Apart from the record test, the tests write cash, debt and flags straight into a
 * CityEconomy and pass that same economy to its own progress member, which reads and changes the
 * money, debt and ledger held there. The repayment and upgrade tables call debt_plan.sync after
 * setting the debt, so that plan and debt agree before anything is paid. Sums are in fen
 * throughout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "model/economy.h"
#include "model/messages.h"

namespace {

// A buy order of 10 shares at ¥10.00 reserves 10010 fen of cash.
void reserve_10010(CityEconomy& e) {
    // Goes straight into the list, past the checks of place_order. The shares come to 10 × 1000 =
    // 10000 fen; the other 10 are reserved on top.
    e.orders.push_back({1, 0, 10, 1000, "buy", 9});
}

}  // namespace

TEST(Progress, ANewGameNeedsItsFirstJobUntilAnythingIsDone) {
    // Each entry is one sign of activity on its own, tried on a new economy. The last goes through
    // repay itself, which a new game's cash and debt allow.
    const std::function<void(CityEconomy&)> firsts[] = {
        [](CityEconomy& e) { e.wages = 1; },
        [](CityEconomy& e) { e.deliveries = 1; },
        [](CityEconomy& e) { e.dishes = 1; },
        [](CityEconomy& e) { e.rides = 1; },
        [](CityEconomy& e) { e.progress.first_investment = true; },
        [](CityEconomy& e) { e.progress.repay(e, 100); },
    };
    CityEconomy fresh(1);
    EXPECT_TRUE(fresh.progress.needs_first_job(fresh));
    for (size_t i = 0; i < std::size(firsts); ++i) {
        CityEconomy e(1);
        firsts[i](e);
        EXPECT_FALSE(e.progress.needs_first_job(e)) << i;
    }
}

TEST(Progress, GoalLineMovesThroughItsStages) {
    struct Case {
        int64_t cash;
        int64_t debt;
        bool reserve_reached;
        bool home_improved;
        bool reserved_order;
        const char* goal;
    };
    // The stages come in order: debt, reserve, home, net worth. The first row has both flags set
    // and the debt still wins. Reserved cash doesn't count: 150000 - 10010 = 139990, shown as
    // ¥1399.90. Cash beyond the reserve is capped, 350000 showing as ¥2000.00, while net worth may
    // pass its target. The fifth row has only ¥100 left, yet the reached flag moves the goal on.
    const Case cases[] = {
        {900000, 300000, true, true, false, "还清欠款 · 还差 ¥3000.00"},
        {150000, 0, false, false, false, "攒下备用金 · ¥1500.00 / ¥2000"},
        {150000, 0, false, false, true, "攒下备用金 · ¥1399.90 / ¥2000"},
        {350000, 0, false, false, false, "攒下备用金 · ¥2000.00 / ¥2000"},
        {10000, 0, true, false, false, "改善小院 · 花 ¥800 换个好住处"},
        {1234500, 0, true, true, false, "稳稳向前 · 净资产 ¥12345.00 / ¥10000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.goal);
        CityEconomy e(1);
        e.cash = c.cash;
        e.debt = c.debt;
        e.progress.reserve_reached = c.reserve_reached;
        e.progress.home_improved = c.home_improved;
        if (c.reserved_order) reserve_10010(e);
        EXPECT_EQ(e.progress.goal(e), c.goal);
    }
}

TEST(Progress, TheReserveStaysReachedAfterSpendingAndANewDebtSendsTheGoalBack) {
    CityEconomy e(1);
    e.debt = 0;
    // One fen short of the reserve, so observe leaves the flag unset.
    e.cash = 199999;
    e.progress.observe(e);
    EXPECT_FALSE(e.progress.reserve_reached);
    e.cash = 200000;
    // observe isn't called again after the cash rises: upgrade has to notice the reserve itself.
    // The 80000 fen spent leave 120000, under the reserve, and the flag stays set.
    EXPECT_EQ(text(e.progress.upgrade(e, "home")),
              "小院整修好了！短休恢复40体力，门前也亮起了灯。");
    EXPECT_TRUE(e.progress.reserve_reached);
    EXPECT_EQ(e.cash, 120000);
    EXPECT_EQ(e.progress.goal(e), "稳稳向前 · 净资产 ¥1200.00 / ¥10000");
    e.debt = 5000;
    EXPECT_EQ(e.progress.goal(e), "还清欠款 · 还差 ¥50.00");
    e.debt = 0;
    EXPECT_EQ(e.progress.goal(e), "稳稳向前 · 净资产 ¥1200.00 / ¥10000");
}

TEST(Progress, ManualRepayment) {
    struct Case {
        int64_t cash;
        int64_t debt;
        bool reserved_order;
        int64_t requested;
        const char* message;
        int64_t paid;
    };
    // 50000 fen must remain after a repayment. With 60000 in cash, 10000 may go and 20000 may not.
    // With 70000 and the order, 70000 - 10010 - 50000 = 9990, so 10000 is refused. A request
    // beyond the debt is cut to it, and a request of 0 is answered as if nothing were owed.
    const Case cases[] = {
        {900000, 300000, false, 0, "没有需要偿还的欠款。", 0},
        {900000, 0, false, 5000, "没有需要偿还的欠款。", 0},
        {60000, 300000, false, 20000, "还款后需留下500元生活费，挂单资金不能用于还款。", 0},
        {70000, 300000, true, 10000, "还款后需留下500元生活费，挂单资金不能用于还款。", 0},
        {60000, 300000, false, 10000, "已还款 ¥100.00 · 剩余 ¥2900.00", 10000},
        {400000, 300000, false, 999999, "欠款还清了！下一步攒下2000元备用金。", 300000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        CityEconomy e(1);
        e.cash = c.cash;
        e.debt = c.debt;
        e.debt_plan.sync(e);
        if (c.reserved_order) reserve_10010(e);
        // Counted before the call, so the check asks for one new entry on success and none on
        // refusal, whatever the ledger already held.
        size_t entries = e.ledger.size();
        Outcome o = e.progress.repay(e, c.requested);
        EXPECT_EQ(text(o), c.message);
        EXPECT_EQ(o.done(), c.paid > 0);
        EXPECT_EQ(e.cash, c.cash - c.paid);
        EXPECT_EQ(e.debt, c.debt - c.paid);
        EXPECT_EQ(e.progress.repaid, c.paid);
        EXPECT_EQ(e.ledger.size(), entries + (c.paid > 0 ? 1 : 0));
        if (c.paid > 0) {
            EXPECT_EQ(e.ledger.front().label, "偿还欠款");
            EXPECT_EQ(e.ledger.front().amount, -c.paid);
        }
    }
}

TEST(Progress, RepayingWhileOverdueClearsArrearsBeforeCredit) {
    CityEconomy e(1);
    e.cash = 200000;
    e.debt_plan.arrears = 30000;
    // The first 30000 clear the arrears and the other 50000 become prepaid. The debt falls by the
    // whole 80000, from a new game's 300000.
    e.progress.repay(e, 80000);
    EXPECT_EQ(e.debt_plan.arrears, 0);
    EXPECT_EQ(e.debt_plan.prepaid, 50000);
    EXPECT_EQ(e.debt, 220000);
}

TEST(Progress, UpgradesRefuseInOrderAndSucceedWithTheirEffects) {
    struct Case {
        const char* kind;
        int64_t cash;
        int64_t debt;
        int64_t deliveries;
        int64_t arrears;
        bool owned;
        const char* message;
        int64_t price;  // 0: refused
    };
    // The unknown "tv" with arrears gets the arrears message, so arrears are judged before the
    // kind. The home needs a cleared debt and 200000 in cash. The bag may be bought in debt, but
    // takes 3 deliveries and its price plus living money: 40000 + 50000 = 90000, so 89999 is
    // refused.
    const Case cases[] = {
        {"tv", 900000, 300000, 9, 100, false, "先补齐逾期欠款，再改善住处或购买装备。", 0},
        {"tv", 900000, 0, 9, 0, false, "暂时没有这项改善。", 0},
        {"home", 900000, 0, 9, 0, true, "已经拥有，无需重复购买。", 0},
        {"bag", 900000, 0, 9, 0, true, "已经拥有，无需重复购买。", 0},
        {"home", 900000, 300000, 9, 0, false, "先还清欠款，再攒到2000元备用金。", 0},
        {"home", 199999, 0, 9, 0, false, "先还清欠款，再攒到2000元备用金。", 0},
        {"bag", 900000, 0, 2, 0, false, "先完成3单外卖，熟悉路线后再添置保温箱。", 0},
        {"bag", 89999, 300000, 3, 0, false, "资金不足，购买后还需保留500元生活费。", 0},
        {"bag", 90000, 300000, 3, 0, false, "保温箱已装好！新接外卖的准时期限延长15秒。", 40000},
        {"home", 200000, 0, 0, 0, false, "小院整修好了！短休恢复40体力，门前也亮起了灯。", 80000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.message);
        CityEconomy e(1);
        e.cash = c.cash;
        e.debt = c.debt;
        e.deliveries = c.deliveries;
        e.debt_plan.sync(e);
        // Written after sync, so that the row's own figure is what upgrade meets.
        e.debt_plan.arrears = c.arrears;
        e.progress.home_improved = c.owned;
        e.progress.insulated_bag = c.owned;
        json before = e.progress.dump();
        Outcome o = e.progress.upgrade(e, c.kind);
        EXPECT_EQ(text(o), c.message);
        EXPECT_EQ(o.done(), c.price > 0);
        EXPECT_EQ(e.cash, c.cash - c.price);
        EXPECT_EQ(e.expenses, c.price);
        if (c.price == 0) {
            // A reserve may be noticed on the way, but nothing is bought.
            EXPECT_EQ(e.progress.home_improved, before["home_improved"].get<bool>());
            EXPECT_EQ(e.progress.insulated_bag, before["insulated_bag"].get<bool>());
            continue;
        }
        bool home = std::string(c.kind) == "home";
        EXPECT_EQ(e.progress.home_improved, home);
        EXPECT_EQ(e.progress.insulated_bag, !home);
        EXPECT_EQ(e.ledger.front().label, home ? "整修小院" : "购买保温箱");
        EXPECT_EQ(e.ledger.front().amount, -c.price);
    }
}

TEST(Progress, RestoreFillsDefaultsTruncatesAndRefusesWrongTypes) {
    CityProgress p;
    // Fields left out take their defaults, and a real is cut to a whole number: 5000.0 reads as
    // 5000 and, further down, 12.9 as 12.
    ASSERT_TRUE(p.restore(json::parse(R"({"repaid":5000.0})")));
    json expected = CityProgress{}.dump();
    expected["repaid"] = 5000;
    EXPECT_EQ(p.dump(), expected);
    ASSERT_TRUE(p.restore(json::parse(R"({"repaid":12.9,"home_improved":true})")));
    EXPECT_EQ(p.repaid, 12);
    EXPECT_TRUE(p.home_improved);

    CityProgress full;
    full.repaid = 777;
    full.market_read = full.first_investment = full.reserve_reached = full.insulated_bag = true;
    CityProgress copy;
    ASSERT_TRUE(copy.restore(full.dump()));
    EXPECT_EQ(copy.dump(), full.dump());
    // copy still holds the full record, so an empty object has to bring the defaults back, not
    // leave the old values.
    ASSERT_TRUE(copy.restore(json::object()));
    EXPECT_EQ(copy.dump(), CityProgress{}.dump());

    // -0.5 would become 0 if cut first, so the range has to be judged before the fraction is
    // dropped. Flags must be real booleans: 1, "true" and null are refused.
    const json bad[] = {
        json::array(),
        json{{"repaid", -1}},
        json{{"repaid", -0.5}},
        json{{"repaid", "5"}},
        json{{"repaid", NAN}},
        json{{"market_read", 1}},
        json{{"insulated_bag", "true"}},
        json{{"reserve_reached", nullptr}},
    };
    for (const json& record : bad) {
        SCOPED_TRACE(record.dump());
        // Starts from known values, so a refused restore that had already written some of them
        // would show.
        CityProgress kept = full;
        EXPECT_FALSE(kept.restore(record));
        EXPECT_EQ(kept.dump(), full.dump());
    }
}
