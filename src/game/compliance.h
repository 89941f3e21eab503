#pragma once
// The compliance gate: where the platform demands consent, sign-in, real-name verification
// and play-time rules, it closes the game (saved, HUD hidden, root suspended) whenever play
// is not allowed and shows the screen of the current phase; elsewhere it never shows.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/app.h"
#include "model/compliance_state.h"

namespace engine {
class Control;
class TapComplianceBridge;
}  // namespace engine

class CityGame;

// A processor of its own, so that it keeps running while the game root is suspended.
class CityCompliance : public engine::Processor {
  public:
    CityCompliance();
    ~CityCompliance() override;

    CityGame* game = nullptr;
    engine::TapComplianceBridge* bridge = nullptr;
    CityComplianceState state;
    engine::Control* surface = nullptr;
    bool menu_open = false;
    bool locked = false;
    bool save_ok = true;

    // Once, after the sponsor-rewards controller's setup.
    void setup(CityGame& owner_game);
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

    size_t connection_ = 0;
};
