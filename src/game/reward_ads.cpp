#include "game/reward_ads.h"

#include "game/city_game.h"

CityRewardAds::CityRewardAds() : state(std::make_unique<CityRewardState>()) {}
CityRewardAds::~CityRewardAds() = default;

void CityRewardAds::setup(CityGame& owner_game) {
    game = &owner_game;
    resume_settlement = !state->offer.empty() && !state->offer.claimed;
    state->cancel(state->pending);
}

bool CityRewardAds::busy() const {
    return phase == "loading" || phase == "showing" || phase == "verifying";
}

bool CityRewardAds::back() {
    return busy();
}

bool CityRewardAds::handle_action(const std::string& id) {
    (void)id;
    return false;
}

bool CityRewardAds::prepare_settlement(int64_t amount, const std::string& title,
                                       const std::string& detail, const std::string& next_action) {
    (void)amount, (void)title, (void)detail, (void)next_action;
    return false;
}

void CityRewardAds::open_settlement() {}
