/*
 * Checks the life page, the shop and the backpack by setting up the economy, building a page from
 * it and reading back its texts and buttons. A built page is a snapshot, so the tests change the
 * economy first and build again after each change. Presses are followed through the action ids
 * they raise, which the rig gathers in order, and through whether the panel is still open. Money
 * is in fen, so 123456 reads ¥1234.56. The last test fills the economy with very long values and
 * asks the layout check for faults.
 */
#include <gtest/gtest.h>

#include "model/messages.h"
#include "page_rig.h"
#include "ui/life_panel.h"
#include "ui/supplies_panel.h"

namespace {

// ---- the life page ----

class LifePage : public PageRig {
  protected:
    void build() { CityLifePanel::build(hud, page(), e); }
    // The plan keeps state of its own, so it is synced after the debt is changed by hand.
    void no_debt() {
        e.debt = 0;
        e.debt_plan.sync(e);
    }
    // Walks the open panel and keeps the last progress bar met, or null if there is none. The
    // tests use the result unchecked, so the page must have one.
    engine::ProgressBar* bar() {
        engine::ProgressBar* found = nullptr;
        collect(*open_panel(), [&](engine::Control& c) {
            if (auto* b = dynamic_cast<engine::ProgressBar*>(&c)) found = b;
        });
        return found;
    }
};

TEST_F(LifePage, ANewGameShowsThePlanAndOffersRepayments) {
    e.progress.repaid = 100000;
    e.debt = 200000;
    build();
    EXPECT_TRUE(has_text("现金 ¥1500.00   欠款 ¥2000.00"));
    EXPECT_EQ(text_starting(e.debt_plan.brief(e)),
              e.debt_plan.brief(e) +
                  "\n每两天应还1000元 · 下次 第3天 09:00\n提前还款会抵扣后续应还金额。");
    EXPECT_TRUE(has_text("已还 ¥1000.00 · 主动还款留500元 / 自动留100元"));
    // The bar shows the part repaid of the whole: 100000 / (100000 + 200000) = 1/3.
    EXPECT_NEAR(bar()->value(), 1.0 / 3.0, 1e-9);
    for (const char* caption : {"还100元", "还500元", "还清欠款"})
        EXPECT_FALSE(button(caption)->disabled()) << caption;
}

TEST_F(LifePage, WithoutDebtTheRepaymentsAreOffAndThePlanIsCleared) {
    no_debt();
    build();
    EXPECT_TRUE(
        has_text("欠款已清 · 开始攒备用金\n欠款已还清！\n下一步：备用金2000元，改善小院。"));
    EXPECT_EQ(bar()->value(), 1.0);
    for (const char* caption : {"还100元", "还500元", "还清欠款"})
        EXPECT_TRUE(button(caption)->disabled()) << caption;
}

TEST_F(LifePage, RepaymentDialogsAskForWhatIsReallyOwed) {
    struct Case {
        const char* caption;
        int64_t debt;
        const char* paid;
        const char* left;
        const char* id;
    };
    // A fixed sum is cut down to what is owed: with 4000 fen left, the 100 yuan button pays 4000
    // and not 10000. With 300000 owed it pays 10000 and leaves 290000, or ¥2900.00. The id carries
    // the amount in fen.
    const Case cases[] = {
        {"还清欠款", 123456, "¥1234.56", "¥0.00", "repay_123456"},
        {"还100元", 4000, "¥40.00", "¥0.00", "repay_4000"},
        {"还100元", 300000, "¥100.00", "¥2900.00", "repay_10000"},
        {"还500元", 300000, "¥500.00", "¥2500.00", "repay_50000"},
    };
    for (const Case& c : cases) {
        e.debt = c.debt;
        // The recorded ids pile up across cases, and the comparison below is against the whole
        // list.
        actions.clear();
        build();
        ASSERT_TRUE(click(c.caption)) << c.caption;
        EXPECT_TRUE(has_text("偿还欠款"));
        EXPECT_TRUE(has_text(std::string("本次还款 ") + c.paid + "\n还款后欠款 " + c.left +
                             "\n\n先补逾期，其余抵扣后续应还，不会重复扣。\n"
                             "主动还款留500元；到期自动还款留100元。"))
            << c.caption << " " << c.debt;
        // Opening the dialog raises nothing. Confirming raises one id and closes the panel.
        EXPECT_TRUE(actions.empty());
        ASSERT_NE(button("返回生活情况"), nullptr);
        ASSERT_TRUE(click("确认还款"));
        EXPECT_EQ(actions, (std::vector<std::string>{c.id}));
        EXPECT_FALSE(hud.panel_open);
    }
}

TEST_F(LifePage, TheWholeDebtNeedsFiveHundredLeftOver) {
    // ¥1500 in hand against ¥1234.56 owed: paying all of it would leave too little.
    e.debt = 123456;
    build();
    click("还清欠款");
    click("确认还款");
    ASSERT_EQ(actions.size(), 1u);
    // The id is "repay_123456"; dropping its first 6 characters leaves the amount for the model.
    // Paying it would leave 150000 - 123456 = 26544 fen, less than the 50000 that must remain, so
    // the model refuses and the debt stays as it was.
    EXPECT_EQ(text(e.progress.repay(e, std::stoll(actions[0].substr(6)))),
              "还款后需留下500元生活费，挂单资金不能用于还款。");
    EXPECT_EQ(e.debt, 123456);
}

TEST_F(LifePage, TheBagCardCountsDeliveriesUpToThree) {
    // The first element names the pair type and the bare braces after it follow suit. Seven
    // deliveries still read as 3 of 3, as the count stops at the goal.
    for (auto [done, shown] : {std::pair{0, 0}, {2, 2}, {3, 3}, {7, 3}}) {
        e.deliveries = done;
        build();
        EXPECT_FALSE(
            text_starting("保温箱 · ¥400\n新接订单准时期限延长15秒。\n完成3单外卖可购买，当前" +
                          std::to_string(shown) + " / 3单。")
                .empty())
            << done;
    }
}

TEST_F(LifePage, UpgradeButtonsOpenTheirDialogUntilOwned) {
    build();
    // The home's conditions are not met yet, but the refusal explains them.
    EXPECT_FALSE(button("整修小院")->disabled());
    ASSERT_TRUE(click("整修小院"));
    EXPECT_TRUE(has_text("改善生活"));
    EXPECT_TRUE(
        has_text("花800元整修小院，短休恢复量由30提高到40体力。\n\n购买后仍需保留500元生活费。"));
    click("确认购买");
    // Built anew because the next button belongs to the life page, not to the dialog just
    // confirmed.
    build();
    click("添置保温箱");
    EXPECT_TRUE(
        has_text("花400元添置保温箱，新接外卖的准时期限延长15秒。\n\n购买后仍需保留500元生活费。"));
    // Turning back raises an id too, "life", so the list below holds it after the confirmed
    // purchase.
    click("返回生活情况");
    EXPECT_EQ(actions, (std::vector<std::string>{"upgrade_home", "life"}));

    // Ownership is set by hand: the clicks above are checked for the ids they raise, not for a
    // purchase carried out.
    e.progress.home_improved = true;
    e.progress.insulated_bag = true;
    build();
    EXPECT_EQ(button("整修小院"), nullptr);
    EXPECT_TRUE(button("已经整修")->disabled());
    EXPECT_TRUE(button("已经装备")->disabled());
}

TEST_F(LifePage, TheWaysOut) {
    // The page is rebuilt for each way out, so one button's effect on the panel cannot hide the
    // next button.
    for (auto [caption, id] :
         {std::pair{"保存", "save"}, {"选择目的地", "goals"}, {"背包与辅助装备", "pack"}}) {
        actions.clear();
        build();
        ASSERT_TRUE(click(caption));
        EXPECT_EQ(actions, (std::vector<std::string>{id}));
    }
    build();
    click("回街区");
    EXPECT_FALSE(hud.panel_open);
}

// ---- the shop ----

class Shop : public PageRig {
  protected:
    void open(bool gear) { CitySuppliesPanel::shop(hud, e, gear); }
    // Goes through the item's card, since several cards carry a button with the same caption.
    engine::Button* item_button(const char* name) { return button_in(card_with(name)); }
    // Returns the text of the last label in the item's card, or an empty string if the card is
    // absent. It relies on the shop adding the note after the card's other labels.
    std::string note_of(const char* name) {
        engine::Control* card = card_with(name);
        std::string note;
        if (card != nullptr)
            collect(*card, [&](engine::Control& c) {
                if (auto* l = dynamic_cast<engine::Label*>(&c)) note = l->text;  // the last one
            });
        return note;
    }
};

TEST_F(Shop, TheDailyShelf) {
    // Both needs are cut to whole numbers, not rounded: 64.7 shows as 64 and 71.9 as 71.
    e.supplies.satiety = 64.7;
    e.energy = 71.9;
    // An open buy order ties up money: 10 shares at 1000 fen are ¥100.00, and ¥0.10 more is held
    // with them. Of ¥1500.00 that leaves the ¥1399.90 shown below.
    e.orders.push_back({1, 0, 10, 1000, "buy", 3});
    open(false);
    EXPECT_TRUE(has_text("街角补给 · 花在刀刃上"));
    EXPECT_TRUE(has_text("可用 ¥1399.90   饱食 64/100   体力 71/100"));
    // The shelf on show has a suffix in its caption, so the plain name finds a shelf button only
    // while the other shelf is open.
    EXPECT_NE(button("日常补给 · 当前"), nullptr);
    EXPECT_NE(button("长期装备"), nullptr);
    for (const char* name : {"热包子", "家常便当", "应急口粮", "能量饮料", "便携油桶"})
        EXPECT_NE(card_with(name), nullptr) << name;
    EXPECT_EQ(card_with("轻便跑鞋"), nullptr);
    EXPECT_TRUE(has_text("¥10"));
    EXPECT_TRUE(has_text("现场吃 · 饱食 +20 / 体力 +2"));
    EXPECT_TRUE(
        has_text("饱食每小时消耗4点，低于20会走慢、耗体力更多。补给可随用随买，装备只买一次。"));
}

TEST_F(Shop, ButtonsAndNotesFollowWhatThePlayerHasAndOwes) {
    struct Case {
        const char* what;
        bool gear;
        const char* name;
        void (*set)(CityEconomy&);
        const char* caption;
        bool enabled;
        const char* note;
    };
    // These sit on both sides of each limit. A meal can be bought at a satiety of 99.98 but not at
    // 99.99, and a pack item at 8 held but not at 9.
    const Case cases[] = {
        {"meal", false, "热包子", [](CityEconomy& e) { e.supplies.satiety = 99.98; },
         "买一份并吃掉", true, "现吃现补，不占背包"},
        {"meal when full", false, "家常便当", [](CityEconomy& e) { e.supplies.satiety = 99.99; },
         "买一份并吃掉", false, "吃饱后不可购买"},
        {"pack item", false, "应急口粮", [](CityEconomy& e) { e.supplies.inventory["ration"] = 8; },
         "购买一份", true, "背包 8 / 9"},
        {"pack item full", false, "能量饮料",
         [](CityEconomy& e) { e.supplies.inventory["drink"] = 9; }, "购买一份", false,
         "背包 9 / 9"},
        {"gear", true, "轻便跑鞋", [](CityEconomy&) {}, "购买并装备", true, "购买后留500元"},
        {"owned gear", true, "防洒餐架",
         [](CityEconomy& e) { e.supplies.equipment["rack"] = true; }, "已装备", false, "已生效"},
        {"gear in arrears", true, "减震坐垫", [](CityEconomy& e) { e.debt_plan.arrears = 100; },
         "购买并装备", false, "逾期暂不可买"},
        {"bag before three", true, "送餐保温箱",
         [](CityEconomy& e) {
             // Both obstacles apply here, and the note must name the missing deliveries rather
             // than the arrears.
             e.deliveries = 2;
             e.debt_plan.arrears = 100;
         },
         "购买并装备", false, "完成3单解锁"},
        {"bag after three", true, "送餐保温箱", [](CityEconomy& e) { e.deliveries = 3; },
         "购买并装备", true, "购买后留500元"},
        {"bag owned", true, "送餐保温箱", [](CityEconomy& e) { e.progress.insulated_bag = true; },
         "已装备", false, "已生效"},
    };
    for (const Case& c : cases) {
        // A new economy per case, or gear owned and arrears set in one case would decide the
        // buttons of the next.
        CityEconomy fresh(42);
        e = fresh;
        c.set(e);
        open(c.gear);
        engine::Button* b = item_button(c.name);
        ASSERT_NE(b, nullptr) << c.what;
        EXPECT_EQ(b->caption, c.caption) << c.what;
        EXPECT_EQ(!b->disabled(), c.enabled) << c.what;
        EXPECT_EQ(note_of(c.name), c.note) << c.what;
    }
}

TEST_F(Shop, GearIsCheckedInADialogAndFoodIsBoughtAtOnce) {
    // Below full, so that the meal's button can be pressed.
    e.supplies.satiety = 60;
    open(false);
    ASSERT_TRUE(click(item_button("热包子")));
    // Pressed without opening the shop again: a purchase from this shelf leaves the shelf
    // standing.
    ASSERT_TRUE(click(item_button("便携油桶")));
    EXPECT_EQ(actions, (std::vector<std::string>{"buy_bun", "buy_fuel"}));

    actions.clear();
    open(true);
    ASSERT_TRUE(click(item_button("轻便跑鞋")));
    // Gear raises nothing on the first press. The id comes once the dialog is confirmed.
    EXPECT_TRUE(actions.empty());
    EXPECT_TRUE(has_text("添置轻便跑鞋"));
    EXPECT_TRUE(
        has_text("价格 ¥380.00\n永久装备 · 步速 +12%，步行耗体力 -20%\n\n"
                 "一次购买，持续生效。购买后需留500元生活费。\n临近还款时，先看一眼剩余现金。"));
    ASSERT_NE(button("返回装备货架"), nullptr);
    click("确认购买");
    EXPECT_EQ(actions, (std::vector<std::string>{"buy_shoes"}));
}

TEST_F(Shop, ShelvesSwitchAndTheBackpackOpens) {
    open(false);
    ASSERT_TRUE(click("长期装备"));
    EXPECT_NE(button("长期装备 · 当前"), nullptr);
    EXPECT_NE(card_with("送餐保温箱"), nullptr);
    EXPECT_EQ(card_with("热包子"), nullptr);
    // The shelf buttons redraw the shop themselves, so there is no call to open() in between.
    ASSERT_TRUE(click("日常补给"));
    EXPECT_NE(card_with("热包子"), nullptr);
    click("打开背包");
    EXPECT_EQ(actions, (std::vector<std::string>{"pack"}));
}

// ---- the backpack ----

class Backpack : public PageRig {
  protected:
    void build() { CitySuppliesPanel::backpack(hud, page(), e); }
};

TEST_F(Backpack, ShowsNeedsItemsAndGear) {
    // Cut to whole numbers as in the shop: 45.5 shows as 45 and 80.2 as 80.
    e.supplies.satiety = 45.5;
    e.energy = 80.2;
    e.supplies.inventory["ration"] = 3;
    e.supplies.equipment["rack"] = true;
    // The bag is kept with the progress and the other gear with the supplies, yet both have to
    // appear in the one line of gear.
    e.progress.insulated_bag = true;
    build();
    EXPECT_TRUE(has_text("饱食 45/100   体力 80/100   随身补给"));
    EXPECT_TRUE(has_text("应急口粮 ×3"));
    EXPECT_TRUE(has_text("饱食 +45 / 体力 +5"));
    EXPECT_TRUE(has_text("能量饮料 ×0"));
    EXPECT_TRUE(has_text("停稳出租车后补油 +50%"));
    EXPECT_TRUE(has_text("正在使用的装备"));
    EXPECT_TRUE(has_text(
        "未购买 · 轻便跑鞋    已装备 · 防洒餐架    未购买 · 减震坐垫    已装备 · 送餐保温箱"));
    EXPECT_TRUE(has_text("满体力、吃饱或满油时不会浪费道具。油桶需要坐上出租车并停稳后使用。"));
}

TEST_F(Backpack, UseButtonsFollowWhatIsHeldAndNeeded) {
    struct Case {
        const char* name;
        int64_t held;
        double satiety, energy;
        bool enabled;
    };
    // The ration's button follows satiety alone: at 99.99 it is off although energy is at 50. The
    // drink's follows energy in the same way. The fuel can's button asks only whether one is held.
    const Case cases[] = {
        {"应急口粮", 0, 50, 50, false},
        {"应急口粮", 1, 99.98, 50, true},
        {"应急口粮", 1, 99.99, 50, false},
        {"能量饮料", 1, 50, 99.98, true},
        {"能量饮料", 1, 50, 99.99, false},
        {"便携油桶", 0, 50, 50, false},
        // On foot and full: the model gives the reason when pressed.
        {"便携油桶", 1, 100, 100, true},
    };
    const std::pair<const char*, const char*> ids[] = {
        {"应急口粮", "ration"}, {"能量饮料", "drink"}, {"便携油桶", "fuel"}};
    for (const Case& c : cases) {
        // Sets the three counts each time, so an item held in an earlier case goes back to 0. The
        // std::string makes this a comparison of text; two const char* would be compared by
        // address.
        for (auto [name, id] : ids)
            e.supplies.inventory[id] = name == std::string(c.name) ? c.held : 0;
        e.supplies.satiety = c.satiety;
        e.energy = c.energy;
        build();
        engine::Button* b = button_in(card_with(c.name));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->caption, "使用一份");
        EXPECT_EQ(!b->disabled(), c.enabled)
            << c.name << " " << c.held << " " << c.satiety << " " << c.energy;
    }
}

