// A new player's first day, played through the pointer and the keys only: the bot follows the
// guidance, presses interact and the panels' buttons, and rubs the bowls clean. The figures
// are read from the game after each step and checked against the rules.
#include <cmath>

#include "bot.h"
#include "engine/headless/recording_canvas.h"
#include "model/city_places.h"

namespace {

// When there is no line break, find gives npos and substr then returns the whole text, so one-line
// objectives work too.
std::string first_line(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// The latest entry sits at the front of the ledger. The ledger must hold at least one entry, and
// the reference should be used at once, since a later booking can put another entry in front.
const LedgerEntry& newest(CityGame& g) {
    return g.state.economy.ledger.front();
}

}  // namespace

TEST(FirstDay, DishesDeliveryTaxiErrandRestAndSleep) {
    // Declared before the run, so the folder is destroyed after the game that uses it.
    TempFolder t;
    GameRun run(t.dir.string());
    Bot bot(run);
    CityGame& g = run.game;
    // Reads live figures through a pointer, so any "before" value has to be copied out ahead of
    // the press that changes it.
    CityEconomy* e = &g.state.economy;

    ASSERT_TRUE(bot.press("出门，先挣一笔钱"));
    EXPECT_TRUE(g.state.intro_seen);
    EXPECT_EQ(first_line(g.state.objective), "第一份工作 · 去老陈面馆洗碗");
    EXPECT_NE(g.state.objective.find(" · 距离"), std::string::npos) << g.state.objective;

    // The noodle shop and its sink.
    ASSERT_TRUE(bot.go_to("restaurant"));
    EXPECT_EQ(g.hud().interact->caption, "走进面馆");
    bot.interact();
    ASSERT_TRUE(g.state.room);
    EXPECT_EQ(first_line(g.state.objective), "第一份工作 · 去左侧洗碗池");
    EXPECT_EQ(g.state.destination, "wash");
    ASSERT_TRUE(bot.go_to("wash"));
    double energy = e->energy;
    double minute = e->minute;
    bot.interact();
    ASSERT_NE(g.wash(), nullptr);
    ASSERT_TRUE(bot.wash_dishes());
    bot.step();
    // Money is counted in hundredths of a yuan: 9000 here is the 90 yuan of the toast below,
    // taking the cash from 150000 to 159000.
    EXPECT_EQ(e->cash, 150000 + 9000);
    EXPECT_EQ(newest(g).label, "后厨洗碗");
    EXPECT_EQ(newest(g).amount, 9000);
    EXPECT_DOUBLE_EQ(e->energy, energy - 12);
    EXPECT_NEAR(e->minute, minute + 60, 0.5);  // and the few frames since
    EXPECT_EQ(e->dishes, 1);
    EXPECT_EQ(g.state.jobs.today_jobs, 1);
    // No advert service on the desktop: the receipt is a toast and no page opens.
    EXPECT_FALSE(g.hud().panel_open);
    EXPECT_EQ(g.last_toast(), "三只碗洗干净了，收入 +90 元。");
    EXPECT_EQ(first_line(g.state.objective), "老陈面馆 · 选外卖订单 / 后厨洗碗");

    // A delivery from the counter.
    ASSERT_TRUE(bot.go_to("counter"));
    bot.interact();
    ASSERT_TRUE(bot.press("接这单"));
    ASSERT_TRUE(g.state.jobs.food);
    ASSERT_NE(g.transition(), nullptr);
    EXPECT_EQ(g.transition()->kind, "pickup");
    ASSERT_TRUE(bot.watch_scene());
    EXPECT_EQ(g.state.destination, "exit");
    // rfind from position 0 finds only a prefix. The text stops at the slash because the order may
    // have one stop or two.
    EXPECT_EQ(first_line(g.state.objective).rfind("外卖1/", 0), 0u) << g.state.objective;
    ASSERT_TRUE(bot.go_to("exit"));
    bot.interact();
    ASSERT_FALSE(g.state.room);
    // Taken once for the whole order, not per stop: an unpaid first stop must leave this figure
    // unchanged, and the final payment is measured from it as well.
    int64_t cash = e->cash;
    // The game names the next stop here and leaves it empty once the order is done, which ends the
    // loop.
    while (!g.state.delivery.empty()) {
        std::string stop = g.state.delivery;
        ASSERT_TRUE(bot.go_to(stop)) << stop;
        // At some stops the customer has to be called first. The hand-over prompt comes up only
        // after a wait, so the bot polls for the caption instead of pressing again straight away.
        if (g.hud().interact->caption == "联系顾客开门") {
            bot.interact();
            ASSERT_TRUE(
                bot.wait_for([&] { return g.hud().interact->caption == "把餐交给顾客"; }, 5));
        }
        // Copied before the press, because settling the order may clear it while its pay, tip and
        // name are still needed for the checks.
        FoodOrder order = *g.state.jobs.food;
        energy = e->energy;
        bot.interact();
        ASSERT_NE(g.transition(), nullptr);
        if (g.transition()->kind == "delivery") {
            // Using up exactly the allowed time still counts as punctual; only going beyond it
            // loses the tip.
            bool late = order.elapsed > order.seconds;
            // The base pay is owed in full, while the tip shrinks with the food's condition. A tip
            // of 500 at integrity 90 adds 450 when on time and 0 when late. Dividing by 100.0
            // keeps the fraction until llround.
            int64_t pay =
                order.pay + (late ? 0 : std::llround(order.tip * order.integrity / 100.0));
            EXPECT_EQ(e->cash, cash + pay);
            EXPECT_EQ(newest(g).amount, pay);
            EXPECT_EQ(newest(g).label.rfind(order.name, 0), 0u);
            EXPECT_DOUBLE_EQ(e->energy, energy - 7);
            EXPECT_NE(g.transition()->detail.find("· 新线索已记入手机"), std::string::npos);
        } else {
            EXPECT_EQ(e->cash, cash);  // a first stop of two pays nothing yet
        }
        ASSERT_TRUE(bot.watch_scene());
        EXPECT_FALSE(g.hud().panel_open);
    }
    EXPECT_EQ(e->deliveries, 1);
    // The order counts as one job however many stops it had, which leaves the taxi fare to be the
    // third.
    EXPECT_EQ(g.state.jobs.today_jobs, 2);

    // A taxi fare: the third job of the day, with its bonus.
    ASSERT_TRUE(bot.go_to("taxi"));
    bot.interact();
    ASSERT_TRUE(bot.press("接这单"));
    ASSERT_TRUE(g.player().driving());
    ASSERT_TRUE(g.state.jobs.trip);
    EXPECT_EQ(g.state.taxi_stage, TaxiStage::pickup);
    // A copy, since the name is still compared with the ledger after the trip has been settled.
    TaxiTrip trip = *g.state.jobs.trip;
    EXPECT_EQ(first_line(g.state.objective),
              trip.name + " · 去" + std::string(CityJobs::stop_name(trip.from)) + "接人");
    ASSERT_TRUE(bot.go_to(trip.from));
    EXPECT_EQ(g.hud().interact->caption, "请乘客上车");
    bot.interact();
    EXPECT_EQ(g.state.taxi_stage, TaxiStage::passenger);
    ASSERT_TRUE(bot.go_to(trip.to));
    EXPECT_EQ(g.hud().interact->caption, "送达乘客");
    // Asked for just before the press that settles it, so the expected total comes from the trip
    // as it stands on arrival.
    FareResult fare = g.state.jobs.fare();
    cash = e->cash;
    energy = e->energy;
    bot.interact();
    EXPECT_EQ(g.state.taxi_stage, TaxiStage::returning);
    EXPECT_EQ(e->rides, 1);
    // One press books both sums. The fare goes in first and the bonus second, so the bonus is the
    // newest entry and the fare is at index 1.
    EXPECT_EQ(e->cash, cash + fare.total + CityJobs::DAILY_BONUS);
    EXPECT_EQ(newest(g).label, "完成今日三单奖励");
    EXPECT_EQ(e->ledger[1].label, trip.name);
    EXPECT_EQ(e->ledger[1].amount, fare.total);
    EXPECT_DOUBLE_EQ(e->energy, energy - 10);
    EXPECT_EQ(g.state.jobs.today_jobs, 3);
    EXPECT_FALSE(g.hud().panel_open);
    // The toast gives the fare alone, without the bonus.
    EXPECT_EQ(g.last_toast(), "车费已结算 +" + CityEconomy::money(fare.total));
    // The job is paid, but the player is still driving. Only interacting back at the taxi stand
    // ends the stage and puts them on foot for the next errand.
    ASSERT_TRUE(bot.go_to("taxi"));
    bot.interact();
    EXPECT_FALSE(g.player().driving());
    EXPECT_EQ(g.state.taxi_stage, TaxiStage::none);

    // An errand from the notice board.
    ASSERT_TRUE(bot.go_to("board"));
    bot.interact();
    ASSERT_TRUE(bot.press("接这单"));
    ASSERT_TRUE(g.state.jobs.errand);
    // Copied because delivering empties the optional, and the pay and name are checked after that.
    Errand errand = *g.state.jobs.errand;
    EXPECT_EQ(first_line(g.state.objective),
              errand.name + " · 取件：" + std::string(city_places::title_of(errand.pickup)));
    ASSERT_TRUE(bot.go_to(errand.pickup));
    EXPECT_EQ(g.hud().interact->caption, "领取委托物品");
    bot.interact();
    ASSERT_TRUE(bot.go_to(errand.target));
    EXPECT_EQ(g.hud().interact->caption, "送达委托物品");
    cash = e->cash;
    energy = e->energy;
    bot.interact();
    EXPECT_FALSE(g.state.jobs.errand);
    // The fourth job brings its own pay and nothing more: the bonus is not paid again.
    EXPECT_EQ(e->cash, cash + errand.pay);
    EXPECT_EQ(newest(g).label, errand.name);
    EXPECT_DOUBLE_EQ(e->energy, energy - 6);
    EXPECT_EQ(g.state.jobs.today_jobs, 4);
    EXPECT_FALSE(g.hud().panel_open);

    // Home: two hours' rest, then the night.
    ASSERT_TRUE(bot.go_to("home"));
    energy = e->energy;
    minute = e->minute;
    int64_t day = e->day;
    bot.interact();
    // Capture starts after the panel is opened and just before the press, because the marker must
    // be the very first output.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(bot.press("歇两个小时"));
    std::string marker = testing::internal::GetCapturedStdout();
    EXPECT_EQ(marker.rfind("REST_SETTLED ", 0), 0u) << marker;
    ASSERT_NE(g.transition(), nullptr);
    EXPECT_EQ(g.transition()->kind, "rest");
    // Rest adds 30 but stops at 100, so 60 becomes 90 and 85 becomes 100.
    EXPECT_DOUBLE_EQ(e->energy, std::min(100.0, energy + 30));
    // Compared as minutes since the start of day 1, so a rest that crosses midnight still adds up:
    // day 1 at minute 1380 gives 1500.
    EXPECT_NEAR(e->total_minutes(), (day - 1) * 1440 + minute + 120, 0.1);
    ASSERT_TRUE(bot.watch_scene());
    bot.interact();
    ASSERT_TRUE(bot.press("睡到早上 9 点"));
    ASSERT_NE(g.transition(), nullptr);
    EXPECT_EQ(g.transition()->kind, "night");
    // Counted from the day noted before the rest, not from the moment of going to bed.
    EXPECT_EQ(e->day, day + 1);
    EXPECT_EQ(e->clock_text(), "09:00");
    EXPECT_DOUBLE_EQ(e->energy, 100.0);
    ASSERT_TRUE(bot.watch_scene());
    EXPECT_EQ(g.state.jobs.today_jobs, 0);
}

// With no advert service nothing on screen speaks of adverts or sponsors, a job's receipt
// opens no page, and nothing reopens at the next start.
TEST(FirstDay, ADesktopGameSpeaksOfNoAdvertsAndReopensNothing) {
    TempFolder t;
    // Returns the matching texts and not just a count, so a failed comparison prints the wording
    // that was found.
    auto advert_texts = [](GameRun& run) {
        std::vector<std::string> found;
        for (const std::string& text : run.backend.recording().texts())
            if (text.find("广告") != std::string::npos || text.find("赞助") != std::string::npos)
                found.push_back(text);
        return found;
    };
    {
        GameRun run(t.dir.string());
        Bot bot(run);
        CityGame& g = run.game;
        ASSERT_TRUE(bot.press("出门，先挣一笔钱"));
        // Past the sponsor board on the way: a picture, no label, nothing to press.
        g.player().jump_to(city_places::find_place("sponsor")->pos);
        // The jump only moves the player; the frames after it let the nearest place and the drawn
        // texts catch up before they are checked.
        bot.step(2);
        EXPECT_EQ(advert_texts(run), std::vector<std::string>{});
        EXPECT_EQ(g.state.nearest, "");
        ASSERT_TRUE(bot.go_to("restaurant"));
        bot.interact();
        ASSERT_TRUE(bot.go_to("wash"));
        bot.interact();
        ASSERT_TRUE(bot.wash_dishes());
        bot.step();
        EXPECT_FALSE(g.hud().panel_open);
        EXPECT_EQ(advert_texts(run), std::vector<std::string>{});
        ASSERT_TRUE(bot.go_to("counter"));
        bot.interact();
        ASSERT_TRUE(bot.press("接这单"));
        ASSERT_TRUE(bot.watch_scene());
        ASSERT_TRUE(bot.go_to("exit"));
        bot.interact();
        // An order has at most two stops, so the bound keeps a delivery that never completes from
        // looping for ever; the count after the loop would then fail.
        for (int stop = 0; stop < 2 && g.state.jobs.food; ++stop) {
            ASSERT_TRUE(bot.go_to(g.state.delivery));
            if (g.hud().interact->caption == "联系顾客开门") {
                bot.interact();
                ASSERT_TRUE(
                    bot.wait_for([&] { return g.hud().interact->caption == "把餐交给顾客"; }));
            }
            bot.interact();
            ASSERT_NE(g.transition(), nullptr);
            ASSERT_TRUE(bot.watch_scene());
            EXPECT_FALSE(g.hud().panel_open);
        }
        EXPECT_EQ(g.state.economy.deliveries, 1);
        EXPECT_TRUE(g.state.rewards.offer.empty());
        bot.press("帮助");
        EXPECT_EQ(advert_texts(run), std::vector<std::string>{});
        // The close request is followed by a frame so the game can handle it before the run is
        // destroyed at the end of this block.
        run.backend.request_close();
        bot.step();
    }
    // Starts on the same folder, so it finds whatever the first run left there.
    GameRun again(t.dir.string());
    Bot bot(again);
    // Nothing is pressed; the frames give a panel that opens late the time to appear before the
    // checks.
    bot.step(30);
    EXPECT_FALSE(again.game.hud().panel_open);
    EXPECT_EQ(advert_texts(again), std::vector<std::string>{});
}
