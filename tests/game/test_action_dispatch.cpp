// Every action id through the root's dispatcher, and the guards that stop them all.
#include <filesystem>
#include <functional>

#include "game_harness.h"
#include "model/city_places.h"

namespace {

// The title of the open panel (the first label on it), or "" when none is open.
std::string panel_title(CityGame& g) {
    // Only labels that sit directly in a child of the overlay are looked at, and the first in
    // child order wins. A title nested deeper reads as "", just like no panel.
    if (!g.hud().panel_open || g.hud().overlay == nullptr) return "";
    for (const auto& panel : g.hud().overlay->children())
        for (const auto& child : panel->children())
            if (auto* l = dynamic_cast<engine::Label*>(child.get())) return l->text;
    return "";
}

struct Effect {
    std::string panel;  // title of the panel left open, "" for none
    std::string toast;  // the toast left, "" to not check
};

// Both parts outlive the action that set them, so the caller closes the panel and blanks the toast
// before the action it wants to measure.
Effect effect_of(CityGame& g) {
    return {panel_title(g), g.last_toast()};
}

}  // namespace

TEST(ActionDispatch, EachIdDoesWhatItSays) {
    struct Case {
        const char* id;
        const char* panel;
        const char* toast;  // nullptr: not checked
    };
    // The rows run in order on one game, so what one changes is there for the next. An empty toast
    // is a claim that nothing was said; nullptr makes no claim.
    const Case cases[] = {
        {"phone", "我的手机", nullptr},
        {"life", "我的手机", nullptr},
        {"pack", "我的手机", nullptr},
        {"help", "在街区里生活", nullptr},
        {"save", "", "进度已保存"},
        {"toggle_motion", "", "已改为简短过场。"},
        {"shop", "", "请步行到便利店或夜市，再购买补给和装备。"},
        {"shop_gear", "", "请步行到便利店或夜市，再购买补给和装备。"},
        {"buy_bun", "", "请步行到便利店或夜市，再购买补给和装备。"},
        {"use_fuel", "我的手机", "请坐上出租车并停稳，再使用油桶。"},
        {"repay_0", "我的手机", "没有需要偿还的欠款。"},
        {"upgrade_home", "我的手机", "先还清欠款，再攒到2000元备用金。"},
        {"upgrade_boat", "我的手机", "暂时没有这项改善。"},
        // On foot the taxi's ids do nothing; malformed and unknown ids neither.
        {"taxi_menu", "", ""},
        {"recover_help", "", ""},
        {"recover", "", ""},
        {"refuel", "", ""},
        {"repay_abc", "", ""},
        {"repay_-5", "", ""},
        {"continue", "", ""},
        {"no_such_id", "", ""},
        {"food:x", "", ""},
        {"taxi:1:2", "", ""},
        {"interact", "回到小院", nullptr},  // the game starts beside the home
    };
    TempFolder t;
    GameRun run(t.dir.string());
    run.dismiss_intro();
    // Fuel is in the pack so that the use_fuel row is refused with a can in hand, for being on
    // foot.
    run.game.state.economy.supplies.inventory["fuel"] = 1;
    for (const Case& c : cases) {
        // Without these two resets, an id that does nothing would show the panel and toast of the
        // row before, and the rows that expect "" would fail.
        run.game.hud().close_panel();
        run.game.toast("");
        int64_t cash = run.game.state.economy.cash;
        run.game.on_action(c.id);
        Effect e = effect_of(run.game);
        EXPECT_EQ(e.panel, c.panel) << c.id;
        // The null test is needed for more than skipping: comparing a std::string with a null char
        // pointer is undefined behaviour.
        if (c.toast != nullptr) {
            EXPECT_EQ(e.toast, c.toast) << c.id;
        }
        // No id in the table may move money, and that includes the refused purchase and repayment.
        EXPECT_EQ(run.game.state.economy.cash, cash) << c.id;
    }
}

TEST(ActionDispatch, SettingsFlipAndAreSaved) {
    TempFolder t;
    GameRun run(t.dir.string());
    run.game.on_action("careful");
    run.game.on_action("intro");
    run.game.on_action("track_park");
    // The save comes after the two settings are changed and before the second game opens the same
    // folder, which can learn of them only from disk.
    run.game.saving().save_now();
    EXPECT_TRUE(run.game.state.careful_mode);
    EXPECT_TRUE(run.game.state.intro_seen);
    EXPECT_EQ(run.game.state.tracked_destination, "park");
    // An id that names no city place is ignored and does not clear the choice, so the park set
    // above stays tracked until track_auto empties it.
    run.game.on_action("track_exit");  // a kitchen spot, not a place of the city
    EXPECT_EQ(run.game.state.tracked_destination, "park");
    run.game.on_action("track_auto");
    EXPECT_EQ(run.game.state.tracked_destination, "");
    // The setting is flipped twice, so the last toast has to be the one for full scenes; a single
    // flip gives the short-scene toast of the table above.
    run.game.on_action("toggle_motion");
    run.game.on_action("toggle_motion");
    EXPECT_EQ(run.game.last_toast(), "已开启完整过场动画。");
    GameRun again(t.dir.string());
    EXPECT_TRUE(again.game.state.careful_mode);
    EXPECT_TRUE(again.game.state.intro_seen);
}

