#include "game/city_game.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "core/strf.h"
#include "engine/backend.h"
#include "engine/files.h"
#include "engine/text.h"
#include "game/compliance.h"
#include "game/explore_controller.h"
#include "game/guidance.h"
#include "game/job_flow.h"
#include "game/reward_ads.h"
#include "game/saving.h"
#include "game/scenes.h"
#include "game/settings_link.h"
#include "game/sound_cues.h"
#include "model/messages.h"
#include "ui/hud.h"
#include "ui/theme.h"
#include "ui/transition.h"
#include "ui/wash_game.h"
#include "world/player.h"
#include "world/world.h"

namespace files = engine::files;

namespace {

// Enough of the ledger to see that an entry was written, without copying one (the clock
// text fits a short string's own room).
struct LedgerMark {
    size_t size = 0;
    int64_t day = 0;
    std::string time;
    int64_t amount = 0;
    size_t label = 0;
    bool operator==(const LedgerMark&) const = default;
};

LedgerMark ledger_mark(const std::vector<LedgerEntry>& ledger) {
    if (ledger.empty()) return {};
    const LedgerEntry& e = ledger.front();
    return {ledger.size(), e.day, e.time, e.amount, e.label.size()};
}

}  // namespace

CityGame::CityGame(engine::App& a, GameOptions options)
    : state(GameState::fresh(options.seed)), app_(a), options_(std::move(options)) {
    if (!options_.data_dir.empty()) app_.platform().set_user_data_dir(options_.data_dir);
    saving_ = std::make_unique<CitySaving>(app_, state);
    saving_->store.path = files::join(data_dir(), CitySave::FILE_NAME);
}

CityGame::~CityGame() {
    // The controllers go before the parts they were handed; nothing saves from here on.
    saving_->detach();
    sound_.reset();
    settings_.reset();
    if (compliance_) app_.remove_processor(*compliance_);
    compliance_.reset();
    explore_.reset();
    jobs_.reset();
    ads_.reset();
    scenes_.reset();
    hud_.reset();
    app_.remove_processor(*this);
}

CitySave& CityGame::store() {
    return saving_->store;
}

CityTransition* CityGame::transition() const {
    return scenes_ ? scenes_->current() : nullptr;
}

CityWash* CityGame::wash() const {
    return jobs_ ? jobs_->wash() : nullptr;
}

const std::string& CityGame::last_toast() const {
    return hud_->toast_text();
}

void CityGame::toast(const std::string& message) {
    hud_->toast(message);
}

std::string CityGame::data_dir() const {
    return app_.platform().user_data_dir();
}

void CityGame::create_actions() {
    struct Binding {
        const char* action;
        SDL_Scancode keys[2];
    };
    static constexpr Binding BINDINGS[] = {
        {"move_left", {SDL_SCANCODE_A, SDL_SCANCODE_LEFT}},
        {"move_right", {SDL_SCANCODE_D, SDL_SCANCODE_RIGHT}},
        {"move_up", {SDL_SCANCODE_W, SDL_SCANCODE_UP}},
        {"move_down", {SDL_SCANCODE_S, SDL_SCANCODE_DOWN}},
        {"interact", {SDL_SCANCODE_E, SDL_SCANCODE_UNKNOWN}},
        {"brake", {SDL_SCANCODE_SPACE, SDL_SCANCODE_UNKNOWN}},
        {"phone", {SDL_SCANCODE_TAB, SDL_SCANCODE_UNKNOWN}},
        {"back", {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_UNKNOWN}},
    };
    auto& input = app_.input();
    for (const auto& b : BINDINGS) {
        input.add_action(b.action);
        for (SDL_Scancode k : b.keys)
            if (k != SDL_SCANCODE_UNKNOWN) input.bind(b.action, k);
    }
}

