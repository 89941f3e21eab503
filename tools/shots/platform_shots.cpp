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
    // A text that does not give a scenario falls back to the default Scenario, and the message in
    // error is not printed, so a mistake in the constants below shows only in the picture.
    std::string error;
    auto s = engine::sim::parse_scenario(json::parse(text), error);
    Scenario scenario = s.value_or(Scenario{});
    // The scenario is captured by value, as the function runs after android() has returned.
    return [scenario](engine::App& app) { engine::sim::install(app, scenario); };
}

// Consent is missing, so the gate stays at the agreement.
constexpr const char* FIRST_START = R"({"compliance": {"consent_stored": false,
                                         "step_seconds": 86400}})";
// Consent is given, so verification starts by itself, but its first step is a day away. The shots
// post the service's answers themselves through event().
constexpr const char* SIGNED_IN = R"({"compliance": {"consent_stored": true,
                                       "step_seconds": 86400}})";
// Verification takes steps of 0.02 s and is over within the 0.3 s that enter() plays. An advert
// would load for a day, so it stays loading until ad_event() moves it on.
constexpr const char* PLAYING = R"({"compliance": {"consent_stored": true, "step_seconds": 0.02},
                                     "ads": {"load_seconds": 86400}})";
// An advert runs by itself here: 0.2 s to load and 0.3 s to show, well inside the 2 s the shots
// play after asking for one.
constexpr const char* WATCHING = R"({"compliance": {"consent_stored": true, "step_seconds": 0.02},
                                      "ads": {"load_seconds": 0.2, "show_seconds": 0.3}})";

// Needs the simulated services installed by android(), since the plugin found is dereferenced
// without a check.
engine::sim::SimComplianceService& gate_service(ShotRun& run) {
    return *run.app.plugins().find<engine::sim::SimComplianceService>(
        engine::TapComplianceBridge::NAME);
}

// The service's event for the running request, then a frame to deliver and draw it.
void event(ShotRun& run, const char* kind, int64_t code) {
    // The request id is read at the moment of posting, so a second event in the same shot carries
    // the id that is current by then.
    gate_service(run).compliance_event.post(kind, run.game.compliance().state.request_id, code);
    run.play(0.05);
}

void enter(ShotRun& run) {
    // The verification has to finish first; until then the gate covers the intro and its button.
    run.play(0.3);
    run.press("出门，先挣一笔钱");
}

// Posts under the advert session the game holds now, so sponsor_request() has to come first.
void ad_event(ShotRun& run, const char* kind) {
    run.app.plugins()
        .find<engine::sim::SimRewardService>(engine::TapRewardBridge::NAME)
        ->ad_event.post(kind, run.game.ads().session, "");
    run.play(0.05);
}

// The sponsor board, opened with the interact key in front of it.
void open_board(ShotRun& run) {
    run.game.player().jump_to(city_places::find_place("sponsor")->pos + Vec2{0, 20});
    // The game needs a frame or more at the new position before the interact key can find the
    // board.
    run.play(0.05);
    run.interact();
}

void sponsor_request(ShotRun& run) {
    enter(run);
    open_board(run);
    // The first press opens the advert consent page, and the second agrees to it and requests the
    // advert.
    run.press("观看测试广告 · 领取500元");
    run.press("同意并观看");
}

}  // namespace

HALFWAY_SHOT_BEFORE("gate-consent", "first start on Android: the privacy agreement",
                    android(FIRST_START)) {
    run.play(0.1);
}

// Only the system's name is changed and no service is installed, so event() cannot be used in this
// shot.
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
    // Result 500 lets the player in, which makes the intro's button available; the second result
    // then arrives in the middle of play.
    event(run, "result", 500);
    run.press("出门，先挣一笔钱");
    event(run, "result", 1050);
}

HALFWAY_SHOT_BEFORE("gate-restricted-unsaved", "outside the allowed hours, the save failed",
                    android(SIGNED_IN)) {
    event(run, "result", 500);
    run.press("出门，先挣一笔钱");
    // Saving is blocked before the restricting result arrives, because that result is what
    // triggers the save.
    run.game.store().blocked = true;
    event(run, "result", 1030);
}

HALFWAY_SHOT_BEFORE("gate-error", "the verification failed", android(SIGNED_IN)) {
    // A code that no other shot posts, standing for any result the gate has no screen of its own
    // for.
    event(run, "result", 4242);
}

HALFWAY_SHOT_BEFORE("gate-withdraw-failed", "withdrawing consent could not be stored",
                    android(SIGNED_IN)) {
    event(run, "result", 500);
    run.press("出门，先挣一笔钱");
    run.game.on_action("account");
    // Blocked only now, after play has begun and the account screen is open, so the write that
    // fails is the one withdrawing consent.
    run.game.store().blocked = true;
    run.press("撤回同意并退出");
}

HALFWAY_SHOT_BEFORE("gate-account", "the account screen during play", android(PLAYING)) {
    enter(run);
    run.game.on_action("account");
}

HALFWAY_SHOT_BEFORE("sponsor-board", "the sponsor board in test mode", android(PLAYING)) {
    enter(run);
    open_board(run);
}

HALFWAY_SHOT_BEFORE("sponsor-board-done", "the day's three rewards claimed", android(WATCHING)) {
    enter(run);
    // Each round asks for one advert and plays 2 s: 0.5 s for loading and showing, the rest for
    // the reward to be confirmed. The board is opened afresh every time, and once more after the
    // third reward to show the finished day.
    for (int advert = 0; advert < 3; ++advert) {
        open_board(run);
        run.press("观看测试广告 · 领取500元");
        run.press("同意并观看");
        run.play(2.0);
    }
    open_board(run);
}

HALFWAY_SHOT_BEFORE("sponsor-privacy", "the advert consent page, before watching",
                    android(PLAYING)) {
    enter(run);
    open_board(run);
    // Stops one press short of what sponsor_request() does, so no advert is requested.
    run.press("观看测试广告 · 领取500元");
}

HALFWAY_SHOT_BEFORE("sponsor-settlement", "a delivery's settlement with its doubling offer",
                    android(PLAYING)) {
    enter(run);
    hand_over(run, "food:0");
    run.press("跳过");
    run.play(0.2);
}

HALFWAY_SHOT_BEFORE("sponsor-settlement-taxi", "a doubled taxi fare, the next passenger offered",
                    android(WATCHING)) {
    enter(run);
    drive_fare(run);
    // Only the start of the caption is matched, which leaves the rest of its text free to vary.
    run.press_starting("看测试广告，再领");
    run.press("同意并观看");
    run.play(2.0);
}

HALFWAY_SHOT_BEFORE("sponsor-loading", "an advert loading, with its cancel button",
                    android(PLAYING)) {
    sponsor_request(run);
}

HALFWAY_SHOT_BEFORE("sponsor-showing", "an advert playing", android(PLAYING)) {
    sponsor_request(run);
    // Loading would take a day in this scenario, so the event puts the advert on screen at once.
    ad_event(run, "shown");
}

HALFWAY_SHOT_BEFORE("sponsor-verifying", "an advert closed, its reward being confirmed",
                    android(PLAYING)) {
    sponsor_request(run);
    // The events follow an advert's own order, shown and then closed. No reward event is posted
    // after them, which leaves the game waiting for the confirmation.
    ad_event(run, "shown");
    ad_event(run, "closed");
}
