#include "game/compliance.h"

#include "game/city_game.h"

CityCompliance::CityCompliance() = default;
CityCompliance::~CityCompliance() = default;

void CityCompliance::setup(CityGame& owner_game) {
    game = &owner_game;
    state.configure(game->app.platform().os_name() == "Android", false, false);
}

void CityCompliance::begin(bool accept) {
    (void)accept;
}

void CityCompliance::open_account() {}

void CityCompliance::logout(bool revoke) {
    (void)revoke;
}

bool CityCompliance::back() {
    return false;
}