TEST(ActionDispatch, GuardsIgnoreEveryIdQuitAndInteractToo) {
    const char* ids[] = {"phone", "help", "quit", "interact", "careful", "save", "track_park"};
    enum class Guard { Gate, Video, Scene };
    // Each guard gets its own folder and game, so exactly one guard is raised at a time and an
    // effect let through by one cannot be blamed on another.
    for (Guard guard : {Guard::Gate, Guard::Video, Guard::Scene}) {
        TempFolder t;
        GameRun run(t.dir.string());
        run.dismiss_intro();
        if (guard == Guard::Gate) run.game.compliance().locked = true;
        if (guard == Guard::Video) run.game.ads().phase = "loading";
        if (guard == Guard::Scene) run.game.scenes().play({"rest", "歇", ""});
        for (const char* id : ids) run.game.on_action(id);
        // Each check answers for some of the ids: the panel for phone, help and interact (the game
        // starts beside the home), then quit, careful, track_park, and last the toast of save.
        EXPECT_FALSE(run.game.hud().panel_open);
        EXPECT_FALSE(run.app.quit_requested());
        EXPECT_FALSE(run.game.state.careful_mode);
        EXPECT_EQ(run.game.state.tracked_destination, "");
        EXPECT_NE(run.game.last_toast(), "进度已保存");
    }
}

TEST(ActionDispatch, ThePhoneWaitsForTheCarToStand) {
    TempFolder t;
    GameRun run(t.dir.string());
    run.dismiss_intro();
    run.game.player().set_driving(true);
    run.game.state.taxi_stage = TaxiStage::returning;
    for (const char* id : {"phone", "life", "goals", "pack"}) {
        run.game.hud().close_panel();
        // The speed is set again for each id, and no frame is run before the action, so the action
        // sees exactly this value.
        run.game.player().velocity = {6, 0};
        run.game.on_action(id);
        EXPECT_FALSE(run.game.hud().panel_open) << id;
        EXPECT_EQ(run.game.last_toast(), "先停稳，再查看手机和目标。") << id;
    }
    // Speeds 5 and 6 bracket the limit from both sides: at 5 the car counts as standing, at 6 as
    // moving. The taxi menu is held to the same pair below, with its own toast.
    run.game.player().velocity = {5, 0};
    run.game.on_action("phone");
    EXPECT_TRUE(run.game.hud().panel_open);
    run.game.hud().close_panel();
    run.game.player().velocity = {6, 0};
    run.game.on_action("taxi_menu");
    EXPECT_EQ(run.game.last_toast(), "停稳后查看调度。");
    run.game.player().velocity = {5, 0};
    run.game.on_action("taxi_menu");
    EXPECT_EQ(panel_title(run.game), "出租车调度");
}

TEST(ActionDispatch, ThePhoneKeyLeavesTheWashGameRunning) {
    TempFolder t;
    GameRun run(t.dir.string());
    run.dismiss_intro();
    // The room changes before the jump, because the wash spot is looked up among the inside places
    // and its position belongs to that room.
    run.game.job_flow().change_room(true);
    run.game.player().jump_to(city_places::find_inside("wash")->pos);
    run.tap(SDL_SCANCODE_E);
    // This stops the test if the wash never started, since the checks after the Tab key would then
    // say nothing about keeping it running.
    ASSERT_NE(run.game.wash(), nullptr);
    run.tap(SDL_SCANCODE_TAB);
    EXPECT_NE(run.game.wash(), nullptr);
    EXPECT_FALSE(run.game.hud().panel_open);
    EXPECT_EQ(run.game.last_toast(), "先停稳，再查看手机和目标。");
}

