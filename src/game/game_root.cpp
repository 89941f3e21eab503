#include <cmath>
#include <cstdio>
#include <ctime>

#include "core/strf.h"
#include "engine/backend.h"
#include "engine/files.h"
#include "engine/text.h"
#include "game/city_game.h"
#include "ui/theme.h"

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
    : app(a),
      economy(options.seed ? std::make_unique<CityEconomy>(*options.seed)
                           : std::make_unique<CityEconomy>()),
      jobs(std::make_unique<CityJobs>()),
      explore(std::make_unique<CityExplore>()),
      ads(std::make_unique<CityRewardAds>()),
      compliance(std::make_unique<CityCompliance>()),
      options_(std::move(options)) {
    if (!options_.data_dir.empty()) app.platform().set_user_data_dir(options_.data_dir);
    store.path = files::join(data_dir(), CitySave::FILE_NAME);
}

CityGame::~CityGame() {
    hud.reset();
    app.remove_processor(*this);
}

std::string CityGame::data_dir() const {
    return app.platform().user_data_dir();
}

void CityGame::_create_actions() {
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
    auto& input = app.input();
    for (const auto& b : BINDINGS) {
        input.add_action(b.action);
        for (SDL_Scancode k : b.keys)
            if (k != SDL_SCANCODE_UNKNOWN) input.bind(b.action, k);
    }
}

void CityGame::start() {
    if (started_) return;
    if (options_.before_start) options_.before_start(app);
    // QA runs save to a file of their own per process, never to the player's.
    test_mode = app.platform().has_argument("--qa");
    if (test_mode) {
        // Beside the game's own files when it runs from its folder; an installed game's
        // folder is not ours to write, so its QA runs keep theirs beside the player's data.
        std::string qa_dir = app.platform().resource_path("qa");
        if (!files::writable_dir(qa_dir)) qa_dir = files::join(data_dir(), "qa");
        store.path = files::join(qa_dir, strf("save-session-%d.json", app.platform().process_id()));
    }
    // The street's pictures are read while the font opens and the world is built.
    CityWorld::prefetch(app.canvas().textures(), app.platform().resource_dir());
    // The game font; without it the canvas falls back to boxes of the right size.
    if (!app.canvas().font()) {
        auto font = engine::Font::load(app.platform().resource_path("assets/fonts/game-font.ttc"));
        if (font) app.canvas().set_font(font);
    }
    _create_actions();

    // Attached in this order: world, player, daylight (drawn by the world callback), HUD,
    // then the three controllers.
    app.add_processor(*this);
    std::string resources = app.platform().resource_dir();
    world = std::make_unique<CityWorld>(resources);
    player = std::make_unique<CityPlayer>();
    player->resource_dir = resources;
    player->attach_view(&app.world_layer().camera);
    player->set_walls(world->walls());
    world->rebuilt.connect([this] { player->set_walls(world->walls()); });
    world->add_actor([this] { return static_cast<double>(player->layer); },
                     [this](engine::Canvas& c) { player->draw(c); });
    app.world_layer().add_draw([this](engine::Canvas& c) { _draw_world(c); });
    hud = std::make_unique<CityHUD>(app.interface_layer().root());
    hud->android = app.platform().os_name() == "Android";
    app.interface_layer().add_draw([this](engine::Canvas& c) {
        if (!hud->root->visible()) return;  // hidden behind the compliance gate
        hud->layout(c);
        hud->stick.draw(c);
        hud->brake.draw(c);
    });
    // The gate keeps running while it holds the root, so it is a processor of its own.
    app.add_processor(*compliance);
    explore->setup(*this);
    // The stick and the brake read the pointer ahead of every button; the wash game looks
    // at every event without taking any.
    app.add_raw_listener([this](const engine::InputEvent& e) { return hud->stick.handle(e); },
                         this);
    app.add_raw_listener([this](const engine::InputEvent& e) { return hud->brake.handle(e); },
                         this);
    app.add_raw_listener(
        [this](const engine::InputEvent& e) {
            if (wash != nullptr) wash->handle_input(e);
            return false;
        },
        this);

    player->set_bounds(false);
    player->jump_to(START_POSITION);  // just south of the home

    hud->action.connect([this](const std::string& id) { on_action(id); });
    hud->trade.connect(
        [this](int index, int quantity, bool buying) { _trade(index, quantity, buying); });
    hud->order.connect([this](int index, int quantity, int64_t price, const std::string& kind) {
        _order(index, quantity, price, kind);
    });
    hud->cancel_order.connect([this](int64_t id) { _cancel_order(id); });
    player->bumped.connect([this](double speed) { _bumped(speed); });
    player->traveled.connect([this](double distance, double delta) {
        if (explore->state->mode != "race") jobs->drive(distance, delta, taxi_stage == "passenger");
    });
    app.paused.connect([this] { _on_pause(); });
    app.close_requested.connect([this] { _on_close(); });
    app.back_requested.connect([this] { _back(); });

    _restore();
    // After the restore, so that it sees a saved offer not yet claimed.
    ads->setup(*this);
    app.set_auto_quit(false);  // the root answers close and back itself
    compliance->setup(*this);
    _show_intro();
    if (store.blocked) hud->toast("原存档异常，已保留文件。本次临时游玩不会覆盖它。");
    std::printf("%s%s\n", READY_MARKER, data_dir().c_str());
    std::fflush(stdout);
    started_ = true;
}

