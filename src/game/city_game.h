#pragma once
// The game root: it owns the state and every part of the running game, wires the
// controllers to the narrow services each needs, keeps the order of a frame and turns the
// HUD's actions into the controllers' calls.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/app.h"
#include "game/game_services.h"
#include "game/game_state.h"

class CityCompliance;
class CityExplore;
class CityHUD;
class CityJobFlow;
class CityPlayer;
class CityRewardAds;
class CitySave;
class CityScenes;
class CitySaving;
class CitySettingsLink;
class CitySoundCues;
class CityWash;
class CityWorld;
class CityTransition;
struct GameCommand;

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

class CityGame : public engine::Processor, private Toaster {
  public:
    static constexpr double AUTO_SAVE_SECONDS = 15.0;
    static constexpr Vec2 START_POSITION{470, 605};
    static constexpr const char* READY_MARKER = "CITY_READY ";

    CityGame(engine::App& app, GameOptions options = {});
    ~CityGame() override;
    CityGame(const CityGame&) = delete;
    CityGame& operator=(const CityGame&) = delete;

    // Start-up, once: QA mode, input actions, the parts and controllers, the restore, the
    // gate, the intro and the ready line.
    void start();

    void process(double delta) override;
    void physics_process(double dt) override;
    bool unhandled_input(const engine::InputEvent& e) override;

    // An action id of the HUD ("phone", "repay_1000", "food:2", …), parsed once here and
    // handed to the controller it belongs to.
    void on_action(const std::string& id);

    // The running game's state; a restore and a new game replace its contents.
    GameState state;

    // The parts, from start() on: for tests, tools and benchmarks.
    engine::App& app() { return app_; }
    CityHUD& hud() { return *hud_; }
    CityPlayer& player() { return *player_; }
    CityWorld& world() { return *world_; }
    CitySave& store();
    CitySaving& saving() { return *saving_; }
    CityScenes& scenes() { return *scenes_; }
    CityJobFlow& job_flow() { return *jobs_; }
    CityExplore& explore() { return *explore_; }
    CityRewardAds& ads() { return *ads_; }
    CityCompliance& compliance() { return *compliance_; }
    CitySettingsLink& settings() { return *settings_; }
    CitySoundCues& sound() { return *sound_; }
    // The scene playing and the dish-washing game running, or nullptr.
    CityTransition* transition() const;
    CityWash* wash() const;

    // The first start's dialog, unless it was seen (or play is not allowed yet).
    void show_intro();
    // Seconds since the last periodic save.
    double auto_save_clock() const { return auto_save_; }
    // Anything that stops the world's clock is up: a panel, the wash, a scene, an advert; or
    // the game is in the background.
    bool blocked() const;
    bool started() const { return started_; }
    bool test_mode() const { return test_mode_; }
    // The data directory the save lives in (printed on the ready line).
    std::string data_dir() const;
    // The last toast, for tests and the screenshot tool.
    const std::string& last_toast() const;
    void toast(const std::string& message) override;

  private:
    void create_actions();
    void create_parts();
    void dispatch(const GameCommand& command);
    void interact();
    void trade(int index, int quantity, bool buying);
    void order(int index, int quantity, int64_t price, const std::string& kind);
    void cancel_order(int64_t id);
    bool at_supply_shop() const;
    void back();
    // A new game, as a first start has it; the one it replaces is kept beside the save.
    void restart();
    void on_pause();
    void on_close();
    void drain_notices();
    void drain_energy(double delta);
    void guide(const std::string& context);
    void draw_world(engine::Canvas& c);
    void screenshot_key();

    engine::App& app_;
    GameOptions options_;
    std::unique_ptr<CitySaving> saving_;
    std::unique_ptr<CityWorld> world_;
    std::unique_ptr<CityPlayer> player_;
    std::unique_ptr<CityHUD> hud_;
    std::unique_ptr<CityScenes> scenes_;
    std::unique_ptr<CityRewardAds> ads_;
    std::unique_ptr<CityJobFlow> jobs_;
    std::unique_ptr<CityExplore> explore_;
    std::unique_ptr<CityCompliance> compliance_;
    // The player's settings and the game's sound; both watch the game from outside.
    std::unique_ptr<CitySettingsLink> settings_;
    std::unique_ptr<CitySoundCues> sound_;
    Color daylight_ = Color(1, 1, 1, 1);
    double auto_save_ = 0.0;
    bool test_mode_ = false;
    bool started_ = false;
};
