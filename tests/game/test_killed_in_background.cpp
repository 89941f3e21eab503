// The phone sends the game to the background in the middle of something, and the system
// then kills it. A forked child plays up to the moment through the real inputs, gets SDL's
// SDL_APP_WILLENTERBACKGROUND, waits for the pause's save, stays a while in the background
// (where nothing may move or be saved anew) and is killed with SIGKILL; the next start must
// bring back exactly what the pause saved, and the player finds the job, the activity or
// the reward where it was.
#include <SDL.h>

#include <optional>
#include <ostream>

#include "bot.h"
#include "engine/files.h"
#include "forked_kill.h"
#include "game/save_envelope.h"
#include "sim_fixture.h"
#include "ui/wash_game.h"

using namespace simfx;

namespace {

constexpr double FRAME = Bot::FRAME;
constexpr double BACKGROUND_SECONDS = 20.0;

std::string slurp(const std::string& path) {
    auto text = engine::files::read_all(path, CitySave::MAX_BYTES);
    return text ? *text : std::string();
}

std::optional<json> saved(const std::string& path) {
    return CitySave::parse(slurp(path));
}

// The first few differences of two saves, by their paths.
std::string differences(const json& want, const json& got) {
    std::string out;
    size_t shown = 0;
    for (const json& op : json::diff(want, got)) {
        if (shown++ == 6) break;
        out += "\n  " + op.value("op", std::string()) + " " + op.value("path", std::string());
        if (op.contains("value")) out += " = " + op["value"].dump().substr(0, 80);
    }
    return out;
}

// What a save of the game would hold now, as the file holds it.
json envelope(CityGame& g) {
    return g.saving().as_saved();
}

// ---- playing up to the moment ----

bool moving(Bot& bot) {
    return bot.game().player().velocity.length() > 10.0;
}

// The stick pushed along the route to `target` for `seconds`, until the body is on the move,
// and left pushed: it still moves when the pause comes. True when it moves.
bool keep_moving(Bot& bot, Vec2 target, double seconds) {
    CityGame& g = bot.game();
    const CityStick& stick = g.hud().stick;
    for (int i = 0; i < static_cast<int>((seconds + 3.0) / FRAME); ++i) {
        if (i * FRAME >= seconds && moving(bot)) return true;
        Vec2 pos = g.player().position();
        Vec2 way = g.world().navigation.waypoint(pos, target, g.player().driving());
        Vec2 at = stick.center + (way - pos).normalized() * stick.radius;
        if (i == 0)
            bot.run.backend.touch_down(Bot::FINGER, at);
        else
            bot.run.backend.touch_move(Bot::FINGER, at);
        bot.step();
    }
    return false;
}

// The gate opened by the simulated service, and the intro put away.
bool start_playing(Bot& bot) {
    if (bot.run.game.ads().has_service() &&
        !play_until(bot.run, [&] { return gate(bot.run) == nullptr; }))
        return false;
    return bot.press("出门，先挣一笔钱");
}

bool into_the_kitchen(Bot& bot) {
    if (!start_playing(bot) || !bot.go_to("restaurant")) return false;
    bot.interact();
    return bot.game().state.room;
}

// An order from the counter, carried out of the shop.
bool order_in_hand(Bot& bot) {
    CityGame& g = bot.game();
    if (!into_the_kitchen(bot) || !bot.go_to("counter")) return false;
    bot.interact();
    if (!bot.press("接这单") || !bot.watch_scene() || !bot.go_to("exit")) return false;
    bot.interact();
    return !g.state.room && g.state.jobs.food.has_value();
}

bool walking_with_an_order(Bot& bot) {
    if (!order_in_hand(bot)) return false;
    return keep_moving(bot, bot.game().world().target_point(bot.game().state.delivery), 1.5);
}

bool in_the_delivery_scene(Bot& bot) {
    CityGame& g = bot.game();
    if (!order_in_hand(bot)) return false;
    for (int stop = 0; stop < 3 && g.state.jobs.food; ++stop) {
        if (!bot.go_to(g.state.delivery)) return false;
        if (g.hud().interact->caption == "联系顾客开门") {
            bot.interact();
            if (!bot.wait_for([&] { return g.hud().interact->caption == "把餐交给顾客"; }, 5))
                return false;
        }
        bot.interact();
        if (g.transition() == nullptr) return false;
        if (g.transition()->kind == "delivery") return true;
        if (!bot.watch_scene()) return false;
    }
    return false;
}

bool passenger_aboard(Bot& bot) {
    CityGame& g = bot.game();
    if (!start_playing(bot) || !bot.go_to("taxi")) return false;
    bot.interact();
    if (!bot.press("接这单") || !g.state.jobs.trip || !bot.go_to(g.state.jobs.trip->from))
        return false;
    bot.interact();
    if (g.state.taxi_stage != TaxiStage::passenger) return false;
    return keep_moving(bot, g.world().target_point(g.state.jobs.trip->to), 1.5);
}

bool activity_started(Bot& bot, const char* place, const char* button) {
    if (!start_playing(bot) || !bot.go_to(place)) return false;
    bot.interact();
    return bot.press(button);
}

bool reeling(Bot& bot) {
    CityGame& g = bot.game();
    const CityLeisure& s = g.state.leisure;
    if (!activity_started(bot, "pier", "借竿开始") ||
        !bot.wait_for([&] { return s.phase == "bite"; }, 20))
        return false;
    bot.interact();  // the strike
    // One reel in the green, so the cast is half landed.
    if (!bot.wait_for([&] { return s.fish_cursor() > 0.48 && s.fish_cursor() < 0.58; }, 5))
        return false;
    bot.interact();
    return s.mode == Activity::fish && s.phase == "reel" && s.hits == 1;
}

bool box_in_hand(Bot& bot) {
    CityGame& g = bot.game();
    const CityLeisure& s = g.state.leisure;
    if (!activity_started(bot, "depot", "开工搬货") || !bot.go_to_point(s.target(), 30, 30))
        return false;
    bot.interact();
    if (s.carrying < 0) return false;
    return keep_moving(bot, s.target(), 1.0);
}

bool on_the_cone_course(Bot& bot) {
    CityGame& g = bot.game();
    if (!activity_started(bot, "driving_school", "借车挑战")) return false;
    return keep_moving(bot, g.state.leisure.target(), 1.0) &&
           g.state.leisure.mode == Activity::race;
}

bool phone_on_the_market(Bot& bot) {
    return start_playing(bot) && bot.press("手机") && bot.game().hud().phone_page == "stocks";
}

bool buy_confirm_open(Bot& bot) {
    CityEconomy& e = bot.game().state.economy;
    // The market opens at 09:00.
    return start_playing(bot) &&
           bot.wait_for([&] { return e.open() && e.quote_revision > 0; }, 60) &&
           bot.press("手机") && bot.press("市价买入") && bot.can_press("确认买入");
}

// The first bowl rubbed clean, the mouse held down on the second.
bool washing_half_done(Bot& bot) {
    CityGame& g = bot.game();
    if (!into_the_kitchen(bot) || !bot.go_to("wash")) return false;
    bot.interact();
    CityWash* w = g.wash();
    if (w == nullptr) return false;
    for (int spot = 0; spot < CityWash::SPOTS && w->plate == 0; ++spot) {
        Vec2 c = w->centers[static_cast<size_t>(spot)];
        bot.run.backend.mouse_down(c + Vec2{-20, 0});
        bot.step();
        for (int k = 0; k < 14 && w->plate == 0; ++k) {
            bot.run.backend.mouse_move(c + Vec2{k % 2 == 0 ? 20.0 : -20.0, 0});
            bot.step();
        }
        bot.run.backend.mouse_up(c);
        bot.step();
    }
    if (w->plate != 1) return false;
    bot.run.backend.mouse_down(w->centers[0]);
    bot.run.backend.mouse_move(w->centers[0] + Vec2{20, 0});
    bot.step();
    return g.wash() == w;
}

// At the sponsor board: a sponsor advert asked for, consent given on the way.
bool advert_requested(Bot& bot) {
    if (!start_playing(bot) || !bot.go_to("sponsor")) return false;
    bot.interact();
    return bot.press("观看测试广告 · 领取500元") && bot.press("同意并观看") &&
           bot.game().ads().busy();
}

bool advert_loading(Bot& bot) {
    return advert_requested(bot) && bot.game().ads().phase == "loading";
}

bool advert_showing(Bot& bot) {
    return advert_requested(bot) &&
           bot.wait_for([&] { return bot.game().ads().phase == "showing"; }, 5);
}

bool reward_verified_advert_running(Bot& bot) {
    CityGame& g = bot.game();
    return advert_requested(bot) &&
           bot.wait_for([&] { return !g.state.rewards.receipts.empty(); }, 5) && g.ads().busy();
}

// The bowls washed: the settlement page offers to double the pay.
bool settlement_page_open(Bot& bot) {
    if (!into_the_kitchen(bot) || !bot.go_to("wash")) return false;
    bot.interact();
    return bot.wash_dishes() && bot.panel_title() == "洗碗结算" &&
           bot.can_press("看测试广告，再领 ¥90.00");
}

// ---- what the next start shows ----

double number(const json& saved, const char* record, const char* key) {
    return saved[record][key].get<double>();
}

// The player stands where the save put him (the clamped bounds never cut in here).
void stands_where_saved(CityGame& g, const json& at_pause) {
    Vec2 saved_at{at_pause["position"][0].get<double>(), at_pause["position"][1].get<double>()};
    EXPECT_LT(g.player().position().distance_to(saved_at), 0.001);
}

void order_still_in_hand(Bot& bot, const json& at_pause) {
    CityGame& g = bot.game();
    ASSERT_TRUE(g.state.jobs.food);
    EXPECT_EQ(g.state.delivery, at_pause["delivery"].get<std::string>());
    EXPECT_EQ(g.state.jobs.food->id, at_pause["jobs"]["food"]["id"].get<double>());
    stands_where_saved(g, at_pause);
    // And it can still be delivered.
    ASSERT_TRUE(bot.go_to(g.state.delivery));
    EXPECT_FALSE(g.hud().interact->disabled());
}

// Paid before its scene; the page the scene leads to comes back with the receipt.
void delivery_paid_and_its_page_back(Bot& bot, const json& at_pause) {
    CityGame& g = bot.game();
    EXPECT_FALSE(g.state.jobs.food);
    EXPECT_EQ(g.state.delivery, "");
    EXPECT_EQ(g.state.economy.deliveries, 1);
    EXPECT_EQ(g.state.economy.cash, number(at_pause, "economy", "cash"));
    ASSERT_TRUE(play_until(bot.run, [&] { return gate(bot.run) == nullptr; }));
    bot.step();
    EXPECT_EQ(g.transition(), nullptr);
    EXPECT_EQ(bot.panel_title(), "外卖结算");
    EXPECT_TRUE(bot.panel_shows(at_pause["reward_ads"]["offer"]["detail"].get<std::string>()));
}

void passenger_still_aboard(Bot& bot, const json& at_pause) {
    CityGame& g = bot.game();
    EXPECT_EQ(g.state.taxi_stage, TaxiStage::passenger);
    ASSERT_TRUE(g.state.jobs.trip);
    EXPECT_TRUE(g.player().driving());
    stands_where_saved(g, at_pause);
    // The fare is still there to earn at the destination.
    int64_t cash = g.state.economy.cash;
    ASSERT_TRUE(bot.go_to(g.state.jobs.trip->to));
    bot.interact();
    EXPECT_EQ(g.state.taxi_stage, TaxiStage::returning);
    EXPECT_GT(g.state.economy.cash, cash);
}

void still_reeling(Bot& bot, const json& at_pause) {
    CityGame& g = bot.game();
    const CityLeisure& s = g.state.leisure;
    EXPECT_EQ(s.mode, Activity::fish);
    EXPECT_EQ(s.phase, "reel");
    EXPECT_EQ(s.hits, at_pause["exploration"]["hits"].get<double>());
    bot.step();
    EXPECT_TRUE(g.explore().strip->visible());
    // The second reel in the green lands it.
    int64_t cash = g.state.economy.cash;
    ASSERT_TRUE(bot.wait_for([&] { return s.fish_cursor() > 0.48 && s.fish_cursor() < 0.58; }, 5));
    bot.interact();
    EXPECT_EQ(s.mode, Activity::none);
    EXPECT_GT(g.state.economy.cash, cash);
}

void box_still_in_hand(Bot& bot, const json& at_pause) {
    CityGame& g = bot.game();
    const CityLeisure& s = g.state.leisure;
    EXPECT_EQ(s.mode, Activity::cargo);
    EXPECT_EQ(s.carrying, at_pause["exploration"]["carrying"].get<double>());
    stands_where_saved(g, at_pause);
    // Carried on to its bay, it counts.
    ASSERT_TRUE(bot.go_to_point(s.target(), 50, 30));
    bot.interact();
    EXPECT_EQ(s.delivered.size(), 1u);
    EXPECT_EQ(s.carrying, -1);
}

void still_on_the_course(Bot& bot, const json& at_pause) {
    CityGame& g = bot.game();
    const CityLeisure& s = g.state.leisure;
    EXPECT_EQ(s.mode, Activity::race);
    EXPECT_EQ(s.step, at_pause["exploration"]["step"].get<double>());
    EXPECT_TRUE(g.player().driving());
    stands_where_saved(g, at_pause);
    ASSERT_TRUE(bot.drive_toward([&] { return s.target(); },
                                 [&] { return (s.mode == Activity::none); }, 40));
    EXPECT_FALSE(g.player().driving());
}

// Nothing of the phone is kept but what its pages had done: no order went through.
void phone_left_nothing_behind(Bot& bot, const json& at_pause) {
    CityGame& g = bot.game();
    bot.step();
    EXPECT_FALSE(g.hud().panel_open);
    EXPECT_EQ(g.state.economy.holdings[0], 0);
    EXPECT_EQ(g.state.economy.cash, number(at_pause, "economy", "cash"));
    EXPECT_TRUE(g.state.economy.orders.empty());
}

void in_the_kitchen_unpaid(Bot& bot, const json& at_pause) {
    CityGame& g = bot.game();
    EXPECT_EQ(g.wash(), nullptr);
    EXPECT_TRUE(g.state.room);
    EXPECT_EQ(g.state.economy.dishes, 0);
    EXPECT_EQ(g.state.economy.cash, number(at_pause, "economy", "cash"));
    // The sink takes the player again.
    bot.step();
    ASSERT_EQ(g.state.nearest, "wash");
    bot.interact();
    EXPECT_NE(g.wash(), nullptr);
}

void request_dropped_unclaimed(Bot& bot, const json& at_pause) {
    CityGame& g = bot.game();
    EXPECT_FALSE(g.ads().busy());
    EXPECT_EQ(g.state.rewards.pending, "");
    EXPECT_EQ(g.state.rewards.remaining(g.state.economy.day), 3);
    EXPECT_EQ(g.state.economy.cash, number(at_pause, "economy", "cash"));
    EXPECT_EQ(ad_service(bot.run).pendingVerified(), "");
}

// The advert played on while the game was away and the service verified it then: the
// next start pays it, and tells so once the gate is open.
void reward_paid_at_the_start(Bot& bot, const json& at_pause) {
    CityGame& g = bot.game();
    const std::string request = at_pause["reward_ads"]["pending"].get<std::string>();
    EXPECT_EQ(g.state.economy.cash, number(at_pause, "economy", "cash") + CityRewardState::CASH);
    EXPECT_EQ(g.state.economy.ledger.front().label, "街坊赞助 · 广告奖励");
    EXPECT_EQ(g.state.rewards.claimed, 1);
    EXPECT_EQ(g.state.rewards.receipts, std::vector<std::string>{request});
    EXPECT_EQ(g.state.rewards.pending, "");
    EXPECT_EQ(ad_service(bot.run).pendingVerified(), "");
    ASSERT_TRUE(play_until(bot.run, [&] { return gate(bot.run) == nullptr; }));
    EXPECT_EQ(g.last_toast(), "广告奖励 +¥500.00，已保存。");
}

void reward_paid_once(Bot& bot, const json& at_pause) {
    CityGame& g = bot.game();
    EXPECT_EQ(g.state.economy.cash, number(at_pause, "economy", "cash"));
    EXPECT_EQ(g.state.rewards.claimed, 1);
    EXPECT_EQ(g.state.rewards.receipts.size(), 1u);
    EXPECT_EQ(ad_service(bot.run).pendingVerified(), "");
    EXPECT_TRUE(g.ads().unsettled.empty());
}

void settlement_doubles_once(Bot& bot, const json& at_pause) {
    CityGame& g = bot.game();
    ASSERT_TRUE(play_until(bot.run, [&] { return gate(bot.run) == nullptr; }));
    bot.step();
    ASSERT_EQ(bot.panel_title(), "洗碗结算");
    int64_t cash = g.state.economy.cash;
    EXPECT_EQ(cash, number(at_pause, "economy", "cash"));
    ASSERT_TRUE(bot.press("看测试广告，再领 ¥90.00"));
    ASSERT_TRUE(bot.press("同意并观看"));
    ASSERT_TRUE(bot.wait_for([&] { return !g.ads().busy(); }, 5));
    EXPECT_EQ(g.state.economy.cash, cash + 9000);
    EXPECT_TRUE(g.state.rewards.offer.claimed);
    EXPECT_FALSE(bot.can_press("看测试广告，再领 ¥90.00"));
}

// A request saved as under way that the service never verified is dropped by a start,
// without using a claim: all else stays as saved.
void drop_pending_request(json& want, const json&) {
    json& r = want["reward_ads"];
    r["pending"] = "";
    r["pending_day"] = 0.0;
    r["pending_kind"] = "sponsor";
    r["pending_amount"] = static_cast<double>(CityRewardState::CASH);
    r["pending_offer"] = "";
}

// A request the service verified while the game was away is paid by the start: the money
// and the claim, which the player's findings check; all else stays as saved.
void pay_verified_request(json& want, const json& got) {
    for (const char* record : {"economy", "reward_ads"}) want[record] = got[record];
}

// ---- the table ----

constexpr const char* ADVERTS_LOADING = R"({"compliance": {"consent_stored": true,
    "step_seconds": 0.05}, "ads": {"load_seconds": 3600}})";
