// The compliance gate's screens and the sponsor pages, over the simulated TapTap services.
#include <string>

#include "engine/sim_plugins.h"
#include "model/city_places.h"
#include "shots.h"

namespace {

using engine::sim::Scenario;

// Installs the simulated services with a scenario; the services stay silent unless the
// shot lets time pass (their steps are a day long).
std::function<void(engine::App&)> android(const char* text) {
    std::string error;
    auto s = engine::sim::parse_scenario(json::parse(text), error);
    Scenario scenario = s.value_or(Scenario{});
    return [scenario](engine::App& app) { engine::sim::install(app, scenario); };
}

constexpr const char* FIRST_START = R"({"compliance": {"consent_stored": false,
                                         "step_seconds": 86400}})";
constexpr const char* SIGNED_IN = R"({"compliance": {"consent_stored": true,
                                       "step_seconds": 86400}})";
constexpr const char* PLAYING = R"({"compliance": {"consent_stored": true, "step_seconds": 0.02},
                                     "ads": {"load_seconds": 86400}})";

engine::sim::SimComplianceService& gate_service(ShotRun& run) {
    return *run.app.plugins().find<engine::sim::SimComplianceService>(
        engine::TapComplianceBridge::NAME);
}

// The service's event for the running request, then a frame to deliver and draw it.
void event(ShotRun& run, const char* kind, int64_t code) {
    gate_service(run).compliance_event.post(kind, run.game.compliance->state.request_id, code);
    run.play(0.05);
}

void enter(ShotRun& run) {
    run.play(0.3);
    run.press("出门，先挣一笔钱");
}

void ad_event(ShotRun& run, const char* kind) {
    run.app.plugins()
        .find<engine::sim::SimRewardService>(engine::TapRewardBridge::NAME)
        ->ad_event.post(kind, run.game.ads->session, "");
    run.play(0.05);
}

void sponsor_request(ShotRun& run) {
    enter(run);
    run.game.ads->state->consent = true;
    run.app.plugins()
        .find<engine::sim::SimRewardService>(engine::TapRewardBridge::NAME)
        ->setConsent(true);
    run.game.player->jump_to(city_places::find_place("sponsor")->pos + Vec2{0, 20});
    run.play(0.05);
    run.game.on_action("interact");
    run.press("观看测试广告 · 领取500元");
}

}  // namespace

HALFWAY_SHOT_BEFORE("gate-consent", "first start on Android: the privacy agreement",
                    android(FIRST_START)) {
    run.play(0.1);
}

HALFWAY_SHOT_BEFORE("gate-unconfigured", "Android without the compliance service",
                    [](engine::App& app) { app.platform().set_os_name("Android"); }) {
    run.play(0.1);
}

HALFWAY_SHOT_BEFORE("gate-initializing", "a verification starting by itself", android(SIGNED_IN)) {
    run.play(0.1);
}

HALFWAY_SHOT_BEFORE("gate-login", "waiting for the TapTap sign-in", android(SIGNED_IN)) {
    event(run, "login", 0);
}

HALFWAY_SHOT_BEFORE("gate-authenticating", "the account's play time being checked",
                    android(SIGNED_IN)) {
    event(run, "authenticating", 0);
}

HALFWAY_SHOT_BEFORE("gate-ready", "sign-in cancelled: sign in again", android(SIGNED_IN)) {
    event(run, "cancelled", 0);
}

HALFWAY_SHOT_BEFORE("gate-restricted", "the play time used up, progress saved",
                    android(SIGNED_IN)) {
    event(run, "result", 500);
    run.press("出门，先挣一笔钱");
    event(run, "result", 1050);
}

HALFWAY_SHOT_BEFORE("gate-restricted-unsaved", "outside the allowed hours, the save failed",
                    android(SIGNED_IN)) {
    event(run, "result", 500);
    run.press("出门，先挣一笔钱");
    run.game.store.blocked = true;
    event(run, "result", 1030);
}

HALFWAY_SHOT_BEFORE("gate-error", "the verification failed", android(SIGNED_IN)) {
    event(run, "result", 4242);
}

HALFWAY_SHOT_BEFORE("gate-withdraw-failed", "withdrawing consent could not be stored",
                    android(SIGNED_IN)) {
    event(run, "result", 500);
    run.press("出门，先挣一笔钱");
    run.game.on_action("account");
    run.game.store.blocked = true;
    run.press("撤回同意并退出");
}

HALFWAY_SHOT_BEFORE("gate-account", "the account screen during play", android(PLAYING)) {
    enter(run);
    run.game.on_action("account");
}

HALFWAY_SHOT_BEFORE("sponsor-board", "the sponsor board in test mode", android(PLAYING)) {
    enter(run);
    run.game.player->jump_to(city_places::find_place("sponsor")->pos + Vec2{0, 20});
    run.play(0.05);
    run.game.on_action("interact");
}

HALFWAY_SHOT_BEFORE("sponsor-board-done", "the day's three rewards claimed", android(PLAYING)) {
    enter(run);
    run.game.ads->state->claimed = 3;
    run.game.ads->open_board();
}

HALFWAY_SHOT_BEFORE("sponsor-privacy", "the advert consent page, before watching",
                    android(PLAYING)) {
    enter(run);
    run.game.ads->open_board();
    run.press("观看测试广告 · 领取500元");
}

HALFWAY_SHOT_BEFORE("sponsor-settlement", "a delivery's settlement with its doubling offer",
                    android(PLAYING)) {
    enter(run);
    run.game.ads->prepare_settlement(
        6800, "外卖结算",
        "准时送达 +¥52.00 · 小费 ¥16.00\n汤品完整度 96%\n今日第 2 单，再接 1 单领取三单奖励。");
    run.game.ads->open_settlement();
}

HALFWAY_SHOT_BEFORE("sponsor-settlement-taxi", "a doubled taxi fare, the next passenger offered",
                    android(PLAYING)) {
    enter(run);
    run.game.player->set_driving(true);
    run.game.taxi_stage = "return";
    CityRewardState& s = *run.game.ads->state;
    run.game.ads->prepare_settlement(
        4200, "载客结算", "车费 ¥36.00 · 小费 ¥6.00\n准时到达 · 平稳度 92\n", "taxi_menu");
    s.offer.claimed = true;
    run.game.ads->result_note = "广告奖励 +¥42.00，已保存并记入账本。";
    run.game.ads->open_settlement();
}

HALFWAY_SHOT_BEFORE("sponsor-loading", "an advert loading, with its cancel button",
                    android(PLAYING)) {
    sponsor_request(run);
}

HALFWAY_SHOT_BEFORE("sponsor-showing", "an advert playing", android(PLAYING)) {
    sponsor_request(run);
    ad_event(run, "shown");
}

HALFWAY_SHOT_BEFORE("sponsor-verifying", "an advert closed, its reward being confirmed",
                    android(PLAYING)) {
    sponsor_request(run);
    ad_event(run, "shown");
    ad_event(run, "closed");
}
