#pragma once
// Joins the leisure model to the running game: the activity of the frame, stamps nearby, the
// fishing strip and the stop button, the place dialogs of the six leisure places, bus rides,
// the riverside rest, and the settling of every result (pay, ledger, clue, toast).
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "game/commands.h"
#include "game/game_services.h"
#include "game/game_state.h"

namespace engine {
class Button;
class Control;
class Label;
class Panel;
}  // namespace engine

class CityExploreView;
class CityHUD;
class CityPlayer;
class CityWorld;

class CityExplore {
  public:
    static constexpr double METER_WIDTH = 550.0;
    static constexpr double METER_HEIGHT = 24.0;
    static constexpr int64_t BUS_FARE = 300;
    static constexpr double BUS_MINUTES = 12.0;

    struct Parts {
        CityWorld& world;
        CityPlayer& player;
        CityHUD& hud;
    };
    // Draws its view among the world's actors and adds the strip and the stop button to the
    // HUD.
    CityExplore(GameState& state, const Parts& parts, Toaster& toaster, Saver& saver,
                ScenePlayer& scenes, Settlements& settlements);
    ~CityExplore();
    CityExplore(const CityExplore&) = delete;
    CityExplore& operator=(const CityExplore&) = delete;

    GameState& state;
    std::unique_ptr<CityExploreView> view;
    engine::Control* meter = nullptr;
    engine::Panel* strip = nullptr;
    engine::Label* strip_label = nullptr;
    engine::Button* stop = nullptr;
    double discovery_clock = 0.0;

    // Every frame, blocked or not.
    void tick(double delta, bool blocked);
    std::string objective() const;
    std::string context() const;
    // True when it took the interact press.
    bool interact();
    // True when the command was one of the controller's.
    bool handle(const GameCommand& command);

  private:
    class ReelMeter;

    // On foot, outside the shop and within reach of the place.
    bool _at(std::string_view place) const;
    // Pays, returns the training car, records the depot clue, offers the doubling, saves and
    // tells the player: every result of the model goes through here.
    void _settle(const LeisureResult& r);
    void _start(const std::string& kind);
    void _rest();
    void _bus_menu();
    void _ride(const std::string& target);
    bool _place_dialog(const std::string& at);

    CityWorld& world_;
    CityPlayer& player_;
    CityHUD& hud_;
    Toaster& toaster_;
    Saver& saver_;
    ScenePlayer& scenes_;
    Settlements& settlements_;
    size_t actor_ = 0;  // the view's slot among the world's actors
};
