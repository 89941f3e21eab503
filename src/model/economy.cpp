#include "model/economy.h"

void CityEconomy::earn(int64_t amount, const std::string& label) {
    (void)label;
    cash += amount;
}