void CityGame::start() {
    if (started_) return;
    if (options_.before_start) options_.before_start(app_);
    CitySave& save = saving_->store;
    // QA runs save to a file of their own per process, never to the player's.
    test_mode_ = app_.platform().has_argument("--qa");
    if (test_mode_) {
        // Beside the game's own files when it runs from its folder; an installed game's
        // folder is not ours to write, so its QA runs keep theirs beside the player's data.
        std::string qa_dir = app_.platform().resource_path("qa");
        if (!files::writable_dir(qa_dir)) qa_dir = files::join(data_dir(), "qa");
        save.path = files::join(qa_dir, strf("save-session-%d.json", app_.platform().process_id()));
    }
    // The street's pictures are read while the font opens and the world is built.
    CityWorld::prefetch(app_.canvas().textures(), app_.platform().resource_dir(), START_POSITION);
    // The game font; without it the canvas falls back to boxes of the right size.
    if (!app_.canvas().font()) app_.load_game_font();
    create_actions();
    app_.add_processor(*this);
    create_parts();

    saving_->restore();
    // After the restore, so that it sees a saved offer not yet claimed.
    ads_->setup();
    if (!ads_->has_service()) {
        world_->closed = {"sponsor"};
        hud_->closed_places = world_->closed;
    }
    app_.set_auto_quit(false);  // the root answers close and back itself
    compliance_->setup();
    show_intro();
    if (save.blocked) hud_->toast("原存档异常，已保留文件。本次临时游玩不会覆盖它。");
    // Both watch the game from outside: the settings at work, and its sound.
    Toaster& toaster = *this;
    settings_ = std::make_unique<CitySettingsLink>(
        app_, state, *hud_, toaster, *saving_,
        CitySettingsLink::Owner{*this, files::parent_dir(save.path), [this] {
                                    return compliance_->state.can_play() && !compliance_->locked;
                                }});
    settings_->setup();
    sound_ = std::make_unique<CitySoundCues>(
        app_, CitySoundCues::Watched{
                  state, *player_, *hud_, [this] { return blocked(); },
                  [this] { return static_cast<const CityWash*>(wash()); },
                  [this] { return static_cast<const CityTransition*>(transition()); }, *this});
    sound_->setup();
    std::printf("%s%s\n", READY_MARKER, data_dir().c_str());
    std::fflush(stdout);
    started_ = true;
}

// Made in this order: world, player, daylight (drawn by the world callback), HUD, scenes, the
// adverts' settlement page, the job flow, the leisure places and the gate.
void CityGame::create_parts() {
    std::string resources = app_.platform().resource_dir();
    world_ = std::make_unique<CityWorld>(resources);
    player_ = std::make_unique<CityPlayer>();
    CityWorld& world = *world_;
    CityPlayer& player = *player_;
    player.resource_dir = resources;
    player.attach_view(&app_.world_layer().camera);
    player.set_walls(world.walls());
    world.rebuilt.connect([this] { player_->set_walls(world_->walls()); });
    world.add_actor([this] { return static_cast<double>(player_->layer); },
                    [this](engine::Canvas& c) { player_->draw(c); });
    app_.world_layer().add_draw([this](engine::Canvas& c) { draw_world(c); });
    hud_ = std::make_unique<CityHUD>(app_.interface_layer().root());
    CityHUD& hud = *hud_;
    hud.android = app_.platform().os_name() == "Android";
    app_.interface_layer().add_draw([this](engine::Canvas& c) {
        if (!hud_->root->visible()) return;  // hidden behind the compliance gate
        hud_->layout(c);
        hud_->stick.draw(c);
        hud_->brake.draw(c);
    });
    saving_->attach(world, player, hud);

    Toaster& toaster = *this;
    Saver& saver = *saving_;
    scenes_ = std::make_unique<CityScenes>(app_, state, hud, player);
    ads_ = std::make_unique<CityRewardAds>(state, CityRewardAds::Parts{app_, player, hud}, toaster,
                                           saver);
    jobs_ = std::make_unique<CityJobFlow>(state, CityJobFlow::Parts{app_, world, player, hud},
                                          toaster, saver, *scenes_, *ads_);
    // The gate keeps running while it holds the root, so it is a processor of its own.
    compliance_ = std::make_unique<CityCompliance>(
        state, CityCompliance::Parts{app_, player, hud}, saver,
        CityCompliance::Root{[this](bool on) { set_suspended(on); }, [this] { show_intro(); }});
    app_.add_processor(*compliance_);
    explore_ = std::make_unique<CityExplore>(state, CityExplore::Parts{world, player, hud}, toaster,
                                             saver, *scenes_, *ads_);

    // The stick and the brake read the pointer ahead of every button; the wash game looks
    // at every event without taking any.
    app_.add_raw_listener([this](const engine::InputEvent& e) { return hud_->stick.handle(e); },
                          this);
    app_.add_raw_listener([this](const engine::InputEvent& e) { return hud_->brake.handle(e); },
                          this);
    app_.add_raw_listener(
        [this](const engine::InputEvent& e) {
            if (CityWash* w = wash()) w->handle_input(e);
            return false;
        },
        this);

    player.set_bounds(false);
    player.jump_to(START_POSITION);  // just south of the home

    hud.action.connect([this](const std::string& id) { on_action(id); });
    hud.trade.connect(
        [this](int index, int quantity, bool buying) { trade(index, quantity, buying); });
    hud.order.connect([this](int index, int quantity, int64_t price, const std::string& kind) {
        order(index, quantity, price, kind);
    });
    hud.cancel_order.connect([this](int64_t id) { cancel_order(id); });
    player.bumped.connect([this](double speed) { jobs_->bumped(speed); });
    player.traveled.connect([this](double distance, double delta) {
        if (!state.training())
            state.jobs.drive(distance, delta, state.taxi_stage == TaxiStage::passenger);
    });
    app_.paused.connect([this] { on_pause(); });
    app_.close_requested.connect([this] { on_close(); });
    app_.back_requested.connect([this] { back(); });
}

