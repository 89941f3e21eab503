#include "game/explore_controller.h"

#include "game/city_game.h"
#include "ui/explore_view.h"

CityExplore::CityExplore() : state(std::make_unique<CityLeisure>()) {}
CityExplore::~CityExplore() = default;

void CityExplore::setup(CityGame& owner_game) {
    game = &owner_game;
}

void CityExplore::tick(double delta, bool blocked) {
    (void)delta, (void)blocked;
    state->sync_day(game->economy->day);
}

std::string CityExplore::objective() const {
    return {};
}

std::string CityExplore::context() const {
    return {};
}

bool CityExplore::interact() {
    return false;
}

bool CityExplore::handle_action(const std::string& id) {
    (void)id;
    return false;
}
