#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app.h"
#include "engine/audio.h"
#include "game/game_state.h"

class CityHUD;
class CityPlayer;
class CityTransition;
class CityWash;

// What the game sounds like. It watches what happens (the ledger, the room, the phone and
// the toasts, the car, the wash, the fishing, the scenes, the district under the player and
// the clock) and plays the sound that belongs to it, so nothing in the game's own code has
// to call it. It also keeps the street's beds and the theme running.
//
// Choice: while a panel, the wash, a scene or an advert stops the clock, the world's own
// sounds (the car, the footsteps) stop with it, but the street's bed goes on at half its
// level and the theme goes on: a silent street behind the phone sounds broken, not paused.
// When the game goes to the background everything stops (the App pauses the whole output).
class CitySoundCues : public engine::Processor {
  public:
    // Every sound the game loads, from assets/sounds/ID.ogg.
    static constexpr std::array<std::string_view, 25> SOUNDS{
        "button",    "coin",       "pay",        "scrub",       "rinse",
        "door",      "phone_open", "phone_page", "trade",       "brake",
        "bump",      "bus",        "bite",       "reel",        "toast",
        "night",     "step",       "engine",     "theme",       "amb_oldtown",
        "amb_birds", "amb_river",  "amb_market", "amb_freight", "amb_kitchen"};
    // The beds, by district (in the order of the city's districts), then the kitchen's.
    static constexpr std::array<std::string_view, 5> BEDS{"amb_oldtown", "amb_river", "amb_market",
                                                          "amb_freight", "amb_kitchen"};
    // Seconds a bed takes to fade in or out at a change of district.
    static constexpr double CROSSFADE = 1.5;
    static constexpr double BLOCKED_BED = 0.5;
    // The car's top speed for its engine's pitch and level.
    static constexpr double ENGINE_TOP = 350.0;
    // A brake above this speed squeals.
    static constexpr double BRAKE_SPEED = 120.0;

    // What it listens to.
    struct Watched {
        const GameState& state;
        CityPlayer& player;
        CityHUD& hud;
        std::function<bool()> blocked;  // the world's clock stands
        std::function<const CityWash*()> wash;
        std::function<const CityTransition*()> scene;
        engine::Processor& owner;  // it runs as a part of this
    };
    CitySoundCues(engine::App& app, Watched watched);
    ~CitySoundCues() override;

    // Loads the sounds and starts the beds and the theme; once, after the game's start.
    void setup();
    void process(double delta) override;

    // The daylight of the bed at a game minute: 0 at night, 1 by day, eased between.
    static double daylight(double minute);

  private:
    void cue(std::string_view id, engine::Bus bus = engine::Bus::effects, double volume = 1.0);
    void watch_ledger();
    void watch_panels();
    void watch_car(bool blocked);
    void watch_wash(double delta);
    void watch_activity();
    void watch_scene();
    void watch_steps(bool blocked);
    void beds(double delta, bool blocked);

    engine::App& app_;
    Watched w_;
    engine::Audio& audio_;
    std::vector<std::string> played_;  // this frame's, so none sounds twice at once

    // What was seen in the last frame.
    size_t ledger_size_ = 0;
    std::string ledger_top_;
    bool room_ = false;
    const void* overlay_ = nullptr;
    bool phone_ = false;
    std::string phone_page_;
    std::string stock_tab_;
    std::string toast_;
    double toast_seconds_ = 0.0;
    bool braking_ = false;
    const CityWash* wash_ = nullptr;
    int plate_ = 0;
    double dirt_ = 0.0;
    double scrub_wait_ = 0.0;
    std::string phase_;
    int hits_ = 0;
    const void* scene_ = nullptr;
    int step_ = 0;

    engine::Audio::Loop engine_ = 0;
    engine::Audio::Loop theme_ = 0;
    engine::Audio::Loop birds_ = 0;
    std::array<engine::Audio::Loop, BEDS.size()> bed_loops_{};
    std::array<double, BEDS.size()> bed_levels_{};
    double birds_level_ = 0.0;
    double duck_ = 1.0;
    // Connections to signals that outlive this object.
    std::vector<std::pair<engine::Control*, size_t>> press_links_;
};
