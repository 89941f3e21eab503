// A reward verified while the game was killed is paid at the next start: exactly once,
// never twice, never not at all. The kills are real: a child process plays up to the
// moment and gets SIGKILL.
#include <filesystem>

#include "engine/files.h"
#include "forked_kill.h"
#include "game/save_envelope.h"
#include "model/city_places.h"
#include "sim_fixture.h"

using namespace simfx;

namespace {

constexpr const char* RESTART = R"({"compliance": {"consent_stored": true, "step_seconds": 0.05},
                                    "ads": {"load_seconds": 0.2, "show_seconds": 0.3}})";

json read_json(const std::string& path) {
    auto text = engine::files::read_all(path, 1 << 24);
    return text ? json::parse(*text, nullptr, false) : json::object();
}

int64_t saved_cash(const std::string& dir) {
    json data = read_json(dir + "/city-save.json");
    return static_cast<int64_t>(data["economy"]["cash"].get<double>());
}

// Opens the gate, puts the intro away and starts a sponsor advert, consent given.
bool start_sponsor_advert(GameRun& run) {
    if (!play_until(run, [&] { return gate(run) == nullptr; })) return false;
    run.dismiss_intro();
    run.game.player().jump_to(city_places::find_place("sponsor")->pos + Vec2{0, 20});
    run.app.step(1.0 / 60.0);
    run.tap(SDL_SCANCODE_E);
    return run.press("观看测试广告 · 领取500元") && run.press("同意并观看") &&
           run.game.ads().busy();
}

// Plays `scenario` in a forked child in `dir` until `ready` holds, then keeps playing until
// the child is killed with SIGKILL. True when the child reached the moment.
bool kill_at(const std::string& dir, const char* scenario_text,
             const std::function<bool(GameRun&)>& ready) {
    engine::sim::Scenario s = scenario(scenario_text);
    return kill_when_told([&](const Tell& tell) {
        GameRun run(android(dir, s));
        tell(start_sponsor_advert(run) && play_until(
                                              run, [&] { return ready(run); }, 30));
        for (;;) run.app.step(1.0 / 60.0);  // until the kill
    });
}

std::string service_receipt(const std::string& dir) {
    json data = read_json(dir + "/" + engine::sim::SimRewardService::FILE_NAME);
    return data.value("verified", std::string());
}

}  // namespace

// Killed after the service verified the reward but before the game heard of it.
TEST(RewardAdsRestart, ARewardVerifiedAsTheGameDiedIsPaidOnceAtTheNextStart) {
    TempFolder t;
    const std::string dir = t.dir.string();
    ASSERT_TRUE(kill_at(dir, R"({"compliance": {"consent_stored": true, "step_seconds": 0.05},
                                 "ads": {"load_seconds": 0.2, "show_seconds": 0.3,
                                         "verified_delay": 3600}})",
                        [](GameRun& run) { return ad_service(run).verified_count() == 1; }));
    int64_t cash = saved_cash(dir);
    std::string receipt = service_receipt(dir);
    ASSERT_EQ(receipt.size(), 32u);
    EXPECT_EQ(read_json(t.save_path())["reward_ads"]["pending"], receipt);

    {
        GameRun run(android(dir, scenario(RESTART)));
        EXPECT_EQ(run.game.state.economy.cash, cash + 50000);
        EXPECT_EQ(saved_cash(dir), cash + 50000);
        EXPECT_TRUE(run.game.state.rewards.has_receipt(receipt));
        EXPECT_TRUE(run.game.state.rewards.pending.empty());
        EXPECT_EQ(run.game.state.rewards.claimed, 1);
        EXPECT_EQ(service_receipt(dir), "");  // acknowledged
        ASSERT_TRUE(play_until(run, [&] { return gate(run) == nullptr; }));
        EXPECT_EQ(run.game.last_toast(), "广告奖励 +¥500.00，已保存。");
    }
    GameRun again(android(dir, scenario(RESTART)));
    EXPECT_EQ(again.game.state.economy.cash, cash + 50000);
}

// Killed after the game paid the reward on "verified" and before the advert finished.
TEST(RewardAdsRestart, ARewardPaidBeforeTheKillIsNotPaidAgain) {
    TempFolder t;
    const std::string dir = t.dir.string();
    int64_t cash_at_kill = 0;
    ASSERT_TRUE(kill_at(dir, R"({"compliance": {"consent_stored": true, "step_seconds": 0.05},
                                 "ads": {"load_seconds": 0.2, "show_seconds": 0.3,
                                         "stop_after_verified": true}})",
                        [](GameRun& run) { return !run.game.state.rewards.receipts.empty(); }));
    cash_at_kill = saved_cash(dir);
    json rewards = read_json(t.save_path())["reward_ads"];
    ASSERT_EQ(rewards["receipts"].size(), 1u);
    EXPECT_EQ(rewards["pending"], "");

    GameRun run(android(dir, scenario(RESTART)));
    EXPECT_EQ(run.game.state.economy.cash, cash_at_kill);
    EXPECT_EQ(run.game.state.rewards.claimed, 1);
    EXPECT_TRUE(run.game.ads().unsettled.empty());
}

