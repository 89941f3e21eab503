#include "game/city_game.h"

std::string CityGame::_destination() const {
    return "restaurant";
}
std::string CityGame::_objective() const {
    return {};
}
std::string CityGame::_context() const {
    return {};
}