TEST_F(Backpack, UsingRaisesTheItemsId) {
    e.supplies.inventory["fuel"] = 1;
    build();
    click(button_in(card_with("便携油桶")));
    EXPECT_EQ(actions, (std::vector<std::string>{"use_fuel"}));
}

TEST_F(Backpack, TheStoreIsTrackedFromTheStreet) {
    // Starts as true so that the test fails if the handler is never reached. The handler notes the
    // panel's state at the moment the id is raised, which proves the panel was closed before and
    // not after it.
    bool open_when_raised = true;
    hud.action.connect([&](const std::string& id) {
        if (id == "track_shop") open_when_raised = hud.panel_open;
    });
    build();
    click("导航去便利店");
    EXPECT_EQ(actions, (std::vector<std::string>{"track_shop"}));
    EXPECT_FALSE(open_when_raised);
    build();
    click("回到街区");
    EXPECT_FALSE(hud.panel_open);
}

// ---- every screen with its longest texts ----

void brimming(CityEconomy& e) {
    // 9999999999 fen is ¥99999999.99, the longest sum the pages are tried with here.
    e.cash = 9999999999;
    e.debt = 9999999999;
    e.debt_plan.arrears = 9999999999;
    // A time in minutes, with 1440 to a day: the last minute, 23:59, of a day with five digits.
    e.debt_plan.next_due = 99999 * 1440 + 1439;
    e.progress.repaid = 9999999999;
    e.deliveries = 999;
    e.supplies.satiety = 100;
    e.energy = 100;
    for (const char* id : {"ration", "drink", "fuel"}) e.supplies.inventory[id] = 9;
}

