// Interacting at places and the job flow, through the interact key and the action ids that
// the panels raise.
#include <cmath>
#include <filesystem>

#include "game_harness.h"
#include "model/city_places.h"

namespace {

// Street places are looked up first, then the spots inside the shop, so callers need not know
// which table an id is in. The id has to be in one of the two, because the second lookup is
// dereferenced without a check.
Vec2 spot(std::string_view id) {
    if (const auto* p = city_places::find_place(id)) return p->pos;
    return city_places::find_inside(id)->pos;
}

// Stands the player at a place (inside the shop for its spots) and lets a frame pass.
void stand_at(GameRun& run, std::string_view id, Vec2 offset = {}) {
    // An id found among the inside spots means the player must be in the room. The room is
    // switched only when it differs from the present one, and before the jump, so the jump decides
    // the final position.
    bool inside = city_places::find_inside(id) != nullptr;
    if (inside != run.game.state.room) run.game.job_flow().change_room(inside);
    run.game.player().jump_to(spot(id) + offset);
    // The frame is needed because tests read state.nearest and the caption of the interact button
    // straight after this call.
    run.app.step(1.0 / 60.0);
}

void press_interact(GameRun& run) {
    run.tap(SDL_SCANCODE_E);
}

// A new game of its own, the intro put away.
struct Fresh {
    // The folder is declared before the run because the run is built from its path. Members are
    // destroyed in reverse order, so the game is gone before its folder goes.
    TempFolder t;
    GameRun run{t.dir.string()};
    CityGame& g = run.game;
    Fresh() { run.dismiss_intro(); }
};

}  // namespace

TEST(PlaceInteractions, EachPlaceChecksInItsOwnOrder) {
    struct Case {
        const char* place;
        bool busy;
        double energy;
        const char* toast;
    };
    const Case cases[] = {
        {"counter", true, 5, "先完成手上的订单，再接新活。"},
        {"counter", false, 6.9, "太累了，先回家休息或买便当。"},
        {"wash", true, 11.9, "洗碗需要 12 体力，先休息一下。"},
        {"wash", true, 50, "先完成手上的订单。"},
        {"taxi", true, 5, "先把手里的活干完，再来接客。"},
        {"taxi", false, 9.9, "开车需要精神，先恢复到 10 体力。"},
        {"board", true, 50, "先完成手上的订单，再接街坊委托。"},
        {"clinic", false, 50, "护士：诊所经常需要热餐。街坊公告栏还有取药的委托。"},
        {"gas", false, 50, "师傅：开车来这里，30 元补充 50% 油量。"},
    };
    for (const Case& c : cases) {
        // Each row gets its own game, so the errand and energy of one row cannot decide the answer
        // in the next.
        Fresh f;
        if (c.busy) f.g.state.jobs.accept_errand(0);
        f.g.state.economy.energy = c.energy;
        stand_at(f.run, c.place);
        // If another place were nearest, the toast below would be that place's answer, so the test
        // stops here.
        ASSERT_EQ(f.g.state.nearest, c.place);
        press_interact(f.run);
        EXPECT_EQ(f.g.last_toast(), c.toast) << c.place;
        // None of these rows may open a panel or start the wash game, including the clinic and gas
        // rows, where the answer is only talk.
        EXPECT_FALSE(f.g.hud().panel_open) << c.place;
        EXPECT_EQ(f.g.wash(), nullptr) << c.place;
    }
}

// The reach is tested on both sides of its edge: 94.0 units from the place still takes the job,
// 94.01 does not. The other rows refuse for low energy, for the wrong place, or for an id with a
// missing, negative, doubled, non-numeric or unknown part.
TEST(PlaceInteractions, AcceptingAJobChecksPlaceAndEnergy) {
    struct Case {
        const char* id;
        const char* at;
        double off;  // units east of the place
        double energy;
        bool taken;
    };
    const Case cases[] = {
        {"errand:0", "board", 94.0, 50, true},   {"errand:0", "board", 94.01, 50, false},
        {"taxi:0", "taxi", 94.0, 50, true},      {"taxi:0", "taxi", 94.01, 50, false},
        {"taxi:0", "taxi", 0, 9.9, false},       {"food:0", "counter", 94.0, 50, true},
        {"food:0", "counter", 94.01, 50, false}, {"food:0", "counter", 0, 6.9, false},
        {"food:0", "board", 0, 50, false},  // not inside the shop
        {"errand:0", "counter", 0, 50, false},   {"food:", "counter", 0, 50, false},
        {"food:-1", "counter", 0, 50, false},    {"food:1:2", "counter", 0, 50, false},
        {"food:abc", "counter", 0, 50, false},   {"boat:1", "counter", 0, 50, false},
    };
    for (const Case& c : cases) {
        Fresh f;
        f.g.state.economy.energy = c.energy;
        stand_at(f.run, c.at, {c.off, 0});
        f.g.on_action(c.id);
        // A row names one kind of job, but all three are looked at, so a refused id that started a
        // different kind of job would fail as well.
        bool taken = f.g.state.jobs.errand || f.g.state.jobs.trip || f.g.state.jobs.food;
        EXPECT_EQ(taken, c.taken) << c.id << " at " << c.at << " +" << c.off;
        // Just one row meets this condition, the taxi with 9.9 energy. The other refusals are
        // checked by their effect alone.
        if (std::string(c.id) == "taxi:0" && c.energy < 10) {
            EXPECT_EQ(f.g.last_toast(), "体力不足，先还车休息。");
        }
    }
}

