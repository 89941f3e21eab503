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
    // 1. QA mode: a save file of its own per process, never the player's.
    test_mode = app.platform().has_argument("--qa");
    if (test_mode) {
        std::string qa_dir = app.platform().resource_path("qa");
        store.path = files::join(qa_dir, strf("save-session-%d.json", app.platform().process_id()));
    }
    // The game font; without it the canvas falls back to boxes of the right size.
    if (!app.canvas().font()) {
        auto font = engine::Font::load(app.platform().resource_path("assets/fonts/game-font.ttc"));
        if (font) app.canvas().set_font(font);
    }
    // 2. Input actions.
    _create_actions();
    // 3. Attach: world, player, daylight (drawn by the world callback), HUD.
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
    app.interface_layer().add_draw([this](engine::Canvas& c) {
        hud->layout(c);
        hud->stick.draw(c);
        hud->brake.draw(c);
    });
    explore->setup(*this);
    // The stick and the brake read the pointer ahead of every button.
    app.add_raw_listener([this](const engine::InputEvent& e) { return hud->stick.handle(e); },
                         this);
    app.add_raw_listener([this](const engine::InputEvent& e) { return hud->brake.handle(e); },
                         this);
    // 5. Place the player just south of the home.
    player->set_bounds(false);
    player->jump_to(START_POSITION);
    // 6. Events.
    hud->action.connect([this](const std::string& id) { on_action(id); });
    player->bumped.connect([this](double speed) { _bumped(speed); });
    player->traveled.connect([this](double distance, double delta) {
        if (explore->state->mode != "race") jobs->drive(distance, delta, taxi_stage == "passenger");
    });
    app.paused.connect([this] { _on_pause(); });
    app.close_requested.connect([this] { _on_close(); });
    app.back_requested.connect([this] { _back(); });
    // 7. The save.
    _restore();
    ads->setup(*this);
    // 9. The root answers close and back itself.
    app.set_auto_quit(false);
    app.add_processor(*compliance);
    compliance->setup(*this);
    // 11.
    _show_intro();
    // 12.
    if (store.blocked) hud->toast("原存档异常，已保留文件。本次临时游玩不会覆盖它。");
    // 13.
    std::printf("%s%s\n", READY_MARKER, data_dir().c_str());
    std::fflush(stdout);
    started_ = true;
}

bool CityGame::blocked() const {
    return hud->panel_open;
}

void CityGame::process(double delta) {
    // 1.
    if (!hud) return;
    hud->process(delta);
    // 2.
    if (!compliance->state.can_play()) {
        player->locked = true;
        return;
    }
    // 4, 5.
    bool is_blocked = blocked();
    player->locked = is_blocked;
    // 6.
    player->braking = hud->brake.pressed || app.input().held("brake");
    // 7, 8.
    player->road_speed_limit = jobs->fuel > 0.0 || explore->state->mode == "race"
                                   ? world->speed_limit(player->position())
                                   : 75.0;
    if (careful_mode) player->road_speed_limit = std::min(player->road_speed_limit, 220.0);
    // 9, 10.
    Vec2 keys = app.input().direction("move_left", "move_right", "move_up", "move_down");
    player->direction = hud->stick.vector.length() > 0.05 ? hud->stick.vector : keys;
    // 11-13.
    player->walking_speed = economy->supplies.walking_speed(economy->energy);
    bool fragile = jobs->food && jobs->food->id == 1;
    if (careful_mode && fragile) player->walking_speed = std::min(player->walking_speed, 145.0);
    // 14.
    if (!is_blocked) {
        economy->tick(delta);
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
    // 16-18.
    nearest = world->nearest(player->position(), player->driving());
    world->destination = destination;
    world->taxi_out = player->driving() && explore->state->mode != "race";
    world->home_improved = economy->progress.home_improved;
    // 19, 20.
    world->update_life(economy->minute, jobs->trip, taxi_stage, reduced_motion);
    daylight = world->light_color(economy->minute);
    world->process(delta);
    player->process(delta);
    // 21-23.
    _guide();
    // 24-28.
    hud->target = destination;
    hud->update(*economy, objective, "", player->position(), room);
    hud->driving_ui(player->driving(), jobs->fuel);
    if (is_blocked) hud->interact->set_disabled(true);
    // 30.
    hud->brake.active = hud->brake.active && !is_blocked;
    hud->stick.active = !is_blocked;
    // 31.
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

void CityGame::_bumped(double speed) {
    (void)speed;
    if (explore->state->mode == "race") {
        explore->state->bump();
        hud->toast("碰到路桩，挑战时间 +3秒。提前松手再转弯。");
        return;
    }
    bool cushion = economy->supplies.owns("cushion", *economy);
    jobs->bump(cushion);
    if (jobs->trip)
        hud->toast(strf("碰撞了，平稳度 −%d。松开摇杆再调整方向。", cushion ? 10 : 18));
    else
        hud->toast("碰到障碍，松手后调整方向。");
}

void CityGame::_guide() {
    objective.clear();
    Vec2 point =
        !explore->state->mode.empty() ? explore->state->target() : world->target_point(destination);
    if (point.x <= 0) {
        world->navigation.path.clear();
        return;
    }
    Vec2 from = player->position();
    Vec2 waypoint = world->navigation.waypoint(from, point, player->driving());
    Vec2 d = waypoint - from;
    const char* arrow =
        std::abs(d.x) > std::abs(d.y) ? (d.x > 0 ? "→" : "←") : (d.y > 0 ? "↓" : "↑");
    if (!explore->state->mode.empty()) return;
    const char* how = waypoint.distance_to(point) > 35.0 ? "沿路线绕行" : "前往入口";
    // The main line's own text comes first; without one the arrow line stands alone.
    if (!objective.empty()) objective += "\n";
    objective += strf("%s  %s · 距离%d米", arrow, how,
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
    std::string path =
        files::join(files::parent_dir(store.path),
                    strf("screenshot-%lld.png", static_cast<long long>(std::time(nullptr))));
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
    if (hud->panel_open) {
        hud->close_panel();
        return;
    }
    if (!explore->state->mode.empty()) {
        on_action("fun_cancel");
        return;
    }
    hud->dialog("歇一会儿", "进度会保存，下次可以从这里继续。",
                {{"保存并退出", "quit"}, {"继续逛街", "continue"}});
}

bool CityGame::_working() const {
    return !delivery.empty() || jobs->errand.has_value() || jobs->trip.has_value() ||
           !explore->state->mode.empty();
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
