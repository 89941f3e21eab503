#pragma once
// The places of the city and the three jobs: what interact does at each place, taking a job
// from its stand, the delivery's stops, the taxi's pick-up and fare, errands, the rescue and
// the petrol station, the kitchen's door and sink, and rests at home. Every flow pays first,
// then counts the job, records the clue, offers the doubling, saves, and only then shows its
// scene or page.
#include <cstdint>
#include <string>

#include "game/game_services.h"
#include "game/game_state.h"

namespace engine {
class App;
}
class CityHUD;
class CityPlayer;
class CityWash;
class CityWorld;

class CityJobFlow {
  public:
    // Printed after every rest: the day, the clock and how many quotes the rest passed.
    static constexpr const char* REST_MARKER = "REST_SETTLED ";

    struct Parts {
        engine::App& app;
        CityWorld& world;
        CityPlayer& player;
        CityHUD& hud;
    };
    CityJobFlow(GameState& state, const Parts& parts, Toaster& toaster, Saver& saver,
                ScenePlayer& scenes, Settlements& settlements);
    CityJobFlow(const CityJobFlow&) = delete;
    CityJobFlow& operator=(const CityJobFlow&) = delete;

    // The interact press at `state.nearest`, once the leisure places have declined it.
    void interact();
    // A card of the work panel: "food:N", "taxi:N" or "errand:N".
    void accept_job(const std::string& kind, int64_t number);
    void rest(bool overnight);
    void refuel();
    void recover_car();
    void bumped(double speed);
    void change_room(bool inside);
    void finish_wash(bool success);
    // The dish-washing game while it runs (under the HUD's root), or nullptr.
    CityWash* wash() const { return wash_; }
    // At the wheel of the taxi, not of the course's training car.
    bool taxi_driving() const;

  private:
    void deliver();
    void taxi_interact();
    void start_wash();
    void spend_energy(double amount);

    GameState& state_;
    engine::App& app_;
    CityWorld& world_;
    CityPlayer& player_;
    CityHUD& hud_;
    Toaster& toaster_;
    Saver& saver_;
    ScenePlayer& scenes_;
    Settlements& settlements_;
    CityWash* wash_ = nullptr;
};