// The player starts 60 units from the stand, within reach, and must end exactly on it once the
// order is taken. A later order, taken while the car is already out, must leave the position
// alone.
TEST(PlaceInteractions, ATaxiFromTheStandPutsThePlayerOnItAndADispatchKeepsTheCar) {
    Fresh f;
    stand_at(f.run, "taxi", {60, 0});
    f.g.on_action("taxi:2");
    ASSERT_TRUE(f.g.state.jobs.trip);
    EXPECT_TRUE(f.g.player().driving());
    EXPECT_EQ(f.g.state.taxi_stage, TaxiStage::pickup);
    EXPECT_EQ(f.g.player().position(), spot("taxi"));
    EXPECT_EQ(f.g.last_toast(), "去北街站牌接人。松手即刹车，转弯自动减速。");
    // Working already: the one-job rule.
    f.g.on_action("taxi:3");
    EXPECT_EQ(f.g.last_toast(), "先完成当前订单。");
    // Dropped off, the next order comes from the dispatch where the car stands.
    f.g.state.jobs.trip.reset();
    // This is the state after a drop-off: no trip, but the player still has the car. Without the
    // reset above, the one-job rule would refuse the next order.
    f.g.state.taxi_stage = TaxiStage::returning;
    f.g.player().jump_to({2500, 740});
    f.g.on_action("taxi:4");
    EXPECT_EQ(f.g.player().position(), (Vec2{2500, 740}));
    EXPECT_EQ(f.g.state.taxi_stage, TaxiStage::pickup);
}

TEST(PlaceInteractions, ADoorAccessOrderIsPaidOnlyAfterTheWait) {
    Fresh f;
    stand_at(f.run, "counter");
    f.g.on_action("food:0");  // 写字楼午餐, to the office
    ASSERT_EQ(f.g.state.delivery, "office");
    // Two seconds are enough for the scene to run out, which the next line confirms before the
    // player leaves the shop.
    f.run.play(2);  // the pick-up scene
    EXPECT_EQ(f.g.transition(), nullptr);
    f.g.job_flow().change_room(false);
    stand_at(f.run, "office");
    EXPECT_EQ(f.g.hud().interact->caption, "联系顾客开门");
    int64_t cash = f.g.state.economy.cash;
    press_interact(f.run);
    EXPECT_EQ(f.g.last_toast(), "已联系顾客，对方正走到门口，约3秒。");
    EXPECT_EQ(f.g.hud().interact->caption, "顾客正走来…");
    // Pressing again while the customer is on the way must not hand over the food, so the cash is
    // compared with the amount from before the first press.
    press_interact(f.run);
    EXPECT_EQ(f.g.state.economy.cash, cash);
    // Slightly more than the three seconds announced in the toast, so the wait is surely over.
    f.run.play(3.1);
    EXPECT_EQ(f.g.hud().interact->caption, "把餐交给顾客");
    press_interact(f.run);
    EXPECT_GT(f.g.state.economy.cash, cash);
    EXPECT_EQ(f.g.state.delivery, "");
    EXPECT_EQ(f.g.state.economy.deliveries, 1);
}

