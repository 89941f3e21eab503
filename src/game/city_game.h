#pragma once
#include <memory>
#include <optional>
#include <string>

#include "core/geometry.h"
#include "engine/app.h"
#include "game/save_store.h"
#include "model/city_jobs.h"
#include "model/compliance_state.h"
#include "model/economy.h"
#include "model/leisure.h"
#include "model/reward_state.h"
#include "ui/hud.h"
#include "world/player.h"
#include "world/world.h"

struct GameOptions {
    // Replaces the per-user data directory (tests); empty keeps the platform's.
    std::string data_dir;
    // A fixed seed for the economy's random generator (tests, benchmarks); none = random.
    std::optional<uint64_t> seed;
};

// The game root: owns every object of the running game, starts them in order, runs the
// per-frame update, dispatches actions and saves and restores the whole state.
class CityGame : public engine::Processor {
  public:
    static constexpr double AUTO_SAVE_SECONDS = 15.0;
    static constexpr Vec2 START_POSITION{470, 605};
    static constexpr const char* READY_MARKER = "CITY_READY ";

    CityGame(engine::App& app, GameOptions options = {});
    ~CityGame() override;

    // Start-up, once: QA mode, input actions, attaching, restoring, the ready line.
    void start();

    void process(double delta) override;
    void physics_process(double dt) override;
    bool unhandled_input(const engine::InputEvent& e) override;

    void on_action(const std::string& id);
    bool _save();
    void _restore();
    void _back();
    void _show_intro();
    bool _working() const;
    void _finish_transition() {}

    // Owned objects. Restoring replaces economy and jobs; reach them through these fields.
    engine::App& app;
    std::unique_ptr<CityEconomy> economy;
    std::unique_ptr<CityJobs> jobs;
    CitySave store;
    std::unique_ptr<CityWorld> world;
    std::unique_ptr<CityPlayer> player;
    std::unique_ptr<CityHUD> hud;
    std::unique_ptr<CityLeisure> leisure;
    std::unique_ptr<CityRewardState> rewards;
    CityComplianceState compliance_state;
    Color daylight = Color(1, 1, 1, 1);

    // Root state.
    std::string delivery;
    std::string taxi_stage;
    bool room = false;
    std::string nearest;
    double auto_save = 0.0;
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
    void _bumped(double speed);
    void _guide();
    void _draw_world(engine::Canvas& c);
    void _screenshot_key();

    GameOptions options_;
    bool started_ = false;
    bool closing_ = false;
};
