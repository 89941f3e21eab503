#pragma once
// The panel from which the player picks a job: delivery orders at the noodle shop's counter,
// the taxi dispatch, or the neighbourhood errands of the notice board.
#include <string>

class CityHUD;
class CityEconomy;
class CityJobs;

struct CityWorkPanel {
    // kind "food", "taxi" or "errand" (anything else builds the food panel).
    static void offers(CityHUD& h, const CityEconomy& e, const CityJobs& jobs,
                       const std::string& kind, int page = 0);
};