class Longest : public PageRig {};

TEST_F(Longest, LifeShopAndBackpackFit) {
    brimming(e);
    CityLifePanel::build(hud, page(), e);
    EXPECT_EQ(joined(layout_problems()), "") << "life";
    // Arrears and an on-time plan give the page different texts, so the page is measured again
    // without arrears, then once more with the debt gone.
    e.debt_plan.arrears = 0;
    CityLifePanel::build(hud, page(), e);
    EXPECT_EQ(joined(layout_problems()), "") << "life, on schedule";
    e.debt = 0;
    e.debt_plan.sync(e);
    CityLifePanel::build(hud, page(), e);
    EXPECT_EQ(joined(layout_problems()), "") << "life, cleared";
    for (bool gear : {false, true}) {
        CitySuppliesPanel::shop(hud, e, gear);
        EXPECT_EQ(joined(layout_problems()), "") << "shop " << gear;
    }
    CitySuppliesPanel::backpack(hud, page(), e);
    EXPECT_EQ(joined(layout_problems()), "") << "backpack";
    // A new game is the opposite extreme, with its shortest values. It must fit as well.
    CityEconomy fresh(42);
    CitySuppliesPanel::backpack(hud, page(), fresh);
    EXPECT_EQ(joined(layout_problems()), "") << "backpack, new game";
}

}  // namespace
