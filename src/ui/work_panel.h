#pragma once
// The panel from which the player picks a job: delivery orders at the noodle shop's counter,
// the taxi dispatch, or the neighbourhood errands of the notice board.
#include <cstdint>
#include <string>
#include <vector>

class CityHUD;
class CityEconomy;
class CityJobs;

struct CityWorkPanel {
    // kind "food", "taxi" or "errand" (anything else builds the food panel).
    static void offers(CityHUD& h, const CityEconomy& e, const CityJobs& jobs,
                       const std::string& kind, int page = 0);

  private:
    // What the panel reads of the models, taken when it opens. The panel blocks the world,
    // so nothing changes while it is up, and the next-page button needs no model references
    // that a restore could replace under it.
    struct Snapshot {
        int64_t day = 1;
        int64_t rides = 0;
        int64_t deliveries = 0;
        bool insulated = false;
        int64_t today_jobs = 0;
        std::vector<int64_t> completed_errands;
    };
    static void build(CityHUD& h, const Snapshot& s, const std::string& kind, int page);
};