bool CityGame::blocked() const {
    // In the background nothing moves either: what the pause saved stays what a kill there
    // leaves, however long the loop runs on (a minimised window, a phone slow to suspend).
    return hud_->panel_open || wash() != nullptr || transition() != nullptr || ads_->busy() ||
           app_.in_background();
}

void CityGame::process(double delta) {
    if (!hud_) return;
    hud_->process(delta);
    // Behind a closed gate the world stands still.
    if (!compliance_->state.can_play() || compliance_->locked) {
        player_->locked = true;
        return;
    }
    scenes_->advance(delta);
    // An offer left unclaimed at the last start comes back once nothing else is up.
    if (ads_->resume_settlement && !hud_->panel_open && !ads_->busy()) ads_->open_settlement();

    bool is_blocked = blocked();
    player_->locked = is_blocked;
    player_->braking = hud_->brake.pressed || app_.input().held("brake");
    // An empty tank leaves the emergency crawl; the training car uses no fuel.
    player_->road_speed_limit =
        state.jobs.fuel > 0.0 || state.training() ? world_->speed_limit(player_->position()) : 75.0;
    if (state.careful_mode) player_->road_speed_limit = std::min(player_->road_speed_limit, 220.0);
    Vec2 keys = app_.input().direction("move_left", "move_right", "move_up", "move_down");
    player_->direction = hud_->stick.vector.length() > 0.05 ? hud_->stick.vector : keys;
    player_->walking_speed = state.economy.supplies.walking_speed(state.economy.energy);
    bool soup = state.jobs.food && state.jobs.food->hot_soup;
    if (state.careful_mode && soup)
        player_->walking_speed = std::min(player_->walking_speed, 145.0);

    // Game time, the jobs' clocks, the notices and tiredness move only in unblocked frames.
    if (!is_blocked) {
        // What the clock books by itself (order fills, the night's costs, installments,
        // dividends) is saved at once, as every change of money is, not only 15 s later.
        const LedgerMark before = ledger_mark(state.economy.ledger);
        state.economy.tick(delta);
        if (!(ledger_mark(state.economy.ledger) == before)) saving_->queue_save();
        state.jobs.sync_day(state.economy.day);
        state.jobs.tick_food(delta);
        double speed = player_->velocity.length();
        if (state.taxi_stage == TaxiStage::passenger)
            state.jobs.handle_taxi_speed(player_->car_speed, delta);
        bool rack = state.economy.supplies.owns("rack", state.economy);
        if (state.jobs.handle_food_motion(player_->direction, speed, state.careful_mode, rack))
            hud_->toast(strf("汤洒了一点，完整度 −%d。可开启护汤慢走。", rack ? 4 : 12));
        drain_notices();
        drain_energy(delta);
    }
    explore_->tick(delta, is_blocked);

    // Where the player is and where the guidance leads, every frame, blocked or not.
    bool driving = player_->driving();
    state.nearest = world_->nearest(player_->position(), driving);
    state.destination = guidance::destination(state, *player_);
    world_->destination = state.destination;
    world_->taxi_out = driving && !state.training();
    world_->home_improved = state.economy.progress.home_improved;
    world_->update_life(state.economy.minute, state.jobs.trip, state.taxi_stage,
                        state.reduced_motion);
    daylight_ = world_->light_color(state.economy.minute);
    // Under a panel or a scene the street holds still as the clock does: the screen then
    // does not change, and the game rests instead of drawing passers-by behind the veil.
    world_->process(is_blocked ? 0.0 : delta);
    player_->process(delta);
    state.objective = guidance::objective(state, *player_, *explore_);
    std::string context = guidance::context(state, *player_, *explore_);
    guide(context);

    hud_->target = state.destination;
    hud_->update(state.economy, state.objective, context, player_->position(), state.room);
    hud_->driving_ui(driving, state.jobs.fuel);
    hud_->careful_ui(soup || driving, state.careful_mode, driving);
    if (is_blocked) hud_->interact->set_disabled(true);
    // The training car: no dispatch, no slow mode, nothing to interact with.
    if (state.training()) {
        for (engine::Button* b : {hud_->dispatch, hud_->careful})
            if (b) b->set_visible(false);
        hud_->car_status->text = "训练车 · 不耗油\n松手自动刹车";
        hud_->interact->set_disabled(true);
    }
    hud_->brake.active = hud_->brake.active && !is_blocked;
    hud_->stick.active = !is_blocked;

    // Counted in blocked frames too; the count restarts at 0, not at the overshoot.
    auto_save_ += delta;
    if (auto_save_ > AUTO_SAVE_SECONDS) {
        auto_save_ = 0.0;
        saving_->queue_save();
    }
    saving_->report();
}