TEST(ActionDispatch, TradesAndOrdersReachTheMarket) {
    TempFolder t;
    GameRun run(t.dir.string());
    run.dismiss_intro();
    CityEconomy& e = run.game.state.economy;
    run.game.hud().trade.emit(0, 10, true);  // 08:00: the market is closed
    EXPECT_EQ(e.holdings[0], 0);
    EXPECT_NE(run.game.last_toast(), "交易完成，已记入账本。");
    // 08:00 plus 120 minutes is 10:00, when the same trade that was just refused goes through.
    e.advance_minutes(120);
    run.game.hud().trade.emit(0, 10, true);
    EXPECT_EQ(run.game.last_toast(), "交易完成，已记入账本。");
    EXPECT_EQ(e.holdings[0], 10);
    EXPECT_EQ(panel_title(run.game), "我的手机");
    // The sale needs the ten units bought above. At twice the current price it is not filled at
    // once, so it stays in the list to be withdrawn.
    run.game.hud().order.emit(0, 10, e.prices[0] * 2, "sell");
    EXPECT_EQ(run.game.last_toast(), "委托已提交，可在委托页查看或撤销。");
    ASSERT_EQ(e.orders.size(), 1u);
    run.game.toast("");
    // Just one order exists, so its id plus 100 matches none. The toast was blanked first, which
    // lets "" show that nothing was said.
    run.game.hud().cancel_order.emit(e.orders[0].id + 100);  // unknown: nothing
    EXPECT_EQ(run.game.last_toast(), "");
    run.game.hud().cancel_order.emit(e.orders[0].id);
    EXPECT_EQ(run.game.last_toast(), "委托已撤销，冻结的资金或持仓已释放。");
    EXPECT_TRUE(e.orders.empty());
}

TEST(ActionDispatch, QuitSavesThenQuits) {
    TempFolder t;
    GameRun run(t.dir.string(), {});
    run.game.on_action("quit");
    EXPECT_TRUE(run.app.quit_requested());
    EXPECT_TRUE(std::filesystem::exists(t.save_path()));
}

// What the player is told decides nothing on disk: only an operation that did something
// writes the save, a refused one leaves it as it was.
TEST(ActionDispatch, OnlyWhatWasDoneIsSaved) {
    struct Case {
        const char* name;
        std::function<void(GameRun&)> act;
        bool written;
    };
    // The helpers return closures that run later, from the table, so the action is captured by
    // value; a reference to the parameter would dangle once the helper returned.
    auto id = [](const char* action) { return [action](GameRun& r) { r.game.on_action(action); }; };
    auto at_shop = [](const char* action) {
        return [action](GameRun& r) {
            // Nothing moves the player back afterwards, so the row that buys away from the shop
            // has to come before the rows that use this helper.
            r.game.player().jump_to(city_places::find_place("shop")->pos);
            r.game.on_action(action);
        };
    };
    auto at_place = [](const char* place, const char* action) {
        return [place, action](GameRun& r) {
            r.game.player().jump_to(city_places::find_place(place)->pos);
            r.game.on_action(action);
        };
    };
    auto talk = [&](GameRun& r) {
        r.game.hud().close_panel();
        at_place("newsstand", "interact")(r);
    };
    auto at_board = [](const char* action) {
        return [action](GameRun& r) {
            r.game.player().jump_to(city_places::find_place("board")->pos);
            r.game.on_action(action);
        };
    };
    auto open_market = [](GameRun& r) {
        CityEconomy& e = r.game.state.economy;
        // The clock moves only when the market is closed, so rows that follow an open one do not
        // push it two hours further each time.
        if (!e.open()) e.advance_minutes(120);
    };
    // Order matters here: all rows share one game. The limit sale uses the units bought by "a
    // trade", and the second talk is refused because the first already gave the day's news.
    const Case cases[] = {
        {"repay nothing", id("repay_0"), false},
        {"repay all but the living money", id("repay_100001"), false},
        {"repay", id("repay_10000"), true},
        {"home before the reserve", id("upgrade_home"), false},
        {"unknown upgrade", id("upgrade_boat"), false},
        {"fuel on foot", id("use_fuel"), false},
        {"a drink when rested", id("use_drink"), false},
        {"a drink when tired",
         [](GameRun& r) {
             // Tiredness is the only thing changed from the row before, whose refusal must also
             // have left the single drink in the pack.
             r.game.state.economy.energy = 50;
             r.game.on_action("use_drink");
         },
         true},
        {"shop away from the shop", id("buy_bun"), false},
        {"no such item", at_shop("buy_boat"), false},
        {"gear past the reserve",
         [&](GameRun& r) {
             r.game.state.economy.cash = 60000;
             at_shop("buy_shoes")(r);
         },
         false},
        {"a ration", at_shop("buy_ration"), true},
        {"gear",
         [&](GameRun& r) {
             // The same shoes were refused at 60000; only with 150000 does the purchase leave
             // enough in reserve.
             r.game.state.economy.cash = 150000;
             at_shop("buy_shoes")(r);
         },
         true},
        {"a trade while closed",
         [](GameRun& r) {
             // 480 minutes is 08:00, before opening. The next row's open_market then brings the
             // clock to 600, which is 10:00.
             r.game.state.economy.minute = 480;
             r.game.hud().trade.emit(0, 10, true);
         },
         false},
        {"a trade",
         [&](GameRun& r) {
             open_market(r);
             r.game.hud().trade.emit(0, 10, true);
         },
         true},
        {"a sale of more than is held",
         [&](GameRun& r) {
             // The rows so far have bought only stock 0, so there are not ten units of stock 1 to
             // sell.
             open_market(r);
             r.game.hud().trade.emit(1, 10, false);
         },
         false},
        {"an order out of bounds", [](GameRun& r) { r.game.hud().order.emit(0, 10, 1, "buy"); },
         false},
        {"an order",
         [](GameRun& r) {
             r.game.hud().order.emit(0, 10, r.game.state.economy.prices[0] * 2, "sell");
         },
         true},
        {"cancelling no order", [](GameRun& r) { r.game.hud().cancel_order.emit(999); }, false},
        {"an errand done today",
         [&](GameRun& r) {
             r.game.state.jobs.sync_day(r.game.state.economy.day);
             // The list is filled after sync_day, so that a change of day handled there cannot
             // wipe the entry before the errand is tried.
             r.game.state.jobs.completed_errands = {3};
             at_board("errand:3")(r);
         },
         false},
        {"an errand", at_board("errand:0"), true},
        {"the day's news", talk, true},
        {"the same news again", talk, false},
        {"no scrap to sell", at_place("recycle", "fun_sell"), false},
        {"scrap sold",
         [&](GameRun& r) {
             r.game.state.leisure.scrap = 2;
             at_place("recycle", "fun_sell")(r);
         },
         true},
    };
    TempFolder t;
    GameRun run(t.dir.string());
    run.dismiss_intro();
    run.game.state.economy.supplies.inventory["drink"] = 1;
    run.game.state.economy.supplies.inventory["fuel"] = 1;
    for (const Case& c : cases) {
        // Saving first settles whatever earlier rows changed, and removing the file then makes its
        // mere existence the proof that this row wrote one.
        ASSERT_TRUE(run.game.saving().save_now()) << c.name;
        ASSERT_TRUE(std::filesystem::remove(t.save_path())) << c.name;
        c.act(run);
        // A write may still be pending when the action returns; without the flush it could be
        // missed and a saving row would look like a refused one.
        run.game.store().flush();
        EXPECT_EQ(std::filesystem::exists(t.save_path()), c.written)
            << c.name << ": " << run.game.last_toast();
    }
}

