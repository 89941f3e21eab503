#pragma once
// The compliance gate: where the platform demands consent, sign-in, real-name verification
// and play-time rules, it closes the game (saved, HUD hidden, root suspended) whenever play
// is not allowed and shows the screen of the current phase; elsewhere it never shows.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/app.h"
#include "game/game_services.h"
#include "game/game_state.h"
#include "model/compliance_state.h"

namespace engine {
class Control;
class TapComplianceBridge;
}  // namespace engine

class CityHUD;
class CityPlayer;

// A processor of its own, so that it keeps running while the game root is suspended.
class CityCompliance : public engine::Processor {
  public:
    struct Parts {
        engine::App& app;
        CityPlayer& player;
        CityHUD& hud;
    };
    // What the gate does to the game it guards.
    struct Root {
        std::function<void(bool)> suspend;  // stops or restarts the game's frames
        std::function<void()> show_intro;   // once play is allowed
    };
    CityCompliance(GameState& game_state, const Parts& parts, Saver& saver, Root root);
    ~CityCompliance() override;
    CityCompliance(const CityCompliance&) = delete;
    CityCompliance& operator=(const CityCompliance&) = delete;

    GameState& game_state;
    engine::TapComplianceBridge* bridge = nullptr;
    CityComplianceState state;
    engine::Control* surface = nullptr;
    bool menu_open = false;
    bool locked = false;
    bool save_ok = true;

    // Once, after the sponsor-rewards controller's setup.
    void setup();
    void begin(bool accept);
    void open_account();
    void logout(bool revoke);
    // True when the back key was used by the gate.
    bool back();
    // The gate applies on this platform.
    bool applies() const { return state.required; }
    // The gate screen is up (the game is closed, or the account screen is open).
    bool up() const { return applies() && (!state.can_play() || menu_open); }

    // The back input action, seen before the root's (the root may be suspended).
    bool unhandled_input(const engine::InputEvent& e) override;
    // Counts the gate's toast down.
    void process(double delta) override;

    // The gate's toast (what became of the privacy link) and its seconds left.
    std::string note;
    double note_seconds = 0.0;

  private:
    void _on_event(const std::string& kind, const std::string& id, int64_t code);
    void _sync();
    void _open_game();
    void _close_game();
    void _draw();
    void _read_policy();
    void _quit();
    void _remove_surface();

    engine::App& app_;
    CityPlayer& player_;
    CityHUD& hud_;
    Saver& saver_;
    Root hooks_;
    size_t connection_ = 0;
};