void CityGame::drain_notices() {
    std::string* pending[] = {&state.economy.day_notice, &state.economy.market_notice,
                              &state.economy.supplies.notice, &state.economy.debt_plan.notice};
    for (std::string* notice : pending) {
        if (notice->empty()) continue;
        hud_->toast(*notice);
        notice->clear();
    }
}

void CityGame::drain_energy(double delta) {
    if (player_->velocity.length() <= 10.0) return;
    bool driving = player_->driving();
    double effort = driving ? 0.07 : 0.16;
    if (!driving && state.economy.supplies.owns("shoes", state.economy)) effort *= 0.8;
    double drained = delta * effort * state.economy.supplies.fatigue_multiplier();
    if (std::isfinite(drained))
        state.economy.energy = std::max(0.0, state.economy.energy - drained);
}

void CityGame::physics_process(double dt) {
    if (player_) player_->physics_process(dt);
}

void CityGame::guide(const std::string& context) {
    // An activity's own target guides while it runs; the world's point for the destination
    // otherwise. Both are off the map when there is nothing to go to.
    bool activity = state.leisure.mode != Activity::none;
    Vec2 point = activity ? state.leisure.target() : world_->target_point(state.destination);
    if (point.x <= 0) {
        world_->navigation.path.clear();
        return;
    }
    Vec2 from = player_->position();
    Vec2 waypoint = world_->navigation.waypoint(from, point, player_->driving());
    Vec2 d = waypoint - from;
    const char* arrow =
        std::abs(d.x) > std::abs(d.y) ? (d.x > 0 ? "→" : "←") : (d.y > 0 ? "↓" : "↑");
    if (activity) return;
    if (state.nearest == state.destination && !context.empty()) {
        state.objective += "\n已到达 · " + context;
        return;
    }
    const char* how = waypoint.distance_to(point) > 35.0 ? "沿路线绕行" : "前往入口";
    state.objective += strf("\n%s  %s · 距离%d米", arrow, how,
                            static_cast<int>(std::trunc(from.distance_to(point) / 12.0)));
}

bool CityGame::unhandled_input(const engine::InputEvent& e) {
    if (!e.is_key() || !e.key.pressed()) return false;
    auto& input = app_.input();
    if (e.key.scancode == SDL_SCANCODE_F12) {
        screenshot_key();
        return true;
    }
    if (input.is_action_pressed(e, "back")) {
        back();
        return true;
    }
    if (input.is_action_pressed(e, "interact") && !hud_->panel_open) {
        on_action("interact");
        return true;
    }
    if (input.is_action_pressed(e, "phone")) {
        on_action("phone");
        return true;
    }
    return false;
}

void CityGame::screenshot_key() {
    // Named by the second; a second shot in the same second gets a number of its own.
    std::string dir = files::parent_dir(saving_->store.path);
    long long now = static_cast<long long>(std::time(nullptr));
    std::string path = files::join(dir, strf("screenshot-%lld.png", now));
    for (int n = 2; files::exists(path) && n < 100; ++n)
        path = files::join(dir, strf("screenshot-%lld-%d.png", now, n));
    if (app_.screenshot(path))
        hud_->toast("截图已保存：" + path);
    else
        hud_->toast("截图没有保存成功。");
}

