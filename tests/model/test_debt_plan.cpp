/*
 * Checks the repayment plan that charges a debt in installments, 100000 fen every two days, the
 * first on day 3 at 09:00. The tests set cash, debt and the clock directly on a CityEconomy and
 * then call settle, sync or a repayment, which move money, arrears, prepaid credit and the next
 * due time together. expect_invariants states what must hold between those fields after each such
 * step. settle_one_by_one is a slow, plain version of the same rules, against which the plan's own
 * catch-up is compared, down to ledger rows and notices.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/rng.h"
#include "core/strf.h"
#include "model/economy.h"

namespace {

// Moves the clock straight to a moment and lets the plan catch up, as a time step would.
void at(CityEconomy& e, int64_t day, double minute) {
    // Nothing else that a passing day would cause takes place, so changes seen afterwards come
    // from the plan. settle has to run after both clock fields are set, because it reads the total
    // minutes.
    e.day = day;
    e.minute = minute;
    e.debt_plan.settle(e);
}

// Days count from 1, so day 3 at 09:00 is 2 * 1440 + 540 = 3420, the first due time of a new game.
int64_t minutes_of(int64_t day, int64_t hour, int64_t minute) {
    return (day - 1) * 1440 + hour * 60 + minute;
}

// No debt means no schedule, credit or arrears, and a debt always has a due time. Arrears are part
// of the debt, so they cannot exceed it. prepaid has no such upper limit: it counts against the
// debt as it was before the early payment and may be larger than what is left.
void expect_invariants(const CityEconomy& e) {
    const CityDebtPlan& p = e.debt_plan;
    if (e.debt == 0) {
        EXPECT_EQ(p.next_due, 0);
        EXPECT_EQ(p.prepaid, 0);
        EXPECT_EQ(p.arrears, 0);
    } else {
        EXPECT_GT(p.next_due, 0);
    }
    EXPECT_GE(p.arrears, 0);
    EXPECT_LE(p.arrears, e.debt);
    EXPECT_GE(p.prepaid, 0);
    EXPECT_GE(e.cash, 0);
    EXPECT_GE(e.debt, 0);
}

// The rules as written, one installment per due time: what the plan's catch-up must equal.
void settle_one_by_one(CityEconomy& e) {
    CityDebtPlan& p = e.debt_plan;
    // sync comes first so that the loop finds a schedule that fits the debt: a new debt gets a due
    // time, and one that is gone has none.
    p.sync(e);
    // The small tolerance lets a clock that falls a hair short of the full minute through rounding
    // still count as having reached it.
    while (p.next_due > 0 && e.total_minutes() + 0.000001 >= static_cast<double>(p.next_due)) {
        // Adding prepaid and taking off arrears gives the part of the old debt that has not been
        // charged yet. With debt 50000, credit 50000 and no arrears, a full 100000 is scheduled:
        // half comes from the credit and half becomes arrears to collect.
        int64_t scheduled = std::min(CityDebtPlan::INSTALLMENT, e.debt + p.prepaid - p.arrears);
        int64_t credit = std::min(p.prepaid, scheduled);
        p.prepaid -= credit;
        p.arrears += scheduled - credit;
        // The due time moves before collect, because collect leaves next_due at 0 once the debt is
        // gone. Adding the period afterwards would give a paid-off debt a schedule again.
        p.next_due += CityDebtPlan::PERIOD;
        int64_t paid = p.collect(e);
        if (e.debt <= 0)
            p.notice = "欠款已全部还清！可以开始攒备用金。";
        else if (p.arrears > 0)
            p.notice = "到期已扣" + CityEconomy::money(paid) + "，逾期" +
                       CityEconomy::money(p.arrears) + "；后续收入自动补还，留100元饭钱。";
        else
            p.notice =
                strf("本期还款已完成%s，下期在第%lld天。", credit > 0 ? "（已抵扣提前还款）" : "",
                     static_cast<long long>(p.next_due / 1440 + 1));
    }
    // Collects once more even when no due time has passed, so standing arrears are paid as soon as
    // there is cash.
    p.collect(e);
}

}  // namespace

// Runs the plan and the plain loop from the same start and compares every result. The cases aim at
// the points where the course changes part way: 1250000 of debt is gone at the 13th of 40 due
// times, and with 5000 in cash the arrears reach the whole 3000000 after 30 of 40.
TEST(DebtPlan, AFarBehindScheduleCatchesUpExactlyAsOneByOne) {
    struct Case {
        const char* what;
        int64_t cash, debt, prepaid, arrears;
        int64_t behind;    // due times passed
        int64_t buys;      // buy orders of 100 shares at ¥10
        int64_t past_due;  // minutes since the last of them
    };
    const Case cases[] = {
        {"cash pays every one", 10000000, 5000000, 0, 0, 30, 0, 90},
        {"the debt is paid off on the way", 50000000, 1250000, 0, 0, 40, 1, 0},
        {"more paid than the ledger keeps", 200000000, 200000000, 0, 0, 150, 0, 5},
        {"the cash runs out, buy orders give way", 500000, 5000000, 0, 0, 20, 2, 30},
        {"buy orders give way and the cash pays on", 600000, 5000000, 0, 0, 6, 3, 1},
        {"an empty purse gathers arrears up to the debt", 5000, 3000000, 0, 0, 40, 1, 600},
        {"the credit covers, then the cash", 3000000, 2000000, 1200000, 0, 25, 0, 10},
        {"a part of an installment left in credit", 800000, 2000000, 150000, 0, 9, 1, 10},
        {"old arrears first, then each one paid", 1000000, 3000000, 0, 250000, 10, 0, 7},
        {"credit and arrears on an empty purse", 0, 2000000, 500000, 300000, 15, 1, 3},
        {"credit and arrears with a little cash", 400000, 2000000, 500000, 300000, 15, 0, 3},
        {"a due time reached to the minute", 5000000, 5000000, 0, 0, 12, 0, 0},
        {"nothing due yet", 5000000, 5000000, 0, 0, 0, 1, -10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CityEconomy e(1);
        e.day = 400;
        e.minute = 600.0;
        e.cash = c.cash;
        e.debt = c.debt;
        // An older ledger row, the buy orders and a covered sell order are in place beforehand, so
        // the comparison also shows what the catch-up does to existing rows and orders.
        e.add_entry("送餐收入", 6500);
        for (int64_t i = 0; i < c.buys; ++i)
            e.orders.push_back(StockOrder{i + 1, i % 6, 100, 1000, "buy", e.day + 2});
        e.orders.push_back(StockOrder{9, 2, 5, 5000, "sell", e.day + 1});
        e.holdings[2] = 10;
        CityDebtPlan& p = e.debt_plan;
        p.prepaid = c.prepaid;
        p.arrears = c.arrears;
        // The last of `behind` due times passed `past_due` minutes ago.
        const auto now = static_cast<int64_t>(e.total_minutes());
        // Places the oldest unpaid due time. With 30 behind and 90 minutes past, it lies 29
        // periods and 90 minutes back, so exactly 30 have passed. For 0 behind, the negative
        // past_due puts it 10 minutes ahead.
        p.next_due = now - c.past_due - std::max<int64_t>(0, c.behind - 1) * CityDebtPlan::PERIOD;

        // The copy must be taken before either side runs. It owns its own plan, orders and ledger,
        // while p keeps pointing at the plan inside e.
        CityEconomy one = e;
        settle_one_by_one(one);
        e.debt_plan.settle(e);
        EXPECT_EQ(e.cash, one.cash);
        EXPECT_EQ(e.debt, one.debt);
        EXPECT_EQ(p.next_due, one.debt_plan.next_due);
        EXPECT_EQ(p.prepaid, one.debt_plan.prepaid);
        EXPECT_EQ(p.arrears, one.debt_plan.arrears);
        EXPECT_EQ(p.notice, one.debt_plan.notice);
        EXPECT_EQ(e.ledger, one.ledger);
        EXPECT_EQ(e.orders, one.orders);
        EXPECT_EQ(e.progress.repaid, one.progress.repaid);
        EXPECT_EQ(e.progress.reserve_reached, one.progress.reserve_reached);
        expect_invariants(e);
    }
}

// The worst schedule a save may hold: not one installment charged since the first minute of
// the game, on the last day of the calendar, with the cash to pay them all.
TEST(DebtPlan, TheWorstScheduleIsCaughtUpWholeAtOnce) {
    CityEconomy e(1);
    e.day = jsonr::MAX_DAY;
    e.minute = 1000.0;
    e.cash = jsonr::MAX_MONEY;
    e.debt = jsonr::MAX_MONEY;
    e.debt_plan.next_due = 1;
    const int64_t now = (jsonr::MAX_DAY - 1) * 1440 + 1000;
    // Counts the due times at minutes 1, 1 + PERIOD and so on up to now: the whole periods that
    // fit after the first one, plus the first itself.
    const int64_t due = (now - 1) / CityDebtPlan::PERIOD + 1;
    e.debt_plan.settle(e);
    EXPECT_EQ(e.debt_plan.next_due, 1 + due * CityDebtPlan::PERIOD);
    EXPECT_EQ(e.cash, jsonr::MAX_MONEY - due * CityDebtPlan::INSTALLMENT);
    // Cash and debt start equal and fall by the same payments, so they must still match. This also
    // means that no installment was cut short by the food reserve.
    EXPECT_EQ(e.debt, e.cash);
    EXPECT_EQ(e.progress.repaid, due * CityDebtPlan::INSTALLMENT);
    ASSERT_EQ(e.ledger.size(), CityEconomy::MAX_LEDGER);
    for (const LedgerEntry& entry : e.ledger) {
        EXPECT_EQ(entry.label, "到期欠款自动偿还");
        EXPECT_EQ(entry.amount, -CityDebtPlan::INSTALLMENT);
    }
    EXPECT_EQ(e.debt_plan.notice, strf("本期还款已完成，下期在第%lld天。",
                                       static_cast<long long>(e.debt_plan.next_due / 1440 + 1)));
}

// A debt of 250000 is charged as 100000, 100000 and then the remaining 50000. The steps stand one
// minute before a due time, exactly on it, and between two, where nothing may happen. Once the
// debt is gone next_due is 0, and day 11 charges nothing.
TEST(DebtPlan, InstallmentsFallDueEveryTwoDaysAndTheLastTakesWhatIsLeft) {
    CityEconomy e(1);
    e.cash = 500000;
    e.debt = 250000;
    struct Step {
        int64_t day;
        double minute;
        int64_t debt;
        int64_t next_due;
        const char* notice;  // nullptr: nothing new
    };
    const Step steps[] = {
        {3, 539.0, 250000, minutes_of(3, 9, 0), nullptr},
        {3, 540.0, 150000, minutes_of(5, 9, 0), "本期还款已完成，下期在第5天。"},
        {4, 900.0, 150000, minutes_of(5, 9, 0), nullptr},
        {5, 540.0, 50000, minutes_of(7, 9, 0), "本期还款已完成，下期在第7天。"},
        {7, 540.0, 0, 0, "欠款已全部还清！可以开始攒备用金。"},
        {11, 540.0, 0, 0, nullptr},
    };
    int64_t cash = e.cash;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "day " << s.day << " minute " << s.minute);
        // Clearing the notice first makes sure that a text found afterwards was written by this
        // step and not left over from an earlier one.
        e.debt_plan.notice.clear();
        at(e, s.day, s.minute);
        EXPECT_EQ(e.debt, s.debt);
        EXPECT_EQ(e.debt_plan.next_due, s.next_due);
        EXPECT_EQ(e.debt_plan.notice, s.notice ? s.notice : "");
        if (s.notice) {
            ASSERT_FALSE(e.ledger.empty());
            // The newest entry stands at the front of the ledger. Its amount has to equal the
            // change in cash since the previous step, so it is negative.
            EXPECT_EQ(e.ledger.front().label, "到期欠款自动偿还");
            EXPECT_EQ(e.ledger.front().amount, e.cash - cash);
        }
        cash = e.cash;
    }
    EXPECT_EQ(e.cash, 250000);
    EXPECT_EQ(e.progress.repaid, 250000);
}

TEST(DebtPlan, ADueTimeLongPassedChargesOneInstallmentPerPeriod) {
    CityEconomy e(1);
    e.cash = 1000000;
    // Midnight at the start of day 6 is minute 7200. The due times 3420 and 6300 lie before it, so
    // two installments are charged and 9180, day 7 at 09:00, comes next.
    at(e, 6, 0.0);  // due times of day 3 and day 5 have both passed
    EXPECT_EQ(e.debt, 100000);
    EXPECT_EQ(e.cash, 800000);
    EXPECT_EQ(e.debt_plan.next_due, minutes_of(7, 9, 0));
}

// Nothing can be paid, so the debt stays and the arrears grow only until they cover it all,
// however many due times have passed.
TEST(DebtPlan, AScheduleFarBehindOnAnEmptyPurseStopsAtTheWholeDebt) {
    CityEconomy e(1);
    e.cash = 0;
    e.debt = 250000;
    at(e, 4000, 600.0);
    EXPECT_EQ(e.debt_plan.arrears, 250000);
    EXPECT_EQ(e.debt, 250000);
    const int64_t now = minutes_of(4000, 10, 0);
    EXPECT_GT(e.debt_plan.next_due, now);
    EXPECT_LE(e.debt_plan.next_due, now + CityDebtPlan::PERIOD);
    // Skipping thousands of days must keep the rhythm: the new due time still lies a whole number
    // of periods after 3420, at 09:00.
    EXPECT_EQ((e.debt_plan.next_due - 3420) % CityDebtPlan::PERIOD, 0);
    EXPECT_EQ(e.debt_plan.notice, "到期已扣¥0.00，逾期¥2500.00；后续收入自动补还，留100元饭钱。");
}

// Collection takes only what lies above 10000 fen and at most the arrears. With 10001 a single fen
// is paid, 110000 is the smallest cash that covers the full installment, and 250000 still pays
// just 100000.
TEST(DebtPlan, CollectionAlwaysLeavesTheFoodReserve) {
    struct Case {
        int64_t cash;
        int64_t paid;
    };
    const Case cases[] = {
        {0, 0}, {10000, 0}, {10001, 1}, {60000, 50000}, {110000, 100000}, {250000, 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cash);
        CityEconomy e(1);
        e.cash = c.cash;
        at(e, 3, 540.0);
        EXPECT_EQ(e.cash, c.cash - c.paid);
        EXPECT_EQ(e.debt, 300000 - c.paid);
        EXPECT_EQ(e.debt_plan.arrears, 100000 - c.paid);
        expect_invariants(e);
    }
}

// Of 60000 in cash, 50000 go to the installment and 10000 stay, which leaves 50000 overdue.
TEST(DebtPlan, ArrearsAreNamedAndPaidFromTheNextIncome) {
    CityEconomy e(1);
    e.cash = 60000;
    at(e, 3, 540.0);
    EXPECT_EQ(e.debt_plan.arrears, 50000);
    EXPECT_EQ(e.debt_plan.notice, "到期已扣¥500.00，逾期¥500.00；后续收入自动补还，留100元饭钱。");
    EXPECT_EQ(e.debt_plan.brief(e), "逾期 ¥500 · 收入自动补还");

    // The purse already stands at the reserve, so the whole 9000 goes to the arrears: 50000 - 9000
    // = 41000. earn collects by itself, without a call to settle.
    e.earn(9000, "洗碗");
    EXPECT_EQ(e.cash, 10000);
    EXPECT_EQ(e.debt_plan.arrears, 41000);
    EXPECT_EQ(e.debt, 300000 - 59000);
    EXPECT_EQ(e.debt_plan.notice, "自动还款 ¥90.00 · 逾期剩余 ¥410.00");
    // While overdue, the next due time adds a full installment on top.
    e.cash = 10000;
    at(e, 5, 540.0);
    EXPECT_EQ(e.debt_plan.arrears, 141000);
    expect_invariants(e);
}

// Money reserved by buy orders does not count as free, but the orders are cancelled when an
// installment needs it. They go together: one fen short removes both, although one alone would
// free 10010. The sell order stays, since it ties up shares and not cash.
TEST(DebtPlan, BuyOrdersGiveWayOnlyWhenFreeCashFallsShort) {
    struct Case {
        int64_t cash;
        size_t orders_left;
        int64_t cash_after;
    };
    // Each buy order reserves 10 × ¥10.00 + ¥0.10 fee = 10010 fen.
    const Case cases[] = {
        {130020, 3, 30020},  // 130020 − 20020 reserved − 10000 food money covers ¥1000
        {130019, 1, 30019},  // one fen short: both buys go, the sell order stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cash);
        CityEconomy e(1);
        e.cash = c.cash;
        e.holdings[0] = 10;
        e.orders = {
            {1, 0, 10, 1000, "buy", 9}, {2, 0, 10, 2000, "sell", 9}, {3, 1, 10, 1000, "buy", 9}};
        e.next_order_id = 4;
        at(e, 3, 540.0);
        ASSERT_EQ(e.orders.size(), c.orders_left);
        EXPECT_EQ(e.cash, c.cash_after);
        size_t cancelled = 0;
        for (const LedgerEntry& entry : e.ledger)
            if (entry.label == "还款优先 · 撤销买入委托") {
                EXPECT_EQ(entry.amount, 0);
                ++cancelled;
            }
        // Each cancelled order leaves its own ledger row. The amount is 0 because a reservation
        // never left the cash.
        EXPECT_EQ(cancelled, 3 - c.orders_left);
        if (c.orders_left == 1) {
            EXPECT_EQ(e.orders.front().kind, "sell");
        }
    }
}

// 250000 paid early leaves 50000 of debt and a credit of 250000. The next due times use up the
// credit, and the debt stays put meanwhile, because it was already lowered by the early payment.
// On day 7 the last 50000 of credit and 50000 in cash finish the 300000 in three installments, as
// without prepayment.
TEST(DebtPlan, PrepaymentCoversLaterInstallmentsAgainstTheOldDebt) {
    CityEconomy e(1);
    e.cash = 400000;
    e.progress.repay(e, 250000);
    EXPECT_EQ(e.debt, 50000);
    EXPECT_EQ(e.debt_plan.prepaid, 250000);
    EXPECT_EQ(e.debt_plan.upcoming(e), 0);

    at(e, 3, 540.0);
    EXPECT_EQ(e.debt, 50000);
    EXPECT_EQ(e.cash, 150000);
    EXPECT_EQ(e.debt_plan.prepaid, 150000);
    EXPECT_EQ(e.debt_plan.notice, "本期还款已完成（已抵扣提前还款），下期在第5天。");
    at(e, 5, 540.0);
    EXPECT_EQ(e.debt_plan.prepaid, 50000);
    EXPECT_EQ(e.debt_plan.upcoming(e), 50000);
    at(e, 7, 540.0);  // ¥500 from the credit, ¥500 from cash
    EXPECT_EQ(e.debt, 0);
    EXPECT_EQ(e.cash, 100000);
    EXPECT_EQ(e.debt_plan.notice, "欠款已全部还清！可以开始攒备用金。");
    expect_invariants(e);
}

// 80000 first clears the 30000 of arrears, and the other 50000 becomes credit. With no debt left,
// a further payment must not leave any credit behind.
TEST(DebtPlan, ManualRepaymentClearsArrearsFirstThenBecomesCredit) {
    CityEconomy e(1);
    e.debt_plan.arrears = 30000;
    e.debt_plan.record_manual(e, 80000);
    EXPECT_EQ(e.debt_plan.arrears, 0);
    EXPECT_EQ(e.debt_plan.prepaid, 50000);
    e.debt = 0;
    e.debt_plan.record_manual(e, 1000);
    expect_invariants(e);
}

// Half a minute is rounded up, so 100.5 becomes 101, and the first installment falls two full days
// later: day 12 at 01:41. Calling sync again must not push it back, or frequent calls would put
// off payment forever.
TEST(DebtPlan, ADebtThatArisesAgainStartsANewScheduleRoundedUp) {
    CityEconomy e(1);
    e.debt = 0;
    e.debt_plan.sync(e);
    expect_invariants(e);
    e.day = 10;
    e.minute = 100.5;
    e.debt = 5000;  // a road-rescue fee
    e.debt_plan.sync(e);
    EXPECT_EQ(e.debt_plan.next_due, 9 * 1440 + 101 + CityDebtPlan::PERIOD);
    EXPECT_EQ(e.debt_plan.due_text(), "第12天 01:41");
    e.debt_plan.sync(e);  // an existing schedule is kept
    EXPECT_EQ(e.debt_plan.next_due, 9 * 1440 + 101 + CityDebtPlan::PERIOD);
}

// Mixes passing time, income, repayment, new debt and spending in random order and checks the
// rules after each step. The fixed seed makes a failing step repeatable.
TEST(DebtPlan, InvariantsHoldThroughAMixOfTimeIncomeRepaymentAndNewDebt) {
    CityEconomy e(3);
    Rng rng(99);
    double now = e.total_minutes();
    for (int i = 0; i < 3000; ++i) {
        switch (rng.randi_range(0, 4)) {
            case 0:
                now += rng.randf_range(1.0, 1500.0);
                // Rebuilds day and minute from the running total. Days start at 1, and the minute
                // keeps its fraction.
                e.day = static_cast<int64_t>(now / 1440) + 1;
                e.minute = now - static_cast<double>(e.day - 1) * 1440;
                e.debt_plan.settle(e);
                break;
            case 1:
                e.earn(rng.randi_range(0, 30000), "跑腿");
                break;
            case 2:
                // The amount may exceed both the cash and the debt, so this also tests that a
                // repayment drives neither below 0.
                e.progress.repay(e, rng.randi_range(0, 200000));
                break;
            case 3:
                e.debt += rng.randi_range(0, 60000);
                e.debt_plan.sync(e);
                break;
            default:
                // Spending goes around the economy's own methods and is cut at 0, since cash must
                // not turn negative.
                e.cash = std::max<int64_t>(0, e.cash - rng.randi_range(0, 20000));
                break;
        }
        e.debt_plan.sync(e);
        ASSERT_NO_FATAL_FAILURE(expect_invariants(e)) << "step " << i;
        if (e.debt > 0) {
            // After catching up, an open debt must have its next due time ahead of the clock. The
            // margin is the same tolerance the due check allows.
            ASSERT_GT(static_cast<double>(e.debt_plan.next_due) + 0.000001, now) << "step " << i;
        }
    }
}

// Arrears are shown before the countdown, and amounts drop the fen, so 1234 reads ¥12. The time
// left is rounded up to the minute: half a minute shows as 01, and 1565 minutes are 1 day, 2 hours
// and 5 minutes. A debt of 5050 is below a full installment, so only ¥50 is announced.
TEST(DebtPlan, BriefAndDueText) {
    struct Case {
        int64_t debt;
        int64_t arrears;
        int64_t next_due;
        double now;
        const char* brief;
    };
    const Case cases[] = {
        {0, 0, 0, 480.0, "欠款已清 · 开始攒备用金"},
        {300000, 1234, 3420, 480.0, "逾期 ¥12 · 收入自动补还"},
        {300000, 0, 3420, 3420.0 - 1565.0, "还款 ¥1000 · 余1天02时05分"},
        {300000, 0, 3420, 3419.5, "还款 ¥1000 · 余0天00时01分"},
        {5050, 0, 3420, 3420.0, "还款 ¥50 · 余0天00时00分"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.brief);
        CityEconomy e(1);
        e.debt = c.debt;
        e.day = static_cast<int64_t>(c.now / 1440) + 1;
        e.minute = c.now - static_cast<double>(e.day - 1) * 1440;
        e.debt_plan.arrears = c.arrears;
        e.debt_plan.next_due = c.next_due;
        EXPECT_EQ(e.debt_plan.brief(e), c.brief);
    }
    CityDebtPlan plan;
    // A new plan already carries the first due time, without any sync call.
    EXPECT_EQ(plan.due_text(), "第3天 09:00");
}

// The last two arguments are the debt and the current total minutes, against which the record is
// judged. A due time of 60 at minute 5000 is valid, since a later settle can catch up; with no
// debt all three fields must be 0.
TEST(DebtPlan, RestoreTakesWholeRealsAndAcceptsADueTimeAlreadyPassed) {
    CityDebtPlan plan;
    ASSERT_TRUE(
        plan.restore(json::parse(R"({"next_due":3420.0,"prepaid":5.0,"arrears":7})"), 300000, 480));
    EXPECT_EQ(plan.dump(), json::parse(R"({"next_due":3420,"prepaid":5,"arrears":7})"));
    EXPECT_TRUE(plan.restore(json::parse(R"({"next_due":60,"prepaid":0,"arrears":0})"), 1, 5000));
    EXPECT_TRUE(plan.restore(json::parse(R"({"next_due":0,"prepaid":0,"arrears":0})"), 0, 5000));
}

// Apart from the shape and range of each field, the record must fit the debt passed in: arrears of
// 300001 exceed it by one fen. The due time 3421 is one minute past the 3420 that the test above
// restores at the same time of day.
TEST(DebtPlan, RestoreRefusesBadRecordsAndChangesNothing) {
    struct Case {
        const char* why;
        json record;
        int64_t debt;
    };
    const Case cases[] = {
        {"not a map", json::array({3420, 0, 0}), 300000},
        {"missing field", json{{"next_due", 3420}, {"prepaid", 0}}, 300000},
        {"text", json{{"next_due", "3420"}, {"prepaid", 0}, {"arrears", 0}}, 300000},
        {"not finite", json{{"next_due", 3420}, {"prepaid", NAN}, {"arrears", 0}}, 300000},
        {"fractional", json{{"next_due", 3420.5}, {"prepaid", 0}, {"arrears", 0}}, 300000},
        {"negative", json{{"next_due", 3420}, {"prepaid", -1}, {"arrears", 0}}, 300000},
        {"too large", json{{"next_due", 3420}, {"prepaid", 100000000001}, {"arrears", 0}}, 300000},
        {"arrears above debt", json{{"next_due", 3420}, {"prepaid", 0}, {"arrears", 300001}},
         300000},
        {"no schedule", json{{"next_due", 0}, {"prepaid", 0}, {"arrears", 0}}, 300000},
        {"too far ahead", json{{"next_due", 3421}, {"prepaid", 0}, {"arrears", 0}}, 300000},
        {"left over without debt", json{{"next_due", 0}, {"prepaid", 5}, {"arrears", 0}}, 0},
        {"schedule without debt", json{{"next_due", 3420}, {"prepaid", 0}, {"arrears", 0}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CityDebtPlan plan;
        // None of these values occurs in the bad records, so a field that slipped through before
        // the refusal would stand out.
        plan.next_due = 5000;
        plan.prepaid = 7;
        plan.arrears = 3;
        json before = plan.dump();
        EXPECT_FALSE(plan.restore(c.record, c.debt, 480.0));
        EXPECT_EQ(plan.dump(), before);
    }
}