// The first stop only moves the order on: the cash stays the same and the destination changes from
// the shop to the home. The second stop pays for both.
TEST(PlaceInteractions, TwoStopsShowTheStopSceneAndPayOnceAtTheEnd) {
    Fresh f;
    stand_at(f.run, "counter");
    f.g.on_action("food:2");  // the shop, then the home
    f.run.play(2);
    f.g.job_flow().change_room(false);
    stand_at(f.run, "shop");
    int64_t cash = f.g.state.economy.cash;
    press_interact(f.run);
    ASSERT_NE(f.g.transition(), nullptr);
    EXPECT_EQ(f.g.transition()->kind, "delivery_stop");
    EXPECT_EQ(f.g.transition()->detail, "接下来去合租小院，全部送完后结算。");
    EXPECT_EQ(f.g.state.economy.cash, cash);
    EXPECT_EQ(f.g.state.delivery, "home");
    f.run.play(2);
    stand_at(f.run, "home");
    press_interact(f.run);
    ASSERT_NE(f.g.transition(), nullptr);
    EXPECT_EQ(f.g.transition()->kind, "delivery");
    // 14000 fen for the order and 4000 fen of tip arrive together, and the ledger holds them as a
    // single entry of 18000.
    EXPECT_EQ(f.g.state.economy.cash, cash + 14000 + 4000);  // on time, whole: the full tip
    EXPECT_EQ(f.g.state.economy.ledger.front().amount, 18000);
}

TEST(PlaceInteractions, AnOldOrderWithoutARecordPaysTheFlatSixtyFive) {
    Fresh f;
    // Only the destination is set and no food job is accepted, so there is no record to take a
    // price from and the flat 6500 fen applies.
    f.g.state.delivery = "park";
    stand_at(f.run, "park");
    // Only the first line of the objective is compared. Without a line break, find gives npos and
    // substr returns the whole text.
    EXPECT_EQ(f.g.state.objective.substr(0, f.g.state.objective.find('\n')),
              "送餐到「街心公园」 · 老订单保底 65 元");
    int64_t cash = f.g.state.economy.cash;
    press_interact(f.run);
    EXPECT_EQ(f.g.state.economy.cash, cash + 6500);
    EXPECT_EQ(f.g.state.economy.ledger.front().label, "外卖送达");
    EXPECT_EQ(f.g.state.economy.deliveries, 1);
    EXPECT_NEAR(f.g.state.economy.energy, 93.0, 0.1);
}

TEST(PlaceInteractions, OnlyTheFirstDeliveryOfADayRecordsAClue) {
    Fresh f;
    auto deliver_old_order = [&] {
        f.g.state.delivery = "park";
        stand_at(f.run, "park");
        press_interact(f.run);
        // The receipt is copied before the scene is played out, because it belongs to the
        // transition and is gone once that ends.
        std::string receipt = f.g.transition() ? f.g.transition()->detail : "";
        f.run.play(2);
        return receipt;
    };
    // The three receipts differ by what the day's count adds: the first has the clue, the second
    // only the pay, the third the bonus for three orders.
    EXPECT_EQ(deliver_old_order(), "外卖送达 +¥65.00\n· 新线索已记入手机");
    EXPECT_EQ(deliver_old_order(), "外卖送达 +¥65.00");
    std::string third = deliver_old_order();
    EXPECT_EQ(third, "外卖送达 +¥65.00\n今日完成三单，额外奖励 80 元。");
    // With no advert service the receipt stays as the toast after the scene.
    EXPECT_FALSE(f.g.hud().panel_open);
    EXPECT_EQ(f.g.last_toast(), third);
}

// The rescue costs 4000 fen. With 2500 in cash, all of it is taken and the missing 1500 is added
// to the debt. Expenses rise by the full 4000, while the ledger entry shows only the 2500 that
// left the cash.
TEST(PlaceInteractions, TheRescueTakesWhatCashThereIsAndOwesTheRest) {
    Fresh f;
    CityEconomy& e = f.g.state.economy;
    f.g.player().set_driving(true);
    f.g.state.taxi_stage = TaxiStage::passenger;
    f.g.state.jobs.accept_taxi(1);
    f.g.state.jobs.set_fuel(5);
    e.cash = 2500;
    int64_t debt = e.debt, expenses = e.expenses;
    f.g.on_action("recover");
    EXPECT_EQ(e.cash, 0);
    EXPECT_EQ(e.debt, debt + 1500);
    EXPECT_EQ(e.expenses, expenses + 4000);
    EXPECT_EQ(e.ledger.front().label, "道路救援");
    EXPECT_EQ(e.ledger.front().amount, -2500);
    EXPECT_FALSE(f.g.state.jobs.trip);
    EXPECT_EQ(f.g.state.taxi_stage, TaxiStage::returning);
    EXPECT_DOUBLE_EQ(f.g.state.jobs.fuel, 20.0);
    EXPECT_EQ(f.g.player().position(), spot("taxi"));
    EXPECT_DOUBLE_EQ(f.g.player().heading, 0.0);
}

