#pragma once
// Saving and restoring the running game: the save file's store, a snapshot of the state for
// its writer, the restore at start, failures told to the player, and quitting once the
// save is written.
#include "game/game_services.h"
#include "game/game_state.h"
#include "game/save_store.h"

namespace engine {
class App;
}
class CityHUD;
class CityPlayer;
class CityWorld;

class CitySaving : public Saver {
  public:
    CitySaving(engine::App& app, GameState& state);
    CitySaving(const CitySaving&) = delete;
    CitySaving& operator=(const CitySaving&) = delete;

    CitySave store;

    // Once the world, the body and the HUD exist; saves before that write nothing.
    void attach(CityWorld& world, CityPlayer& player, CityHUD& hud);
    void detach();

    // The save this moment would write, as the file would hold it (numbers as reals).
    json as_saved() const;
    bool save_now() override;
    void queue_save() override;
    // At start: the save file into the state and the body; a refused file blocks the store.
    void restore();
    // Each frame: tells the player of queued saves that failed.
    void report();
    // Quits once the save is written (the window close, the back dialog's quit); when it is
    // not, the player is asked to try again or to quit without saving, and a termination
    // signal, which nobody can answer, exits with status 1.
    void close_with_save(bool signalled);
    void quit_unsaved();
    // Before a new game: the game now on disk, brought up to this moment, is kept as
    // PREVIOUS_FILE beside the save (replacing an older one). A save file refused at start is
    // moved there as it is, and saving works again. False when it could not be kept: then
    // nothing has changed.
    bool keep_previous();
    static constexpr const char* PREVIOUS_FILE = "city-save.previous.json";
    bool closing() const { return closing_; }

  private:
    CitySave::Build snapshot() const;

    engine::App& app_;
    GameState& state_;
    CityWorld* world_ = nullptr;
    CityPlayer* player_ = nullptr;
    CityHUD* hud_ = nullptr;
    bool closing_ = false;
};
