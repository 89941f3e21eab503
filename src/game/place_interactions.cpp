#include "game/city_game.h"

void CityGame::_interact() {}
void CityGame::_accept_job(const std::string& id) {
    (void)id;
}
void CityGame::_deliver() {}
void CityGame::_rest(bool overnight) {
    (void)overnight;
}
void CityGame::_play_transition(const std::string& kind, const std::string& title,
                                const std::string& detail, int64_t before_day,
                                double before_minute) {
    (void)kind, (void)title, (void)detail, (void)before_day, (void)before_minute;
}
void CityGame::_finish_transition() {}
void CityGame::_taxi_interact() {}
void CityGame::_refuel() {}
void CityGame::_recover_car() {}
void CityGame::_change_room(bool inside) {
    (void)inside;
}
void CityGame::_start_wash() {}
void CityGame::_finish_wash(bool success) {
    (void)success;
}
