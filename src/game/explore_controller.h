#pragma once
// Joins the leisure model to the running game: the activity of the frame, stamps nearby, the
// fishing strip and the stop button, the place dialogs of the six leisure places, bus rides,
// the riverside rest, and the settling of every result (pay, ledger, clue, toast).
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "game/game_state.h"

namespace engine {
class Button;
class Control;
class Label;
class Panel;
}  // namespace engine

class CityGame;
class CityExploreView;

class CityExplore {
  public:
    static constexpr double METER_WIDTH = 550.0;
    static constexpr double METER_HEIGHT = 24.0;

    explicit CityExplore(GameState& state);
    ~CityExplore();
    CityExplore(const CityExplore&) = delete;
    CityExplore& operator=(const CityExplore&) = delete;

    GameState& state;
    CityGame* game = nullptr;
    std::unique_ptr<CityExploreView> view;
    engine::Control* meter = nullptr;
    engine::Panel* strip = nullptr;
    engine::Label* strip_label = nullptr;
    engine::Button* stop = nullptr;
    double discovery_clock = 0.0;

    // Once, right after the controllers are attached.
    void setup(CityGame& owner_game);
    // Every frame, blocked or not.
    void tick(double delta, bool blocked);
    std::string objective() const;
    std::string context() const;
    // True when it took the interact press.
    bool interact();
    // True when the id was one of the controller's.
    bool handle_action(const std::string& id);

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

    size_t actor_ = 0;  // the view's slot among the world's actors
    bool drawn_ = false;
};