void CityGame::on_pause() {
    scenes_->finish();
    // The body stops where it is saved: this frame's physics comes after the pause.
    player_->direction = {};
    player_->velocity = {};
    player_->car_speed = 0.0;
    player_->locked = true;
    // The system may end a paused app at any moment: the write is waited for, and a failure
    // is told when the player comes back.
    saving_->queue_save();
    saving_->store.flush();
    hud_->stick.reset();
    hud_->brake.reset();
}

void CityGame::on_close() {
    if (saving_->closing()) return;
    scenes_->finish();
    hud_->stick.reset();
    hud_->brake.reset();
    saving_->close_with_save(app_.termination_requested());
}

void CityGame::back() {
    if (compliance_->back()) return;
    if (ads_->back()) return;
    if (CityTransition* scene = transition()) {
        scene->finish();
        return;
    }
    if (wash() != nullptr) {
        jobs_->finish_wash(false);
        return;
    }
    if (hud_->panel_open) {
        hud_->close_panel();
        return;
    }
    if (state.leisure.mode != Activity::none) {
        explore_->handle({Command::activity_cancel});  // asks whether to end the activity
        return;
    }
    hud_->dialog("歇一会儿", "进度会保存，下次可以从这里继续。",
                 {{"保存并退出", "quit"},
                  {"继续逛街", "continue"},
                  {"设置", "settings"},
                  {"重新开始", "restart"}});
}

void CityGame::restart() {
    // A reward confirmed but not yet saved belongs to this game: it is settled first.
    if (!ads_->unsettled.empty()) {
        hud_->toast("奖励尚未保存，请先在结算页重试保存，再重新开始。");
        return;
    }
    if (!saving_->keep_previous()) {
        hud_->toast("存档未写入，暂时不能重新开始；当前进度没有改变。");
        return;
    }
    // The preference for short scenes is the player's, not the game's: it stays.
    const bool reduced = state.reduced_motion;
    state = GameState::fresh(options_.seed);
    state.reduced_motion = reduced;
    ads_->resume_settlement = false;
    ads_->result_note.clear();
    explore_->discovery_clock = 0.0;
    world_->switch_room(false);
    player_->set_driving(false);
    player_->set_bounds(false);
    player_->velocity = {};
    player_->jump_to(START_POSITION);
    player_->snap_camera();
    hud_->close_panel();
    hud_->stick.reset();
    hud_->brake.reset();
    auto_save_ = 0.0;
    if (!saving_->save_now()) hud_->toast("存档未写入，请检查存储空间，稍后会自动重试。");
    show_intro();
}

void CityGame::show_intro() {
    if (state.intro_seen || test_mode_ || !compliance_->state.can_play()) return;
    constexpr int64_t due = CityDebtPlan::FIRST_DUE;
    hud_->dialog(
        "四十二岁，从头开始",
        strf("口袋里有现金 %s，身上还背着 %s欠款。\n"
             "每两天自动还款 %s，第 %lld 天 %02lld:%02lld 第一次扣款。\n\n",
             spaced_yuan(CityEconomy::START_CASH).c_str(),
             spaced_yuan(CityEconomy::START_DEBT).c_str(),
             spaced_yuan(CityDebtPlan::INSTALLMENT).c_str(), static_cast<long long>(due / 1440 + 1),
             static_cast<long long>(due % 1440 / 60), static_cast<long long>(due % 60)) +
            "用摇杆走到老陈面馆找活干，靠近地点按互动。\n"
            "饿了去便利店买吃的，背包能带干粮、饮料和油桶。\n"
            "攒钱添置装备，干活更有效率。\n"
            "行情和还款都在手机里。",
        {{"出门，先挣一笔钱", "intro"}});
}

void CityGame::draw_world(engine::Canvas& c) {
    // The world's labels keep clear of the HUD as it stands this frame.
    hud_->screen_cover(c, world_->hud_cover);
    // The daylight tint darkens the scene; the lamps' glow is added on top, untinted.
    c.push_tint(daylight_);
    world_->draw_scene(c);
    c.pop_tint();
    world_->draw_lights(c);
}
