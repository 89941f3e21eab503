/*
 * Pins down the market's event and company tables, then the research model fed by hand, then the
 * same model driven by a running CityEconomy. A lead passes through three steps: it is recorded
 * with the prices of the moment, verified against the next day's event, and priced at the first
 * market opening after that. The tests call these steps directly first. The Clues fixture then
 * reaches them through collect_clue and advance_minutes, where midnight and the opening trigger
 * them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "model/economy.h"
#include "model/market_research.h"
#include "model/messages.h"

namespace {

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a Chinese character of
// three bytes counts once. The text must be valid UTF-8 for the figure to mean characters.
size_t code_points(const std::string& s) {
    size_t n = 0;
    for (unsigned char ch : s) n += (ch & 0xC0) != 0x80;
    return n;
}

TEST(MarketTables, EventTextsHaveTheirShape) {
    std::set<std::string> titles;
    int long_titles = 0;
    for (const MarketEvent& ev : MarketData::EVENTS) {
        size_t t = code_points(ev.title);
        EXPECT_TRUE(t == 6 || t == 8) << ev.title;
        long_titles += t == 8;
        titles.insert(ev.title);
        EXPECT_GE(code_points(ev.body), 21u) << ev.body;
        EXPECT_LE(code_points(ev.body), 30u) << ev.body;
    }
    EXPECT_EQ(long_titles, 1);
    // A set drops repeats, so two events sharing a title would leave fewer than ten. The review
    // texts below name an event by its title alone.
    EXPECT_EQ(titles.size(), 10u);
    // Names and base prices are held in two tables, and index i must mean the same company in
    // both.
    for (int i = 0; i < 6; ++i) {
        EXPECT_STREQ(MarketData::COMPANIES[i].name, CityEconomy::NAMES[i]);
        EXPECT_EQ(MarketData::COMPANIES[i].base, CityEconomy::BASE[i]);
    }
}

TEST(Research, BusinessDayMovesGrowthAndEarnings) {
    MarketResearch r;
    r.advance_business(3);  // good news for technology
    EXPECT_NEAR(r.growth[3], 37.6, 1e-9);
    // Growth adds 37.6 / 25200, about 0.00149, and the good news a further 0.0056, so the index
    // ends near 1.00709. Company 0 has no news and moves by its growth alone.
    EXPECT_NEAR(r.earnings[3], 1.0 + 37.6 / 25200 + 0.0056, 1e-12);
    EXPECT_NEAR(r.growth[0], 8.0, 1e-12);
    EXPECT_NEAR(r.earnings[0], 1.0 + 8.0 / 25200, 1e-12);
    r.advance_business(8);  // market-wide: every company
    // Growth is expected at the table's figure less 1.2 even for company 3, which the first call
    // had set to 37.6: a day's shift does not pile up on the one before.
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(r.growth[i], MarketData::COMPANIES[i].growth - 1.2, 1e-9) << i;
}

TEST(Research, EarningsIndexStaysWithinItsBounds) {
    struct Case {
        double start;
        int64_t event;
        double expected;
    };
    // The index is held between 0.4 and 3.0. From 1.0 a good day adds about 0.007, far more than
    // the 0.001 left above 2.999, so the third case lands exactly on 3.0.
    for (Case c : {Case{3.0, 3, 3.0}, Case{0.4, 4, 0.4}, Case{2.999, 3, 3.0}}) {
        MarketResearch r;
        r.earnings[3] = c.start;
        r.advance_business(c.event);
        EXPECT_DOUBLE_EQ(r.earnings[3], c.expected) << c.start;
    }
}

TEST(Research, ValuationAndDrift) {
    MarketResearch r;
    r.earnings[0] = 2.0;
    EXPECT_DOUBLE_EQ(r.valuation(0, 2400), 16.0);
    // The drift is the gap to fair value as a part of the price, held to ±0.25, times 0.008 at the
    // opening and 0.0008 otherwise. At 1920 the gap is 480 / 1920 = 0.25, giving 0.002; at 1000 it
    // would be 1.4 and is cut to 0.25, giving 0.0002.
    struct Case {
        int64_t price;
        bool opening;
        double drift;
    };
    // Fair value of the first company is now 2400.
    for (Case c : {Case{1920, true, 0.002}, Case{1000, false, 0.0002}, Case{2400, true, 0.0},
                   Case{3000, true, -0.2 * 0.008}, Case{100000, false, -0.25 * 0.0008}})
        EXPECT_NEAR(r.price_drift(0, c.price, c.opening), c.drift, 1e-12) << c.price;
}

TEST(Research, ReviewTextsFollowALeadThroughItsLife) {
    MarketResearch r;
    CityEconomy::Prices before = {1200, 2400, 1800, 3600, 1600, 2800};
    // Event 3 concerns company 3, so the later price reaction is measured from its 3600 in this
    // list.
    r.record("夜市摊主", 5, 3, before);
    ASSERT_EQ(r.review_lines().size(), 1u);
    EXPECT_EQ(
        r.review_lines()[0],
        "第5天 · 夜市摊主线索：新品试用反响热烈\n待核对：第6天看正式公告，传闻不能保证收益。");
    r.verify_news(5, 3);  // not yet its day
    EXPECT_EQ(r.leads[0].verified_day, 0);
    r.verify_news(6, 3);
    EXPECT_EQ(r.review_lines()[0],
              "第5天 · 夜市摊主线索：新品试用反响热烈\n第6天公告：新品试用反响热烈 · 消息兑现"
              "\n休市中，等下一次开盘后记录价格反应。");
    CityEconomy::Prices after = {1000, 2400, 1800, 3690, 1600, 2800};
    // 3690 against 3600 gives the +2.50% below. Had the second opening overwritten the first, its
    // 3600 would have given no change.
    r.record_opening(8, after);
    r.record_opening(9, before);  // only the first opening counts
    EXPECT_EQ(r.review_lines()[0],
              "第5天 · 夜市摊主线索：新品试用反响热烈\n第6天公告：新品试用反响热烈 · 消息兑现"
              "\n星火科技：听到消息至第8天开盘 +2.50%；消息命中也可能亏损。");
    // A market-wide rumour is judged by the first company; a missed one says so.
    r.record("出租乘客", 8, 8, before);
    // The announced event is 1 and the rumour named 8, so the lead is marked as missed. The
    // opening is still priced: 1000 against 1200 is -16.67%.
    r.verify_news(9, 1);
    r.record_opening(9, after);
    EXPECT_EQ(r.review_lines()[0],
              "第8天 · 出租乘客线索：市场资金偏紧\n第9天公告：工厂订单增加 · 传闻未兑现"
              "\n巷口食品：听到消息至第9天开盘 -16.67%；消息命中也可能亏损。");
}

TEST(Research, KeepsTheEightNewestLeads) {
    MarketResearch r;
    CityEconomy::Prices p = CityEconomy::BASE;
    // Leads are kept newest first, so the ninth record pushes out day 1 and leaves days 9 to 2.
    for (int64_t d = 1; d <= 9; ++d) r.record("写字楼", d, 0, p);
    ASSERT_EQ(r.leads.size(), 8u);
    EXPECT_EQ(r.leads.front().day, 9);
    EXPECT_EQ(r.leads.back().day, 2);
}

TEST(Research, RestoreChecksEveryLead) {
    MarketResearch src;
    src.advance_business(1);
    src.record("货站工友", 3, 2, CityEconomy::BASE);
    src.verify_news(4, 2);
    src.record_opening(4, CityEconomy::BASE);
    // Now leads[0] is neither verified nor priced and leads[1] is both. The cases below rely on
    // that order to spoil one state or the other.
    src.record("写字楼", 4, 5, CityEconomy::BASE);
    const json good = json::parse(src.dump().dump());

    MarketResearch back;
    ASSERT_TRUE(back.restore(good));
    EXPECT_EQ(back.dump(), src.dump());
    ASSERT_TRUE(back.restore(json::object()));  // an empty map keeps the state
    EXPECT_EQ(back.dump(), src.dump());

    struct Case {
        const char* name;
        std::function<void(json&)> edit;
    };
    // Each edit breaks one rule of an otherwise good record, so a refusal can be traced to the
    // named rule.
    const Case cases[] = {
        {"earnings 3.5", [](json& d) { d["earnings"][2] = 3.5; }},
        {"earnings 0.39", [](json& d) { d["earnings"][2] = 0.39; }},
        {"five growth values", [](json& d) { d["growth"].erase(0); }},
        {"growth text", [](json& d) { d["growth"][0] = "8"; }},
        {"leads missing", [](json& d) { d.erase("leads"); }},
        {"after while not priced",
         [](json& d) { d["leads"][0]["after"] = d["leads"][1]["after"]; }},
        {"no after once priced", [](json& d) { d["leads"][1]["after"] = json::array(); }},
        {"actual 10", [](json& d) { d["leads"][1]["actual"] = 10; }},
        {"event 10", [](json& d) { d["leads"][0]["event"] = 10; }},
        {"source number", [](json& d) { d["leads"][0]["source"] = 1; }},
        {"before price 99", [](json& d) { d["leads"][0]["before"][0] = 99; }},
        {"before of 5", [](json& d) { d["leads"][0]["before"].erase(0); }},
        {"nine leads",
         [](json& d) {
             // Seven copies on top of the two leads make nine, one over the limit of eight.
             for (int i = 0; i < 7; ++i) d["leads"].push_back(d["leads"][0]);
         }},
        {"not a map", [](json& d) { d = json::array(); }},
    };
    // One object serves all the cases: a refused restore must leave it as it was, down to the last
    // field dumped.
    MarketResearch fresh;
    const json initial = fresh.dump();
    for (const Case& c : cases) {
        json d = good;
        c.edit(d);
        EXPECT_FALSE(fresh.restore(d)) << c.name;
        EXPECT_EQ(fresh.dump(), initial) << c.name;
    }
}

// --- clues heard in the city ---

class Clues : public ::testing::Test {
  protected:
    // GoogleTest builds the fixture anew for each test, so clues heard in one never count in
    // another.
    void SetUp() override {
        e.debt = 0;
        e.debt_plan.next_due = 0;
        e.next_news_id = 2;
    }
    CityEconomy e{31};
};

TEST_F(Clues, TwoDaysInThreeTheStreetNamesTomorrowsEvent) {
    struct Case {
        int64_t day;
        int64_t rumoured;
        const char* verdict;
    };
    for (Case c : {Case{1, 2, "消息兑现"}, Case{2, 5, "传闻未兑现"}, Case{3, 2, "消息兑现"}}) {
        CityEconomy x(31);
        x.day = c.day;
        // 1000 plus the 600 minutes below is 1600, past the 1440 of a day, so exactly one midnight
        // is crossed.
        x.minute = 1000;
        x.next_news_id = 2;
        std::string line = text(x.collect_clue("market"));
        EXPECT_NE(line.find(std::string("“") + MarketData::EVENTS[c.rumoured].title + "”"),
                  std::string::npos)
            << c.day;
        ASSERT_EQ(x.research.leads.size(), 1u);
        EXPECT_EQ(x.research.leads[0].event, c.rumoured);
        EXPECT_EQ(x.research.leads[0].source, "夜市摊主");
        x.advance_minutes(600);  // through midnight: tomorrow's event is announced
        ASSERT_EQ(x.news_id, 2);
        EXPECT_NE(x.research.review_lines()[0].find(c.verdict), std::string::npos) << c.day;
    }
}

TEST_F(Clues, EachSourceOnceADayAndOnlyRumoursBecomeLeads) {
    struct Case {
        const char* source;
        const char* label;  // nullptr: no lead
    };
    // The order matters: notes are kept newest first, so after the loop the newsstand's is at the
    // back and the office's at index 2.
    const Case cases[] = {{"newsstand", nullptr},   {"park", nullptr},    {"market", "夜市摊主"},
                          {"depot", "货站工友"},    {"office", "写字楼"}, {"delivery", "送餐顾客"},
                          {"passenger", "出租乘客"}};
    for (const Case& c : cases) {
        size_t leads = e.research.leads.size();
        Outcome told = e.collect_clue(c.source);
        EXPECT_TRUE(told.done()) << c.source;
        std::string line = text(told);
        EXPECT_FALSE(line.empty());
        EXPECT_EQ(e.street_notes.front(), "第1天 · " + line);
        EXPECT_EQ(e.research.leads.size(), leads + (c.label ? 1 : 0)) << c.source;
        if (c.label) {
            EXPECT_EQ(e.research.leads.front().source, c.label);
        }
        Outcome again = e.collect_clue(c.source);
        EXPECT_EQ(text(again), "今天已经聊过了，明天再来听听新消息。");
        EXPECT_TRUE(again.refused()) << c.source;
        EXPECT_EQ(e.street_notes.front(), "第1天 · " + line);
    }
    EXPECT_TRUE(e.progress.market_read);
    EXPECT_EQ(e.street_notes.size(), 7u);
    const MarketEvent& today = e.news();
    std::string news = text(e.collect_clue("newsstand"));
    EXPECT_EQ(news, "今天已经聊过了，明天再来听听新消息。");
    EXPECT_NE(e.street_notes.back().find(std::string(today.title) + "。" + today.body),
              std::string::npos);
    EXPECT_NE(e.street_notes[2].find(MarketData::EVENTS[2].sector), std::string::npos);  // office
    // This is accepted although "passenger" was used up, so the daily check goes by the source
    // given, not by the label it is counted under.
    e.collect_clue("bus stop");  // any other teller counts as a passenger
    EXPECT_EQ(e.research.leads.front().source, "出租乘客");
    EXPECT_EQ(e.street_notes.size(), 8u);
    e.collect_clue("ferry");
    EXPECT_EQ(e.street_notes.size(), 8u);
}

TEST_F(Clues, ALeadHeardOnFridayIsPricedAtMondaysOpening) {
    e.day = 5;
    e.minute = 1000;
    e.quote_bucket = 66;
    e.collect_clue("office");
    // 1000 + 480 is 1480, so it is now 00:40 on day 6. The event is announced even on a Saturday,
    // while quote_day stays 0 until an opening prices the lead.
    e.advance_minutes(480);  // into day 6
    EXPECT_EQ(e.research.leads[0].verified_day, 6);
    EXPECT_EQ(e.research.leads[0].quote_day, 0);
    EXPECT_NE(e.research.review_lines()[0].find("休市中"), std::string::npos);
    e.advance_minutes(2 * 1440);  // the weekend: no quote
    EXPECT_EQ(e.research.leads[0].quote_day, 0);
    // The clock stood at 00:40 on day 8, and 40 + 500 = 540 minutes is 09:00.
    e.advance_minutes(500);  // day 8, 09:00 opening
    EXPECT_EQ(e.research.leads[0].quote_day, 8);
    EXPECT_EQ(e.research.leads[0].after.size(), 6u);
}

}  // namespace
