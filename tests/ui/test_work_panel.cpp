/*
 * Opens the work panel for a given economy and job state and checks the order cards, header,
 * buttons and layout it draws. The helpers find texts by font size and buttons by caption, so a
 * change of either in the panel has to be carried over here. A test sets the models first, opens
 * the panel, and opens it again after a change before it reads the texts. Clicks are judged by the
 * actions they raise and by whether the panel is still open.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "model/city_jobs.h"
#include "model/economy.h"
#include "panel_fixture.h"
#include "ui/layout_check.h"
#include "ui/work_panel.h"

namespace {

struct WorkPanelTest : PanelFixture, testing::Test {
    CityEconomy economy{7};
    CityJobs jobs;

    void open(const std::string& kind, int page = 0) {
        CityWorkPanel::offers(hud, economy, jobs, kind, page);
    }
    std::vector<std::string> names() const { return texts_of_size(28); }
    // The three card bodies (the two advice lines share their size and come after them).
    std::vector<std::string> bodies() const {
        auto t = texts_of_size(21);
        // begin() + 3 needs at least three texts of this size, so this must not be used on a panel
        // with fewer cards.
        return {t.begin(), t.begin() + 3};
    }
    // at(0) throws when no text has this size, so a missing header fails the test instead of
    // reading past the end.
    std::string header() const { return texts_of_size(24).at(0); }
    // Both captions match, so a finished errand keeps its slot and the index stays the card's
    // place on the page.
    std::vector<engine::Button*> accept_buttons() {
        std::vector<engine::Button*> out;
        for (engine::Button* b : buttons_under(*hud.overlay))
            if (b->caption == "接这单" || b->caption == "今日已完成") out.push_back(b);
        return out;
    }
};

std::vector<std::string> taxi_names(std::initializer_list<int> ids) {
    std::vector<std::string> out;
    for (int id : ids) out.emplace_back(CityJobs::TAXI[static_cast<size_t>(id)].name);
    return out;
}

}  // namespace

TEST_F(WorkPanelTest, TaxiPagesShowEveryRideOnceThenRepeat) {
    economy.day = 4;
    // With two rides done the three pages start at rides 2, 5 and 8: 2 to 4, 5 to 7, then 8, 0 and
    // 1.
    economy.rides = 2;
    open("taxi");
    const std::vector<std::string> first = names();
    std::multiset<std::string> seen(first.begin(), first.end());
    for (int page = 1; page < 3; ++page) {
        ASSERT_TRUE(press("下一批订单"));
        for (const std::string& n : names()) seen.insert(n);
    }
    // Multisets keep the counts, so a ride shown twice is caught as well as one left out.
    std::multiset<std::string> all;
    for (const TaxiOffer& o : CityJobs::TAXI) all.insert(std::string(o.name));
    EXPECT_EQ(seen, all);
    // The third press leads to page 3, which is page 0 again. Turning pages must not raise an
    // action.
    ASSERT_TRUE(press("下一批订单"));
    EXPECT_EQ(names(), first);
    EXPECT_TRUE(actions.empty());
}

TEST_F(WorkPanelTest, FoodAndErrandPages) {
    auto food = [](std::initializer_list<int> ids) {
        std::vector<std::string> out;
        for (int id : ids) out.emplace_back(CityJobs::DELIVERY[static_cast<size_t>(id)].name);
        return out;
    };
    auto errands = [](int first) {
        std::vector<std::string> out;
        for (int id = first; id < first + 3; ++id)
            out.emplace_back(CityJobs::ERRANDS[static_cast<size_t>(id)].name);
        return out;
    };
    struct Case {
        std::string kind;
        int64_t day;
        int page;
        std::vector<std::string> expected;
    };
    // The food window starts at order (day - 1) + 3 × page, modulo 8: day 1 page 2 starts at 6,
    // day 2 page 0 at 1. Taxi page -1 stands for page 2 of three, hence rides 6 to 8.
    const Case cases[] = {
        // Eight orders in windows of three: the third page wraps round to the first order.
        {"food", 1, 0, food({0, 1, 2})},
        {"food", 1, 2, food({6, 7, 0})},
        {"food", 2, 0, food({1, 2, 3})},
        // Errands alternate between the two halves whatever the day.
        {"errand", 1, 0, errands(0)},
        {"errand", 1, 1, errands(3)},
        {"errand", 6, 2, errands(0)},
        {"errand", 6, 3, errands(3)},
        // A page from outside the cycle shows the page it stands for.
        {"taxi", 1, -1, taxi_names({6, 7, 8})},
        {"taxi", 1, 4, taxi_names({3, 4, 5})},
        // Any other kind is the noodle shop's.
        {"noodles", 1, 0, food({0, 1, 2})},
    };
    for (const Case& c : cases) {
        economy.day = c.day;
        open(c.kind, c.page);
        EXPECT_EQ(names(), c.expected) << c.kind << " day " << c.day << " page " << c.page;
    }
    open("noodles");
    EXPECT_EQ(texts_of_size(32).at(0), "面馆外卖订单");
}

TEST_F(WorkPanelTest, SkillBonusShowsInHeaderAndTopTip) {
    economy.rides = 3;
    // Five jobs still read as 3 / 3: the count shown stops at the three that the bonus asks for.
    jobs.today_jobs = 5;
    open("taxi", 2);  // rides 3 + 3 × 2: the window starts at ride 0
    ASSERT_EQ(names(), taxi_names({0, 1, 2}));
    EXPECT_EQ(header(), "今日工作 3 / 3 单 · 三单奖励80元 · 熟练小费 +10%");
    EXPECT_EQ(bodies()[0],
              "车费140元 · 小费最高27元\n上车后 35 秒内送达\n\n普通订单 · 及时送达有小费");
    // Ride 1 is a fragile passenger: its own tag line.
    EXPECT_EQ(bodies()[1],
              "车费180元 · 小费最高55元\n上车后 65 秒内送达\n\n怕颠簸 · 建议开启平稳慢行");
    EXPECT_EQ(texts_of_size(22)[0], "东街路口 →\n南街路口");

    // Rides stay at 3, which gave +10%, so the +20% below can come only from the deliveries.
    economy.deliveries = 7;
    jobs.today_jobs = 1;
    open("food");
    EXPECT_EQ(header(), "今日工作 1 / 3 单 · 三单奖励80元 · 熟练小费 +20%");
    jobs.day_stamp = 1;
    open("errand");
    EXPECT_EQ(header(), "今日工作 1 / 3 单 · 三单奖励80元");
}

TEST_F(WorkPanelTest, FoodCardsCarryTheirNotesAndTheBoxsExtraTime) {
    economy.progress.insulated_bag = true;
    open("food");
    auto page0 = bodies();
    EXPECT_EQ(page0[0],
              "保底65元 · 准时奖15元\n取餐起 55 秒内完成\n\n门禁单 · 到门口联系顾客，等3秒交餐");
    EXPECT_EQ(page0[1],
              "保底85元 · 准时奖30元\n取餐起 35 秒内完成\n\n易洒单 · 开启护汤慢走，避免急转");
    EXPECT_EQ(page0[2],
              "保底140元 · 准时奖40元\n取餐起 60 秒内完成\n\n两站单 · 便利店后送合租小院");
    EXPECT_EQ(texts_of_size(22)[2], "街角便利店 → 合租小院");
    open("food", 1);  // orders 3, 4, 5
    auto page1 = bodies();
    EXPECT_EQ(page1[1],
              "保底150元 · 准时奖35元\n取餐起 60 秒内完成\n\n门禁单 · 到门口联系顾客，等3秒交餐");
    EXPECT_EQ(page1[2],
              "保底180元 · 准时奖45元\n取餐起 80 秒内完成\n\n跨区两站 · 沿河岸送到钓鱼台");

    // Without the bag order 1 drops from 35 to 20 seconds, so the bag is worth 15. Cutting at the
    // blank line leaves the pay and the time to compare.
    economy.progress.insulated_bag = false;
    open("food");
    EXPECT_EQ(bodies()[1].substr(0, bodies()[1].find("\n\n")),
              "保底85元 · 准时奖30元\n取餐起 20 秒内完成");
}

TEST_F(WorkPanelTest, CompletedErrandIsDoneForTheDayOnly) {
    economy.day = 3;
    // The model is brought to day 3 before its list is filled, so the list counts as that day's.
    jobs.sync_day(3);
    jobs.completed_errands = {1};
    CityJobs restored;
    ASSERT_TRUE(restored.restore(jobs.dump()));
    struct Case {
        const char* what;
        const CityJobs* model;
        int64_t day;
        bool done;
    };
    CityJobs next_day;
    ASSERT_TRUE(next_day.restore(jobs.dump()));
    next_day.sync_day(4);
    const Case cases[] = {
        {"same day", &jobs, 3, true},
        {"after a save and restore", &restored, 3, true},
        {"next day, synced", &next_day, 4, false},
        // The list belongs to the model's day: a day it has not caught up with yet is new.
        {"next day, not yet synced", &jobs, 4, false},
    };
    for (const Case& c : cases) {
        economy.day = c.day;
        // Called directly, because open() would pass the fixture's own jobs instead of the case's
        // model.
        CityWorkPanel::offers(hud, economy, *c.model, "errand");
        auto b = accept_buttons();
        ASSERT_EQ(b.size(), 3u);
        EXPECT_EQ(b[1]->caption, c.done ? "今日已完成" : "接这单") << c.what;
        EXPECT_EQ(b[1]->disabled(), c.done) << c.what;
        EXPECT_FALSE(b[0]->disabled()) << c.what;
        EXPECT_EQ(texts_of_size(22)[1], "社区诊所 →\n合租小院");
    }
    // The loop ended on day 4, where errand 1 is on offer again. Back on day 3 it is done, and a
    // click on its disabled button must change nothing.
    economy.day = 3;
    open("errand");
    click(accept_buttons()[1]->global_rect().center());
    EXPECT_TRUE(actions.empty());
    EXPECT_TRUE(hud.panel_open);
    EXPECT_EQ(bodies()[0].substr(0, bodies()[0].find("\n\n")), "酬劳 ¥70.00 · 不限时");
}

TEST_F(WorkPanelTest, ButtonsCloseThePanelThenRaiseTheirIds) {
    struct Case {
        std::string kind;
        int page;
        std::string caption;
        int nth;  // which of the buttons with that caption
        std::string id;
    };
    // nth counts buttons on the page while the id counts orders in the table: food page 2 shows 6,
    // 7 and 0, so button 1 raises food:7.
    const Case cases[] = {
        {"taxi", 0, "接这单", 2, "taxi:2"},         {"food", 2, "接这单", 1, "food:7"},
        {"errand", 1, "接这单", 0, "errand:3"},     {"banquet", 0, "接这单", 0, "food:0"},
        {"taxi", 0, "道路救援", 0, "recover_help"},
    };
    for (const Case& c : cases) {
        // Both records grow with each action and are compared whole, so what an earlier case left
        // would fail the next.
        actions.clear();
        open_at_action.clear();
        open(c.kind, c.page);
        std::vector<engine::Button*> matching;
        for (engine::Button* b : buttons_under(*hud.overlay))
            if (b->caption == c.caption) matching.push_back(b);
        ASSERT_GT(matching.size(), static_cast<size_t>(c.nth)) << c.id;
        click(matching[static_cast<size_t>(c.nth)]->global_rect().center());
        EXPECT_EQ(actions, std::vector<std::string>{c.id});
        // This holds whether the panel was open when the action arrived; false shows that it
        // closed first and not just afterwards.
        EXPECT_EQ(open_at_action, std::vector<bool>{false}) << c.id;
        EXPECT_FALSE(hud.panel_open);
    }
    open("food");
    EXPECT_EQ(button("道路救援"), nullptr);
    open("errand");
    EXPECT_EQ(button("道路救援"), nullptr);
}

TEST_F(WorkPanelTest, EveryPageFitsWithTheLongestTexts) {
    engine::RecordingCanvas& canvas = layout_check::measuring_canvas();
    economy.rides = 600;
    economy.deliveries = 600;
    economy.progress.insulated_bag = true;
    jobs.today_jobs = 3;
    for (const char* kind : {"taxi", "food", "errand"}) {
        // Eight pages take in every window: from order 0 the food pages start at 0, 3, 6, 1, 4, 7,
        // 2 and 5. Taxis repeat after three pages, errands after two.
        for (int page = 0; page < 8; ++page) {
            // The list names the very errands the page shows: 0 to 2 on even pages, 3 to 5 on odd
            // ones.
            jobs.completed_errands =
                page % 2 == 0 ? std::vector<int64_t>{0, 1, 2} : std::vector<int64_t>{3, 4, 5};
            open(kind, page);
            for (const std::string& p : layout_check::problems(*hud.overlay, canvas))
                ADD_FAILURE() << kind << " page " << page << ": " << p;
        }
    }
}