// The dialogs' and toasts' figures are made from the rules' constants; the words stay put.
TEST(ActionDispatch, TheFiguresReadAsTheyAlwaysHave) {
    TempFolder t;
    GameRun run(t.dir.string());
    run.dismiss_intro();
    auto shown = [&run](const std::string& text) {
        bool found = false;
        // A std::function is used because the walk calls itself by name. Unlike panel_title it
        // goes down to any depth, and it matches part of a label's text.
        std::function<void(const engine::Control&)> walk = [&](const engine::Control& c) {
            if (const auto* l = dynamic_cast<const engine::Label*>(&c))
                found = found || l->text.find(text) != std::string::npos;
            for (const auto& child : c.children()) walk(*child);
        };
        if (run.game.hud().overlay != nullptr) walk(*run.game.hud().overlay);
        return found;
    };
    run.game.on_action("help");
    EXPECT_TRUE(shown("现实每秒流逝 4.5 分钟游戏时间"));
    // The line break at the end of the expected text is part of the match, so it also fixes that
    // nothing follows the sentence on its line.
    EXPECT_TRUE(shown("每两天自动还款 1000 元，留下 100 元饭钱，不足部分从之后的收入里补扣。\n"));
    EXPECT_TRUE(shown("饱食 100 为饱，低于 20 时走得慢、累得快。\n"));
    EXPECT_TRUE(shown("目标按钮打开四个城区的地图，跨区坐公交 3 元。\n"));
    run.game.on_action("restart");
    EXPECT_TRUE(
        shown("从第 1 天重新开始：现金 1500 元，欠款 3000 元。\n"
              "现在的进度会另存为 city-save.previous.json，放在存档旁边。"));

    run.game.hud().close_panel();
    run.game.player().set_driving(true);
    run.game.state.taxi_stage = TaxiStage::pickup;
    // Both rescue texts speak of cancelling an order, so one is really accepted first, with the
    // player in the taxi and on the way to a pickup.
    ASSERT_TRUE(run.game.state.jobs.accept_taxi(0));
    run.game.on_action("taxi_menu");
    EXPECT_TRUE(shown("救援会取消本单，收费 40 元；不足部分记入欠款。"));
    run.game.on_action("recover_help");
    EXPECT_TRUE(shown("救援会取消当前订单，把车送回出租车站。\n\n收费 40 元，不足部分记入欠款。"));
    run.game.hud().close_panel();
    run.game.on_action("recover");
    // The fee of 40 yuan has to read the same in three places: the taxi menu, the question before
    // the rescue, and this toast after it.
    EXPECT_EQ(run.game.last_toast(), "已回到车站，订单取消。救援费 40 元已结算。");
}