TEST(PlaceInteractions, RefuellingFillsUpForThirtyYuan) {
    Fresh f;
    CityEconomy& e = f.g.state.economy;
    // On foot the gas station only answers with a line of talk, so the player must be in the car
    // for the dialog with the refuel button.
    f.g.player().set_driving(true);
    f.g.state.taxi_stage = TaxiStage::returning;
    stand_at(f.run, "gas");
    f.g.state.jobs.set_fuel(60);
    press_interact(f.run);  // the gas station's dialog
    ASSERT_TRUE(f.run.press("加油 30 元"));
    EXPECT_DOUBLE_EQ(f.g.state.jobs.fuel, 100.0);
    EXPECT_EQ(e.cash, 150000 - 3000);
    EXPECT_EQ(e.ledger.front().label, "出租车加油");
    f.g.on_action("refuel");
    EXPECT_EQ(f.g.last_toast(), "油量已满。");
    f.g.state.jobs.set_fuel(10);
    // One fen short of the 3000 that a refill costs.
    e.cash = 2999;
    f.g.on_action("refuel");
    EXPECT_EQ(f.g.last_toast(), "可用现金不足 30 元，可先撤销买入委托。");
}

// Sleep is refused while an order is under way, but a rest is allowed and its time counts against
// the order: elapsed grows by 120 / 4.5, about 26.67.
TEST(PlaceInteractions, ARestWhileDeliveringMovesTheOrderOnAndSleepWaits) {
    Fresh f;
    stand_at(f.run, "counter");
    f.g.on_action("food:3");
    f.run.play(2);
    f.g.job_flow().change_room(false);
    stand_at(f.run, "home");
    double elapsed = f.g.state.jobs.food->elapsed;
    f.g.on_action("sleep");
    EXPECT_EQ(f.g.last_toast(), "先完成手上的订单，再安心睡觉。");
    // No scene may be running here, so the one found after the rest must come from the rest.
    EXPECT_EQ(f.g.transition(), nullptr);
    // Capturing starts right before the action, so the settlement line stands at the very start of
    // the captured text, where the prefix check below looks for it.
    testing::internal::CaptureStdout();
    f.g.on_action("rest");
    std::string line = testing::internal::GetCapturedStdout();
    EXPECT_NEAR(f.g.state.jobs.food->elapsed - elapsed, 120.0 / 4.5, 1e-9);
    ASSERT_NE(f.g.transition(), nullptr);
    EXPECT_EQ(f.g.transition()->kind, "rest");
    EXPECT_EQ(line.rfind("REST_SETTLED 1 ", 0), 0u) << line;
    EXPECT_NE(line.find(" QUOTES "), std::string::npos);
}

TEST(PlaceInteractions, APauseDuringTheDeliverySceneEndsItThenSaves) {
    Fresh f;
    f.g.state.delivery = "park";
    stand_at(f.run, "park");
    press_interact(f.run);
    ASSERT_NE(f.g.transition(), nullptr);
    std::string receipt = f.g.transition()->detail;
    // The save file is removed first, so finding it again afterwards proves that the pause wrote
    // one.
    std::filesystem::remove(f.g.store().path);
    f.run.backend.request_pause();
    f.run.app.step(1.0 / 60.0);
    EXPECT_EQ(f.g.transition(), nullptr);
    EXPECT_EQ(f.g.last_toast(), receipt);
    EXPECT_TRUE(std::filesystem::exists(f.g.store().path));
}

TEST(PlaceInteractions, TheCarIsReturnedAtTheStand) {
    Fresh f;
    stand_at(f.run, "taxi");
    f.g.on_action("taxi:0");
    ASSERT_EQ(f.g.state.taxi_stage, TaxiStage::pickup);
    press_interact(f.run);  // still on the stand: returning drops the order not yet boarded
    EXPECT_EQ(f.g.last_toast(), "车辆已归还，继续逛街吧。");
    EXPECT_FALSE(f.g.player().driving());
    EXPECT_FALSE(f.g.state.jobs.trip);
    EXPECT_EQ(f.g.state.taxi_stage, TaxiStage::none);
    // The player is put down 65 units from the stand along y, not on the stand itself.
    Vec2 stepped_out = spot("taxi") + Vec2{0, -65};
    EXPECT_EQ(f.g.player().position(), stepped_out);
}
