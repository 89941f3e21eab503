#pragma once
// The running game as plain data: the models and the root's own fields. Controllers read and
// change it through a reference; a restore or a new game replaces it whole, so a reference
// held by a controller stays good.
#include <cstdint>
#include <optional>
#include <string>

#include "model/city_jobs.h"
#include "model/economy.h"
#include "model/leisure.h"
#include "model/reward_state.h"

struct GameState {
    CityEconomy economy;
    CityJobs jobs;
    CityLeisure leisure;
    CityRewardState rewards;

    // Saved with the models.
    std::string delivery;  // the stop the food in hand goes to; "" when none
    TaxiStage taxi_stage = TaxiStage::none;
    bool room = false;  // inside the noodle shop
    bool intro_seen = false;
    bool reduced_motion = false;
    std::string tracked_destination;  // a place picked on the atlas; "" follows the guidance
    bool careful_mode = false;

    // Worked out every frame.
    std::string nearest;
    std::string destination = "restaurant";
    std::string objective;  // the guidance line

    // A first start's state: the economy seeded with `seed`, or from the secure source.
    static GameState fresh(std::optional<uint64_t> seed);

    // A job or an activity is under way.
    bool working() const;
    // The course's training car is out; it has no dispatch, rescue or fuel.
    bool training() const { return leisure.mode == Activity::race; }
};
