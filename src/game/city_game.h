#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/geometry.h"
#include "engine/app.h"
#include "game/compliance.h"
#include "game/explore_controller.h"
#include "game/reward_ads.h"
#include "game/save_store.h"
#include "model/city_jobs.h"
#include "model/economy.h"
#include "ui/hud.h"
#include "ui/transition.h"
#include "ui/wash_game.h"
#include "world/player.h"
#include "world/world.h"

class CitySoundCues;
class CitySettingsLink;

struct GameOptions {
    // Replaces the per-user data directory (tests); empty keeps the platform's.
    std::string data_dir;
    // A fixed seed for the economy's random generator (tests, benchmarks); none = random.
    std::optional<uint64_t> seed;
    // Runs first in start(), before anything looks for the platform's services (tests and
    // tools register the simulated ones here).
    std::function<void(engine::App&)> before_start = {};
};

// The game root: owns every object of the running game, starts them in order, runs the
// per-frame update, dispatches actions and saves and restores the whole state.
class CityGame : public engine::Processor {
  public:
    static constexpr double AUTO_SAVE_SECONDS = 15.0;
    static constexpr Vec2 START_POSITION{470, 605};
    static constexpr const char* READY_MARKER = "CITY_READY ";
    static constexpr const char* REST_MARKER = "REST_SETTLED ";

    CityGame(engine::App& app, GameOptions options = {});
    ~CityGame() override;

    // Start-up, once: QA mode, input actions, attaching, restoring, the ready line.
    void start();

    void process(double delta) override;
    void physics_process(double dt) override;
    bool unhandled_input(const engine::InputEvent& e) override;

    // Action dispatch.
    void on_action(const std::string& id);
    void _trade(int index, int quantity, bool buying);
    void _order(int index, int quantity, int64_t price, const std::string& kind);
    void _cancel_order(int64_t id);
    bool _handle_supplies(const std::string& id);
    bool _at_supply_shop() const;

    // Place interactions and the job flow.
    void _interact();
    void _accept_job(const std::string& id);
    void _deliver();
    void _rest(bool overnight);
    void _play_transition(const std::string& kind, const std::string& title,
                          const std::string& detail, int64_t before_day = -1,
                          double before_minute = -1);
    void _finish_transition();
    void _taxi_interact();
    void _bumped(double speed);
    void _refuel();
    void _recover_car();
    void _change_room(bool inside);
    void _start_wash();
    void _finish_wash(bool success);

    // Guidance texts.
    std::string _destination() const;
    bool _working() const;
    std::string _objective() const;
    std::string _context() const;

    // Saving. _save writes the whole state and answers whether the file now holds it;
    // _queue_save hands the state to the writer and goes on (a failure is told to the
    // player when the writer reports it). Use _save only where the result matters.
    bool _save();
    void _queue_save();
    void _restore();
    // Each frame: tells the player of queued saves that failed.
    void _report_saves();
    // Quits once the save is written (the window close, and the `quit` action with false);
    // when it is not, the player is asked to try again or to quit without saving, and a
    // termination signal, which nobody can answer, exits with status 1.
    void _close_with_save(bool signalled);
    void _quit_unsaved();

    void _back();
    void _show_intro();

    // Owned objects. Restoring replaces economy and jobs; reach them through these fields.
    engine::App& app;
    std::unique_ptr<CityEconomy> economy;
    std::unique_ptr<CityJobs> jobs;
    CitySave store;
    std::unique_ptr<CityWorld> world;
    std::unique_ptr<CityPlayer> player;
    std::unique_ptr<CityHUD> hud;
    Color daylight = Color(1, 1, 1, 1);
    std::unique_ptr<CityExplore> explore;
    std::unique_ptr<CityRewardAds> ads;
    std::unique_ptr<CityCompliance> compliance;
    // The player's settings and the game's sound; both watch the game from outside.
    std::unique_ptr<CitySettingsLink> settings;
    std::unique_ptr<CitySoundCues> sound;

    // Root state.
    std::string delivery;
    std::string taxi_stage;
    bool room = false;
    std::string nearest;
    double auto_save = 0.0;
    CityWash* wash = nullptr;              // under the HUD's root while it runs
    CityTransition* transition = nullptr;  // under the HUD's root while it plays
    bool reduced_motion = false;
    std::string destination = "restaurant";
    bool test_mode = false;
    bool intro_seen = false;
    std::string tracked_destination;
    bool careful_mode = false;
    std::string settlement_after_transition;

    // The guidance line of the last frame.
    std::string objective;

    bool blocked() const;
    bool started() const { return started_; }
    // The data directory the save lives in (printed on the ready line).
    std::string data_dir() const;
    // The last toast, for tests and the screenshot tool.
    const std::string& last_toast() const { return hud->toast_text(); }
    void toast(const std::string& message) { hud->toast(message); }

  private:
    void _create_actions();
    void _on_pause();
    void _on_close();
    void _drain_notices();
    void _drain_energy(double delta);
    void _guide(const std::string& context);
    void _spend_energy(double amount);
    void _draw_world(engine::Canvas& c);
    void _screenshot_key();

    GameOptions options_;
    bool started_ = false;
    bool closing_ = false;
};
