// Two game days of the random player: every flow through the real inputs, quits and
// restarts, the invariants after every choice and a save round trip at each day's end.
#include "soak.h"

#include <algorithm>

#include "game_harness.h"
#include "model/economy.h"

class SoakSeed : public testing::TestWithParam<uint64_t> {};

TEST_P(SoakSeed, TwoDaysOfARandomPlayerKeepEveryInvariant) {
    TempFolder t;
    soak::Options options;
    options.seed = GetParam();
    options.days = 2;
    options.data_dir = t.dir.string();
    soak::Report report = soak::run(options);
    EXPECT_TRUE(report.failures.empty()) << report.summary();
    EXPECT_GE(report.days, 2) << report.summary();
    EXPECT_GE(report.round_trips, 2) << report.summary();
    EXPECT_GT(report.checks, 0);
}

INSTANTIATE_TEST_SUITE_P(AWorkerAndAnIdler, SoakSeed, testing::Values(7u, 9u));

// Found by the soak (seed 15, the night from day 9 to day 10): a shortfall at a day roll starts
// a new repayment schedule whose due times fall exactly at midnight. That installment is
// charged before the night's costs, and its ledger entry read "24:00" ahead of the roll's
// "23:59": a clock that does not exist, and a book no longer newest first.
TEST(Soak, AnInstallmentDueAtMidnightIsBookedAtTheDaysLastMinute) {
    CityEconomy e(1);
    e.debt = 0;
    e.debt_plan.sync(e);
    e.cash = 1000;  // ¥10 against the night's ¥30
    e.minute = 1439;
    e.advance_minutes(2);
    ASSERT_EQ(e.debt, 2000);
    ASSERT_EQ(e.debt_plan.next_due, 3 * 1440);  // midnight at the end of day 3
    e.cash = 200000;
    e.advance_minutes(e.debt_plan.next_due - e.total_minutes() + 1);
    ASSERT_EQ(e.day, 4);
    auto due = std::find_if(e.ledger.begin(), e.ledger.end(),
                            [](const LedgerEntry& l) { return l.label == "到期欠款自动偿还"; });
    ASSERT_NE(due, e.ledger.end());
    EXPECT_EQ(due->day, 3);
    EXPECT_EQ(due->time, "23:59");
    for (size_t i = 1; i < e.ledger.size(); ++i) {
        const LedgerEntry& newer = e.ledger[i - 1];
        const LedgerEntry& older = e.ledger[i];
        EXPECT_TRUE(newer.day > older.day || (newer.day == older.day && newer.time >= older.time))
            << newer.label << " " << newer.time << " before " << older.label << " " << older.time;
    }
}