constexpr const char* ADVERTS_SHOWING = R"({"compliance": {"consent_stored": true,
    "step_seconds": 0.05}, "ads": {"load_seconds": 0.2, "show_seconds": 3600}})";
constexpr const char* ADVERTS_VERIFIED = R"({"compliance": {"consent_stored": true,
    "step_seconds": 0.05}, "ads": {"load_seconds": 0.2, "show_seconds": 0.3,
    "stop_after_verified": true}})";
constexpr const char* ADVERTS_VERIFIED_AWAY = R"({"compliance": {"consent_stored": true,
    "step_seconds": 0.05}, "ads": {"load_seconds": 0.2, "show_seconds": 1.0}})";
constexpr const char* ADVERTS = R"({"compliance": {"consent_stored": true,
    "step_seconds": 0.05}, "ads": {"load_seconds": 0.2, "show_seconds": 0.3}})";

struct Moment {
    const char* name;
    // The simulated Android services' script; none: the desktop game, with no services.
    const char* services;
    std::function<bool(Bot&)> reach;
    // At the next start, after its save was compared: the player finds it where it was.
    std::function<void(Bot&, const json& at_pause)> found;
    // What a start rightly changes in the saved state (`want`), seeing what it saved
    // (`got`); nothing for most.
    std::function<void(json& want, const json& got)> start_changes = nullptr;
};

