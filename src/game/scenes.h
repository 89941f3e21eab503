#pragma once
// Plays the short scenes between moments over the HUD: the body stops and the stick lets go
// while one plays; when it ends its receipt becomes the toast and what follows it runs.
#include <functional>
#include <string>

#include "game/game_services.h"
#include "game/game_state.h"

namespace engine {
class App;
}
class CityHUD;
class CityPlayer;
class CityTransition;

class CityScenes : public ScenePlayer {
  public:
    CityScenes(engine::App& app, GameState& state, CityHUD& hud, CityPlayer& player);
    CityScenes(const CityScenes&) = delete;
    CityScenes& operator=(const CityScenes&) = delete;

    void play(Scene scene) override;
    // Ends the scene playing now, if any: as if it had played out.
    void finish();
    // The scene's clock, every unblocked or blocked frame.
    void advance(double delta);
    // The scene playing, or nullptr.
    CityTransition* current() const { return current_; }

  private:
    engine::App& app_;
    GameState& state_;
    CityHUD& hud_;
    CityPlayer& player_;
    CityTransition* current_ = nullptr;  // under the HUD's root while it plays
    std::function<void()> after_;
};
