/*
 * Drives a seeded CityEconomy through its clock and checks what the passing time does to cash,
 * debt, quotes, ledger and notices. Most tests write day and minute directly, advance time by one
 * call, then compare the state with values worked out by hand. Because the clock is written
 * directly, the quote bucket and the installment date have to be brought in line before time
 * moves. The restore tests at the end start from one dumped record, and each case edits its own
 * copy before loading it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "model/economy.h"

namespace {

// Puts the clock at `day`, `hh:mm`, with the installments moved out of the way.
void set_clock(CityEconomy& e, int64_t day, int hh, int mm) {
    e.day = day;
    e.minute = hh * 60 + mm;
    // The bucket is the quarter hour the clock stands in, so it has to follow minute: 08:50 is 530
    // minutes, and 530 / 15 gives bucket 35.
    e.quote_bucket = static_cast<int64_t>(e.minute / 15);
    // Computed last because total_minutes() depends on the day and minute set above. 100000
    // minutes is over 69 days, further than these tests advance, so no repayment disturbs their
    // cash figures.
    e.debt_plan.next_due = static_cast<int64_t>(e.total_minutes()) + 100000;
}

TEST(EconomyMoney, FormatsFenAsYuan) {
    struct Case {
        int64_t fen;
        const char* text;
    };
    // The sign stands after the currency symbol and has to survive a yuan part of zero: in integer
    // division -5 / 100 is 0, which carries no sign, yet the text must be ¥-0.05.
    const Case cases[] = {{150000, "¥1500.00"}, {-3000, "¥-30.00"}, {0, "¥0.00"},
                          {5, "¥0.05"},         {-5, "¥-0.05"},     {123456789, "¥1234567.89"}};
    for (const Case& c : cases) EXPECT_EQ(CityEconomy::money(c.fen), c.text) << c.fen;
}

TEST(EconomyClock, TickIgnoresBadDeltasAndRunsAtTimeRate) {
    CityEconomy e(1);
    // A NaN fails every ordered comparison and an infinite delta would leave no usable time, so
    // both are tried beside zero and negative values. The clock has to stay at its starting 480,
    // which is 08:00.
    for (double bad : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        e.tick(bad);
        EXPECT_EQ(e.minute, 480.0);
    }
    // One unit of tick is 4.5 clock minutes, so a sixtieth of it adds 0.075.
    e.tick(1.0 / 60.0);
    EXPECT_NEAR(e.minute, 480.075, 1e-9);
    e.advance_minutes(-5);
    e.advance_minutes(std::nan(""));
    EXPECT_NEAR(e.minute, 480.075, 1e-9);
}

TEST(EconomyClock, CalendarAndMarketHours) {
    struct Case {
        int64_t day;
        double minute;
        bool open;
        const char* clock;
    };
    // Opening time is inclusive and closing time exclusive: 540 is open, 900 is not. The clock
    // text cuts off fractions, so 539.99 reads 08:59 and agrees with the market still being
    // closed. Days 6 and 7 are the weekend, and day 8 trades again.
    const Case cases[] = {{1, 539.99, false, "08:59"}, {1, 540, true, "09:00"},
                          {5, 899.9, true, "14:59"},   {5, 900, false, "15:00"},
                          {6, 600, false, "10:00"},    {7, 600, false, "10:00"},
                          {8, 600, true, "10:00"},     {1, 0, false, "00:00"}};
    for (const Case& c : cases) {
        CityEconomy e(1);
        e.day = c.day;
        e.minute = c.minute;
        EXPECT_EQ(e.open(), c.open) << c.day << " " << c.minute;
        EXPECT_EQ(e.clock_text(), c.clock);
    }
    CityEconomy e(1);
    e.day = 3;
    e.minute = 90.5;
    // Day 1 begins at minute zero, so day 3 has two full days behind it: 2880 + 90.5 = 2970.5.
    EXPECT_DOUBLE_EQ(e.total_minutes(), 2 * 1440 + 90.5);
}

TEST(EconomyClock, TwoHoursFromTenToNineMakesEightQuotesStartingWithTheOpening) {
    CityEconomy e(7);
    set_clock(e, 1, 8, 50);
    // A heard rumour is announced at once and priced by the first opening quote only.
    e.research.record("写字楼", 0, 1, e.prices);
    e.research.verify_news(1, 1);
    e.advance_minutes(120);
    // The clock runs from 08:50 to 10:50 and crosses the quarter hours from 09:00 to 10:45, eight
    // in all. A single long advance must produce each of them, not just one quote for the final
    // time.
    EXPECT_EQ(e.quote_revision, 8);
    EXPECT_EQ(e.last_quote_day, 1);
    EXPECT_EQ(e.last_quote_minute, 645);  // 10:45
    EXPECT_EQ(e.research.leads[0].quote_day, 1);
    for (int i = 0; i < CityEconomy::COMPANY_COUNT; ++i) EXPECT_EQ(e.candles[i].size(), 9u);
    // No quote at 15:00, none on the weekend.
    set_clock(e, 1, 14, 40);
    int64_t before = e.quote_revision;
    // From 14:40 to 15:40 only 14:45 falls inside market hours, hence exactly one more quote.
    e.advance_minutes(60);
    EXPECT_EQ(e.quote_revision, before + 1);
    set_clock(e, 6, 8, 0);
    before = e.quote_revision;
    e.advance_minutes(600);
    EXPECT_EQ(e.quote_revision, before);
}

TEST(EconomyClock, InstallmentIsChargedAtItsMomentBeforeTheQuote) {
    CityEconomy e(3);
    // The clock is set by hand here because set_clock would push the installment out of reach. Day
    // 3 at 08:50 is minute 2 * 1440 + 530 = 3410, ten minutes before the due time of 3420, which
    // is 09:00.
    e.day = 3;
    e.minute = 8 * 60 + 50;
    e.quote_bucket = 35;
    e.cash = 200000;
    // A buy order that fills at the 09:00 quote.
    ASSERT_TRUE(e.place_order(0, 1, 5000, "buy").done());
    // This stops at minute 3417.3, still short of 3420, so the schedule must be untouched. The
    // next 20 minutes cross both the due time and the opening quote.
    e.advance_minutes(7.3);
    EXPECT_EQ(e.debt_plan.next_due, 3420);
    e.advance_minutes(20);
    ASSERT_GE(e.ledger.size(), 2u);
    // New entries go to the front, so index 1 is older than index 0: the repayment was booked
    // first and the order was filled from the cash left after it.
    EXPECT_EQ(e.ledger[1].label, "到期欠款自动偿还");
    EXPECT_EQ(e.ledger[1].time, "09:00");
    EXPECT_EQ(e.ledger[0].label, "买入 巷口食品 1 股");
    // The next date counts two days from the due moment, not from the end of the advance, so the
    // length of a time step cannot shift the schedule.
    EXPECT_EQ(e.debt_plan.next_due, 3420 + 2880);
}

TEST(EconomyDayRoll, LivingCostRentAndShortfall) {
    struct Case {
        int64_t day;
        int64_t cash;
        int64_t debt;
        int64_t cash_after;
        int64_t debt_after;
        const char* label;
        int64_t amount;
        const char* notice;
    };
    // Each night costs 3000 fen, and the nights ending days 7 and 14 add 50000 of rent. In the
    // first case the charge is 53000 against 20000 in cash: cash drops to 0, the missing 33000
    // raises the debt to 333000, and the ledger shows only the 20000 really paid.
    const Case cases[] = {
        {7, 20000, 300000, 0, 333000, "生活费与房租", -20000,
         "已跨入第8天 · 生活费¥530.00，不足部分记入欠款"},
        {6, 20000, 300000, 17000, 300000, "生活费", -3000, "已跨入第7天 · 生活费¥30.00"},
        {14, 90000, 0, 37000, 0, "生活费与房租", -53000, "已跨入第15天 · 生活费¥530.00"},
        {3, 1000, 0, 0, 2000, "生活费", -1000, "已跨入第4天 · 生活费¥30.00，不足部分记入欠款"},
    };
    for (const Case& c : cases) {
        CityEconomy e(5);
        set_clock(e, c.day, 23, 59);
        e.cash = c.cash;
        e.debt = c.debt;
        // Without debt there is no installment to schedule, which is written as 0 and replaces the
        // far date from set_clock.
        if (c.debt == 0) e.debt_plan.next_due = 0;
        e.advance_minutes(1.5);
        SCOPED_TRACE(c.day);
        EXPECT_EQ(e.day, c.day + 1);
        EXPECT_NEAR(e.minute, 0.5, 1e-9);
        EXPECT_EQ(e.cash, c.cash_after);
        EXPECT_EQ(e.debt, c.debt_after);
        // One side has to be a std::string, otherwise two char pointers would be compared.
        // Expenses count the whole charge, including the part that went into debt.
        EXPECT_EQ(e.expenses, c.label == std::string("生活费") ? 3000 : 53000);
        ASSERT_FALSE(e.ledger.empty());
        EXPECT_EQ(e.ledger.back().label, c.label);
        EXPECT_EQ(e.ledger.back().amount, c.amount);
        // The charge belongs to the day that ends, so it is dated 23:59 of the old day although
        // the clock already shows the new one.
        EXPECT_EQ(e.ledger.back().time, "23:59");
        EXPECT_EQ(e.ledger.back().day, c.day);
        EXPECT_EQ(e.day_notice, c.notice);
        EXPECT_EQ(e.quote_bucket, 0);
        // No quote falls in this advance, so the new day's reference prices are those the old day
        // ended with.
        EXPECT_EQ(e.day_open, e.prices);
        // A debt born from the living cost is scheduled two days after midnight.
        if (c.debt == 0) {
            // The midnight ending day 3 is minute 4320, so that case expects 4320 + 2880 = 7200.
            // The day 14 case pays in full and keeps 0.
            EXPECT_EQ(e.debt_plan.next_due, c.debt_after > 0 ? c.day * 1440 + 2880 : 0);
        }
    }
}

TEST(EconomyDayRoll, NewsMovesOneDayAheadAndCluesReopen) {
    CityEconomy e(11);
    set_clock(e, 2, 23, 0);
    e.visited_sources = {"park"};
    // Read before midnight, because the roll moves this id into news_id and draws a new one in the
    // range 0 to 9.
    int64_t tomorrow = e.next_news_id;
    e.advance_minutes(90);
    EXPECT_EQ(e.news_id, tomorrow);
    EXPECT_GE(e.next_news_id, 0);
    EXPECT_LT(e.next_news_id, 10);
    EXPECT_TRUE(e.visited_sources.empty());
}

TEST(EconomyRest, SleepLengths) {
    struct Case {
        int hh, mm;
        int64_t wake_day;
        int rolls;
    };
    // 06:00 is the dividing line. Sleep begun at 05:59 ends at 09:00 the same day without a living
    // cost, while sleep begun at 06:00 lasts until 09:00 the next day and crosses one midnight.
    const Case cases[] = {{5, 59, 1, 0}, {6, 0, 2, 1}, {8, 30, 2, 1}, {23, 0, 2, 1}};
    for (const Case& c : cases) {
        CityEconomy e(2);
        set_clock(e, 1, c.hh, c.mm);
        e.energy = 10;
        std::string receipt = e.sleep_night();
        SCOPED_TRACE(c.hh * 100 + c.mm);
        EXPECT_EQ(e.day, c.wake_day);
        EXPECT_NEAR(e.minute, 540.0, 1e-6);
        EXPECT_EQ(e.energy, 100.0);
        EXPECT_EQ(e.expenses, 3000 * c.rolls);
        // The receipt already reports the living cost, so the midnight notice is cleared and does
        // not appear a second time.
        EXPECT_TRUE(e.day_notice.empty());
        std::string head =
            "第" + std::to_string(c.wake_day) + "天 09:00 · 体力恢复 · 开盘行情已更新\n";
        EXPECT_EQ(receipt.substr(0, head.size()), head);
        EXPECT_NE(
            receipt.find(" · 生活费 " + CityEconomy::money(3000 * c.rolls) + " · 自动还款 ¥0.00\n"),
            std::string::npos);
    }
    CityEconomy e(2);
    set_clock(e, 5, 22, 0);  // wakes on the weekend
    EXPECT_NE(e.sleep_night().find("周末休市"), std::string::npos);
}

TEST(EconomyRest, ShortRestReceipt) {
    struct Case {
        int64_t day;
        bool home;
        double energy;
        const char* receipt_head;
    };
    // Two hours of rest give 30 energy, or 40 with the improved home. The last case starts at 75
    // and is capped at 100, so its receipt must report the 25 really gained. Day 6 has no quotes.
    const Case cases[] = {
        {1, false, 50,
         "第1天 10:50 · 体力 +30 · 行情更新 8 次\n饱食 92 · 生活费 ¥0.00 · 自动还款 ¥0.00\n"},
        {1, true, 50,
         "第1天 10:50 · 体力 +40 · 行情更新 8 次\n饱食 92 · 生活费 ¥0.00 · 自动还款 ¥0.00\n"},
        {6, true, 75,
         "第6天 10:50 · 体力 +25 · 休市，沿用上一报价\n饱食 92 · 生活费 ¥0.00 · 自动还款 ¥0.00\n"},
    };
    for (const Case& c : cases) {
        CityEconomy e(2);
        set_clock(e, c.day, 8, 50);
        e.progress.home_improved = c.home;
        e.energy = c.energy;
        // Leftover texts are planted to prove that resting clears both notices.
        e.day_notice = "old";
        e.debt_plan.notice = "old";
        std::string receipt = e.rest_hours();
        std::string head = c.receipt_head;
        EXPECT_EQ(receipt.substr(0, head.size()), head);
        // Whatever follows the fixed head must be the debt plan's own summary and nothing else.
        EXPECT_EQ(receipt.substr(head.size()), e.debt_plan.brief(e));
        EXPECT_TRUE(e.day_notice.empty());
        EXPECT_TRUE(e.debt_plan.notice.empty());
    }
}

TEST(EconomyLedger, KeepsTheNewestHundred) {
    CityEconomy e(1);
    // One entry more than the limit, so "entry 0" is the one dropped from the back.
    for (int i = 0; i < 101; ++i) e.add_entry("entry " + std::to_string(i), i);
    ASSERT_EQ(e.ledger.size(), 100u);
    EXPECT_EQ(e.ledger.front().label, "entry 100");
    EXPECT_EQ(e.ledger.back().label, "entry 1");
    EXPECT_EQ(e.ledger.front().time, "08:00");
    EXPECT_EQ(e.ledger.front().day, 1);
}

TEST(EconomyEarn, CountsWagesAndPaysArrearsAtOnce) {
    CityEconomy e(1);
    e.cash = 20000;
    e.debt_plan.arrears = 50000;
    // The pay is booked first, making 29000 in cash. Repayment leaves 10000 untouched and takes
    // the other 19000, so arrears fall from 50000 to 31000.
    e.earn(9000, "外卖收入");
    EXPECT_EQ(e.wages, 9000);
    ASSERT_GE(e.ledger.size(), 2u);
    EXPECT_EQ(e.ledger[1].label, "外卖收入");
    EXPECT_EQ(e.ledger[1].amount, 9000);
    EXPECT_EQ(e.ledger[0].label, "到期欠款自动偿还");
    EXPECT_EQ(e.cash, 10000);  // the food money stays
    EXPECT_EQ(e.debt_plan.arrears, 50000 - 19000);
}

// --- the saved record ---

class EconomyRestore : public ::testing::Test {
  protected:
    void SetUp() override {
        e.cash = 123400;
        e.day = 4;
        e.minute = 600.25;
        e.deliveries = 2;
        // Added before the dump because later cases edit ledger[0] of the record and need it to
        // exist.
        e.add_entry("外卖收入", 4000);
        record = e.dump();
    }
    CityEconomy e{9};
    json record;
};

TEST_F(EconomyRestore, RefusesBadRecordsAndChangesNothing) {
    using Edit = std::function<void(json&)>;
    struct Case {
        const char* name;
        Edit edit;
    };
    // Each edit breaks one thing in an otherwise valid record, so a refusal can be tied to that
    // field. The 1e30 case matters because converting a double outside the 64-bit range to an
    // integer is undefined in C++.
    const Case cases[] = {
        {"not a map", [](json& d) { d = json::array(); }},
        {"minute 1440", [](json& d) { d["minute"] = 1440.0; }},
        {"minute negative", [](json& d) { d["minute"] = -0.5; }},
        {"day 0.5", [](json& d) { d["day"] = 0.5; }},
        {"energy 100.5", [](json& d) { d["energy"] = 100.5; }},
        {"negative cash", [](json& d) { d["cash"] = -1.0; }},
        {"cash missing", [](json& d) { d.erase("cash"); }},
        {"cash as text", [](json& d) { d["cash"] = "150000"; }},
        {"rides negative", [](json& d) { d["rides"] = -2; }},
        {"wages missing", [](json& d) { d.erase("wages"); }},
        {"progress not a map", [](json& d) { d["progress"] = 3; }},
        {"progress flag 1", [](json& d) { d["progress"]["home_improved"] = 1; }},
        {"research earnings 3.5", [](json& d) { d["research"]["earnings"][0] = 3.5; }},
        {"supplies satiety 100.5", [](json& d) { d["supplies"]["satiety"] = 100.5; }},
        {"arrears above debt", [](json& d) { d["debt_plan"]["arrears"] = 400000; }},
        {"ledger entry without label", [](json& d) { d["ledger"][0].erase("label"); }},
        {"ledger amount as text", [](json& d) { d["ledger"][0]["amount"] = "1"; }},
        {"ledger of 101",
         [](json& d) {
             // This must be a copy, since the next line replaces the array that holds the entry.
             // The entries are valid, so only their number is at issue.
             json entry = d["ledger"][0];
             d["ledger"] = json::array();
             for (int i = 0; i < 101; ++i) d["ledger"].push_back(entry);
         }},
        {"cash beyond 64 bits", [](json& d) { d["cash"] = 1e30; }},
    };
    // The same economy takes every case, so one snapshot also shows damage carried over from an
    // earlier refusal.
    const json before = e.dump();
    for (const Case& c : cases) {
        json d = record;
        c.edit(d);
        EXPECT_FALSE(e.restore(d)) << c.name;
        EXPECT_EQ(e.dump(), before) << c.name;
    }
}

TEST_F(EconomyRestore, ReadsRealsAsIntegersByTruncation) {
    json d = json::parse(record.dump());
    d["cash"] = 150000.0;
    d["debt"] = 1234.7;
    d["day"] = 2.9;
    d["deliveries"] = 3.99;
    // Arrears may not exceed the debt, which was just lowered to 1234, so the plan is replaced by
    // one with none.
    d["debt_plan"] = {{"next_due", 3420.0}, {"prepaid", 0.0}, {"arrears", 0.0}};
    CityEconomy fresh(1);
    ASSERT_TRUE(fresh.restore(d));
    EXPECT_EQ(fresh.cash, 150000);
    EXPECT_EQ(fresh.debt, 1234);
    EXPECT_EQ(fresh.day, 2);
    EXPECT_EQ(fresh.deliveries, 3);
    EXPECT_EQ(fresh.quote_bucket, 40);  // recomputed from 10:00
    ASSERT_EQ(fresh.ledger.size(), 1u);
    EXPECT_EQ(fresh.ledger[0], e.ledger[0]);
}

TEST_F(EconomyRestore, WithoutADebtPlanTheScheduleStartsAfresh) {
    struct Case {
        int64_t debt;
        int64_t next_due;
    };
    // Day 4 at 10:00:15 is minute 4920.25.
    for (Case c : {Case{300000, 4921 + 2880}, Case{0, 0}}) {
        json d = record;
        d.erase("debt_plan");
        d["debt"] = c.debt;
        CityEconomy fresh(1);
        ASSERT_TRUE(fresh.restore(d));
        EXPECT_EQ(fresh.debt_plan.next_due, c.next_due);
        EXPECT_EQ(fresh.debt_plan.arrears, 0);
    }
}

TEST_F(EconomyRestore, OlderRecordsWithoutProgressInferTheFirstSteps) {
    struct Case {
        const char* label;
        int64_t holding;
        bool invested;
    };
    // A purchase is inferred from a ledger label starting with the word and its following space,
    // or from a nonzero holding. The second label lacks the space and does not count.
    const Case cases[] = {{"买入 巷口食品 10 股", 0, true},
                          {"买入巷口食品", 0, false},
                          {"外卖收入", 5, true},
                          {"外卖收入", 0, false}};
    for (const Case& c : cases) {
        json d = record;
        d.erase("progress");
        d["ledger"][0]["label"] = c.label;
        d["holdings"][2] = c.holding;
        CityEconomy fresh(1);
        ASSERT_TRUE(fresh.restore(d)) << c.label;
        EXPECT_EQ(fresh.progress.first_investment, c.invested) << c.label;
        EXPECT_EQ(fresh.progress.market_read, c.invested) << c.label;
    }
    json d = record;
    d.erase("progress");
    // A street note shows that the player has followed the market but not that anything was
    // bought, so only market_read is set.
    d["street_notes"] = {"第3天 · 传闻"};
    CityEconomy fresh(1);
    ASSERT_TRUE(fresh.restore(d));
    EXPECT_FALSE(fresh.progress.first_investment);
    EXPECT_TRUE(fresh.progress.market_read);
}

}  // namespace