void PrintTo(const Moment& m, std::ostream* os) {
    *os << m.name;
}

const Moment MOMENTS[] = {
    {"WalkingWithAnOrder", nullptr, walking_with_an_order, order_still_in_hand},
    {"PassengerAboard", nullptr, passenger_aboard, passenger_still_aboard},
    {"DeliveryScene", ADVERTS, in_the_delivery_scene, delivery_paid_and_its_page_back},
    {"FishingWhileReeling", nullptr, reeling, still_reeling},
    {"CargoBoxInHand", nullptr, box_in_hand, box_still_in_hand},
    {"ConeCourse", nullptr, on_the_cone_course, still_on_the_course},
    {"PhoneOnTheMarket", nullptr, phone_on_the_market, phone_left_nothing_behind},
    {"BuyConfirmOpen", nullptr, buy_confirm_open, phone_left_nothing_behind},
    {"WashHalfDone", nullptr, washing_half_done, in_the_kitchen_unpaid},
    {"AdvertLoading", ADVERTS_LOADING, advert_loading, request_dropped_unclaimed,
     drop_pending_request},
    {"AdvertShowing", ADVERTS_SHOWING, advert_showing, request_dropped_unclaimed,
     drop_pending_request},
    {"RewardVerifiedAdvertRunning", ADVERTS_VERIFIED, reward_verified_advert_running,
     reward_paid_once},
    {"AdvertVerifiedWhileAway", ADVERTS_VERIFIED_AWAY, advert_showing, reward_paid_at_the_start,
     pay_verified_request},
    {"SettlementDoubling", ADVERTS, settlement_page_open, settlement_doubles_once},
};

