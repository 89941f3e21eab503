#pragma once
// Where the guidance arrow points, the objective panel's text and the interact button's
// caption, worked out from the state each frame. Each walks its cases in order; the first that
// applies answers.
#include <string>

#include "game/game_state.h"

class CityExplore;
class CityPlayer;

namespace guidance {

// The place the arrow points at; "" when there is none (an activity guides itself).
std::string destination(const GameState& state, const CityPlayer& player);
std::string objective(const GameState& state, const CityPlayer& player, const CityExplore& explore);
// The interact button's caption at `state.nearest`; "" when there is nothing to do.
std::string context(const GameState& state, const CityPlayer& player, const CityExplore& explore);

}  // namespace guidance