bool CityGame::blocked() const {
    return hud->panel_open || wash != nullptr || transition != nullptr || ads->busy();
}

void CityGame::process(double delta) {
    if (!hud) return;
    hud->process(delta);
    // Behind a closed gate the world stands still.
    if (!compliance->state.can_play() || compliance->locked) {
        player->locked = true;
        return;
    }
    if (transition != nullptr) transition->advance(delta);
    // An offer left unclaimed at the last start comes back once nothing else is up.
    if (ads->resume_settlement && !hud->panel_open && !ads->busy()) ads->open_settlement();

    bool is_blocked = blocked();
    player->locked = is_blocked;
    player->braking = hud->brake.pressed || app.input().held("brake");
    // An empty tank leaves the emergency crawl; the training car uses no fuel.
    bool race = explore->state->mode == "race";
    player->road_speed_limit =
        jobs->fuel > 0.0 || race ? world->speed_limit(player->position()) : 75.0;
    if (careful_mode) player->road_speed_limit = std::min(player->road_speed_limit, 220.0);
    Vec2 keys = app.input().direction("move_left", "move_right", "move_up", "move_down");
    player->direction = hud->stick.vector.length() > 0.05 ? hud->stick.vector : keys;
    player->walking_speed = economy->supplies.walking_speed(economy->energy);
    bool fragile = jobs->food && jobs->food->id == 1;  // the hot soup
    if (careful_mode && fragile) player->walking_speed = std::min(player->walking_speed, 145.0);

    // Game time, the jobs' clocks, the notices and tiredness move only in unblocked frames.
    if (!is_blocked) {
        // What the clock books by itself (order fills, the night's costs, installments,
        // dividends) is saved at once, as every change of money is, not only 15 s later.
        const LedgerMark before = ledger_mark(economy->ledger);
        economy->tick(delta);
        if (!(ledger_mark(economy->ledger) == before)) _queue_save();
        jobs->sync_day(economy->day);
        jobs->tick_food(delta);
        double speed = player->velocity.length();
        if (taxi_stage == "passenger") jobs->handle_taxi_speed(player->car_speed, delta);
        bool rack = economy->supplies.owns("rack", *economy);
        if (jobs->handle_food_motion(player->direction, speed, careful_mode, rack))
            hud->toast(strf("汤洒了一点，完整度 −%d。可开启护汤慢走。", rack ? 4 : 12));
        _drain_notices();
        _drain_energy(delta);
    }
    explore->tick(delta, is_blocked);

    // Where the player is and where the guidance leads, every frame, blocked or not.
    bool driving = player->driving();
    nearest = world->nearest(player->position(), driving);
    destination = _destination();
    world->destination = destination;
    world->taxi_out = driving && explore->state->mode != "race";
    world->home_improved = economy->progress.home_improved;
    world->update_life(economy->minute, jobs->trip, taxi_stage, reduced_motion);
    daylight = world->light_color(economy->minute);
    // Under a panel or a scene the street holds still as the clock does: the screen then
    // does not change, and the game rests instead of drawing passers-by behind the veil.
    world->process(is_blocked ? 0.0 : delta);
    player->process(delta);
    objective = _objective();
    std::string context = _context();
    _guide(context);

    hud->target = destination;
    hud->update(*economy, objective, context, player->position(), room);
    hud->driving_ui(driving, jobs->fuel);
    hud->careful_ui(fragile || driving, careful_mode, driving);
    if (is_blocked) hud->interact->set_disabled(true);
    // The training car: no dispatch, no slow mode, nothing to interact with.
    if (explore->state->mode == "race") {
        for (engine::Button* b : {hud->dispatch, hud->careful})
            if (b) b->set_visible(false);
        hud->car_status->text = "训练车 · 不耗油\n松手自动刹车";
        hud->interact->set_disabled(true);
    }
    hud->brake.active = hud->brake.active && !is_blocked;
    hud->stick.active = !is_blocked;

    // Counted in blocked frames too; the count restarts at 0, not at the overshoot.
    auto_save += delta;
    if (auto_save > AUTO_SAVE_SECONDS) {
        auto_save = 0.0;
        _queue_save();
    }
    _report_saves();
}

void CityGame::_drain_notices() {
    std::string* pending[] = {&economy->day_notice, &economy->market_notice,
                              &economy->supplies.notice, &economy->debt_plan.notice};
    for (std::string* notice : pending) {
        if (notice->empty()) continue;
        hud->toast(*notice);
        notice->clear();
    }
}