// The game paid and saved, but the service never stored the acknowledgement: the next
// start only acknowledges.
TEST(RewardAdsRestart, AReceiptPaidBeforeIsOnlyAcknowledged) {
    TempFolder t;
    const std::string dir = t.dir.string();
    std::string receipt;
    int64_t cash = 0;
    {
        GameRun run(android(dir, scenario(RESTART)));
        ASSERT_TRUE(start_sponsor_advert(run));
        receipt = run.game.ads().session;
        ASSERT_TRUE(play_until(run, [&] { return !run.game.ads().busy(); }));
        cash = run.game.state.economy.cash;
    }
    engine::files::write_all(dir + "/" + engine::sim::SimRewardService::FILE_NAME,
                             json{{"verified", receipt}, {"verified_count", 1}}.dump());
    for (int start = 0; start < 2; ++start) {
        GameRun run(android(dir, scenario(RESTART)));
        EXPECT_EQ(run.game.state.economy.cash, cash) << start;
        EXPECT_EQ(service_receipt(dir), "") << start;
    }
}

// Gone while the advert was loading: the saved request is dropped, no claim used.
TEST(RewardAdsRestart, ARequestNeverVerifiedIsDroppedAtTheNextStart) {
    TempFolder t;
    const std::string dir = t.dir.string();
    int64_t cash = 0;
    {
        GameRun run(android(dir, scenario(R"({"compliance": {"consent_stored": true,
            "step_seconds": 0.05}, "ads": {"load_seconds": 3600}})")));
        ASSERT_TRUE(start_sponsor_advert(run));
        cash = run.game.state.economy.cash;
        ASSERT_FALSE(read_json(t.save_path())["reward_ads"]["pending"].get<std::string>().empty());
    }  // no close, no save: as if killed
    GameRun run(android(dir, scenario(RESTART)));
    EXPECT_TRUE(run.game.state.rewards.pending.empty());
    EXPECT_EQ(run.game.state.rewards.remaining(run.game.state.economy.day), 3);
    EXPECT_EQ(run.game.state.economy.cash, cash);
}

// An offer not yet doubled comes back after a restart, once the gate and the intro are done.
TEST(RewardAdsRestart, AnUnclaimedSettlementOpensAgainAfterARestart) {
    TempFolder t;
    const std::string dir = t.dir.string();
    {
        GameRun run(android(dir, scenario(RESTART)));
        ASSERT_TRUE(play_until(run, [&] { return gate(run) == nullptr; }));
        run.dismiss_intro();
        ASSERT_TRUE(run.game.ads().prepare_settlement(9000, "洗碗结算", "三只碗洗干净了。"));
        ASSERT_TRUE(run.game.saving().save_now());
    }
    GameRun run(android(dir, scenario(RESTART)));
    EXPECT_TRUE(run.game.ads().resume_settlement);
    ASSERT_TRUE(play_until(run, [&] { return gate(run) == nullptr; }));
    run.app.step(1.0 / 60.0);
    EXPECT_EQ(panel_title(run), "洗碗结算");
    EXPECT_FALSE(run.game.ads().resume_settlement);
}

// A taxi fare's page left open reopens at a start that resumes the cone course: the training
// car has no dispatch, no rescue and no fare flow, and every save then loads at a new start.
TEST(RewardAdsRestart, ATaxiPageReopenedDuringTheConeCourseLeadsToNoTaxiFlow) {
    TempFolder t;
    const std::string dir = t.dir.string();
    auto walk_up_and_press = [](GameRun& run, const char* place) {
        run.game.player().jump_to(city_places::find_place(place)->pos + Vec2{0, 20});
        run.app.step(1.0 / 60.0);
        run.tap(SDL_SCANCODE_E);
    };
    {
        GameRun run(android(dir, scenario(RESTART)));
        ASSERT_TRUE(play_until(run, [&] { return gate(run) == nullptr; }));
        run.dismiss_intro();
        // A fare just paid, its page put away, the car handed back at the stand.
        run.game.player().set_driving(true);
        run.game.state.taxi_stage = TaxiStage::returning;
        ASSERT_TRUE(
            run.game.ads().prepare_settlement(3000, "载客结算", "车费 ¥30.00", "taxi_menu"));
        run.game.ads().open_settlement();
        ASSERT_TRUE(run.press("回到街区"));
        walk_up_and_press(run, "taxi");
        ASSERT_FALSE(run.game.player().driving());
        walk_up_and_press(run, "driving_school");
        ASSERT_TRUE(run.press("借车挑战"));
        ASSERT_EQ(run.game.state.leisure.mode, Activity::race);
    }  // closed in the middle of the course
    GameRun run(android(dir, scenario(RESTART)));
    CityGame& g = run.game;
    ASSERT_TRUE(play_until(run, [&] { return gate(run) == nullptr; }));
    run.app.step(1.0 / 60.0);
    ASSERT_EQ(g.state.leisure.mode, Activity::race);
    EXPECT_EQ(panel_title(run), "载客结算");
    EXPECT_EQ(run.visible_button("继续接客"), nullptr);
    int64_t cash = g.state.economy.cash;
    for (const char* id : {"taxi_menu", "recover_help", "recover", "refuel"}) {
        g.on_action(id);
        EXPECT_EQ(g.state.taxi_stage, TaxiStage::none) << id;
        EXPECT_EQ(g.state.economy.cash, cash) << id;
    }
    ASSERT_TRUE(g.saving().save_now());
    CitySave fresh(t.save_path());
    EXPECT_TRUE(save_envelope::check(fresh.load_data()).has_value());
    EXPECT_FALSE(fresh.blocked);
}
