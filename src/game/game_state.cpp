/*
 * Builds a new game's state, seeding the economy on request, and derives busyness from the job
 * fields.
 */
#include "game/game_state.h"

GameState GameState::fresh(std::optional<uint64_t> seed) {
    GameState s;
    if (seed) s.economy = CityEconomy(*seed);
    return s;
}

bool GameState::working() const {
    return !delivery.empty() || jobs.errand.has_value() || jobs.trip.has_value() ||
           (leisure.mode != Activity::none);
}