void CityGame::_drain_energy(double delta) {
    if (player->velocity.length() <= 10.0) return;
    bool driving = player->driving();
    double effort = driving ? 0.07 : 0.16;
    if (!driving && economy->supplies.owns("shoes", *economy)) effort *= 0.8;
    double drained = delta * effort * economy->supplies.fatigue_multiplier();
    if (std::isfinite(drained)) economy->energy = std::max(0.0, economy->energy - drained);
}

void CityGame::physics_process(double dt) {
    if (player) player->physics_process(dt);
}

void CityGame::_guide(const std::string& context) {
    // An activity's own target guides while it runs; the world's point for the destination
    // otherwise. Both are off the map when there is nothing to go to.
    bool activity = !explore->state->mode.empty();
    Vec2 point = activity ? explore->state->target() : world->target_point(destination);
    if (point.x <= 0) {
        world->navigation.path.clear();
        return;
    }
    Vec2 from = player->position();
    Vec2 waypoint = world->navigation.waypoint(from, point, player->driving());
    Vec2 d = waypoint - from;
    const char* arrow =
        std::abs(d.x) > std::abs(d.y) ? (d.x > 0 ? "→" : "←") : (d.y > 0 ? "↓" : "↑");
    if (activity) return;
    if (nearest == destination && !context.empty()) {
        objective += "\n已到达 · " + context;
        return;
    }
    const char* how = waypoint.distance_to(point) > 35.0 ? "沿路线绕行" : "前往入口";
    objective += strf("\n%s  %s · 距离%d米", arrow, how,
                      static_cast<int>(std::trunc(from.distance_to(point) / 12.0)));
}

bool CityGame::unhandled_input(const engine::InputEvent& e) {
    if (!e.is_key() || !e.key.pressed()) return false;
    auto& input = app.input();
    if (e.key.scancode == SDL_SCANCODE_F12) {
        _screenshot_key();
        return true;
    }
    if (input.is_action_pressed(e, "back")) {
        _back();
        return true;
    }
    if (input.is_action_pressed(e, "interact") && !hud->panel_open) {
        on_action("interact");
        return true;
    }
    if (input.is_action_pressed(e, "phone")) {
        on_action("phone");
        return true;
    }
    return false;
}

void CityGame::_screenshot_key() {
    // Named by the second; a second shot in the same second gets a number of its own.
    std::string dir = files::parent_dir(store.path);
    long long now = static_cast<long long>(std::time(nullptr));
    std::string path = files::join(dir, strf("screenshot-%lld.png", now));
    for (int n = 2; files::exists(path) && n < 100; ++n)
        path = files::join(dir, strf("screenshot-%lld-%d.png", now, n));
    if (app.screenshot(path))
        hud->toast("截图已保存：" + path);
    else
        hud->toast("截图没有保存成功。");
}

void CityGame::_on_pause() {
    _finish_transition();
    // The system may end a paused app at any moment: the write is waited for, and a failure
    // is told when the player comes back.
    _queue_save();
    store.flush();
    if (hud) {
        hud->stick.reset();
        hud->brake.reset();
    }
}

void CityGame::_on_close() {
    if (closing_) return;
    _finish_transition();
    if (hud) {
        hud->stick.reset();
        hud->brake.reset();
    }
    _close_with_save(app.termination_requested());
}

void CityGame::_back() {
    if (compliance->back()) return;
    if (ads->back()) return;
    if (transition != nullptr) {
        transition->finish();
        return;
    }
    if (wash != nullptr) {
        _finish_wash(false);
        return;
    }
    if (hud->panel_open) {
        hud->close_panel();
        return;
    }
    if (!explore->state->mode.empty()) {
        explore->handle_action("fun_cancel");  // asks whether to end the activity
        return;
    }
    hud->dialog("歇一会儿", "进度会保存，下次可以从这里继续。",
                {{"保存并退出", "quit"}, {"继续逛街", "continue"}});
}

void CityGame::_show_intro() {
    if (intro_seen || test_mode || !compliance->state.can_play()) return;
    hud->dialog("四十二岁，从头开始",
                "口袋里有现金 1500 元，身上还背着 3000 元欠款。\n"
                "每两天自动还款 1000 元，第 3 天 09:00 第一次扣款。\n\n"
                "用摇杆走到老陈面馆找活干，靠近地点按互动。\n"
                "饿了去便利店买吃的，背包能带干粮、饮料和油桶。\n"
                "攒钱添置装备，干活更有效率。\n"
                "行情和还款都在手机里。",
                {{"出门，先挣一笔钱", "intro"}});
}

void CityGame::_draw_world(engine::Canvas& c) {
    // The daylight tint darkens the scene; the lamps' glow is added on top, untinted.
    c.push_tint(daylight);
    world->draw_scene(c);
    c.pop_tint();
    world->draw_lights(c);
}