GameOptions options_for(const Moment& m, const std::string& dir) {
    return m.services ? android(dir, scenario(m.services)) : GameOptions{dir, 42};
}

class KilledInTheBackground : public testing::TestWithParam<Moment> {};

}  // namespace

TEST_P(KilledInTheBackground, TheNextStartRestoresWhatThePauseSaved) {
    const Moment& m = GetParam();
    TempFolder game, notes;
    const std::string save = game.save_path();
    const std::string seen = (notes.dir / "at-pause.json").string();
    const std::string live = (notes.dir / "live.json").string();
    const GameOptions options = options_for(m, game.dir.string());

    ASSERT_TRUE(kill_when_told([&](const Tell& tell) {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) return tell(false);
        GameRun run(options);
        Bot bot(run);
        if (!m.reach(bot)) return tell(false);
        // Connected after the game's own handler: by then the pause has saved and waited.
        std::string at_pause;
        run.app.paused.connect([&] { at_pause = slurp(save); });
        for (Uint32 type : {SDL_APP_WILLENTERBACKGROUND, SDL_APP_DIDENTERBACKGROUND}) {
            SDL_Event e{};
            e.type = type;
            SDL_PushEvent(&e);
        }
        bot.step();
        bool scene_left = run.game.transition() != nullptr;
        // The loop may run on before the system suspends it (a phone that does not stop it
        // at once, a minimised window), past the time of a periodic save.
        bot.wait(BACKGROUND_SECONDS);
        run.game.store().flush();
        tell(!at_pause.empty() && !scene_left && engine::files::write_all(seen, at_pause) &&
             engine::files::write_all(live, envelope(run.game).dump()));
        for (;;) pause();  // as the background left it, until the kill
    })) << "the child did not reach the moment or was not killed";

    const std::string text = slurp(seen);
    std::optional<json> at_pause = CitySave::parse(text);
    ASSERT_TRUE(at_pause);
    const std::string on_disk = slurp(save);
    EXPECT_TRUE(on_disk == text) << "the save changed after the pause had written it:"
                                 << differences(*at_pause, saved(save).value_or(json()));
    std::optional<json> still = CitySave::parse(slurp(live));
    ASSERT_TRUE(still);
    EXPECT_TRUE(*still == *at_pause)
        << "the game moved on in the background:" << differences(*at_pause, *still);

    json expected = *at_pause;
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start == 1 ? "the first start after the kill" : "the start after that");
        GameRun run(options_for(m, game.dir.string()));
        ASSERT_FALSE(run.game.store().blocked);
        ASSERT_TRUE(run.game.saving().save_now());
        std::optional<json> again = saved(save);
        ASSERT_TRUE(again);
        if (start == 1 && m.start_changes) m.start_changes(expected, *again);
        EXPECT_TRUE(*again == expected)
            << "a new start saves another game:" << differences(expected, *again);
        if (start == 2) break;
        Bot bot(run);
        m.found(bot, *at_pause);
        // What the player did since is the next start's to bring back.
        ASSERT_TRUE(run.game.saving().save_now());
        expected = *saved(save);
    }
}

INSTANTIATE_TEST_SUITE_P(States, KilledInTheBackground, testing::ValuesIn(MOMENTS),
                         [](const auto& moment) { return std::string(moment.param.name); });
