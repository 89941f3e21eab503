#pragma once
// The sponsor board and the settlement page's doubling through rewarded videos of the
// advert service: consent, the request under way, verified payment bound to a successful
// save, and the settlement at the next start of a reward verified while the game was gone.
#include <cstdint>
#include <memory>
#include <string>

#include "model/reward_state.h"

namespace engine {
class TapRewardBridge;
}

class CityGame;

class CityRewardAds {
  public:
    CityRewardAds();
    ~CityRewardAds();
    CityRewardAds(const CityRewardAds&) = delete;
    CityRewardAds& operator=(const CityRewardAds&) = delete;

    // Restoring a save replaces this object before setup; read it through this field.
    std::unique_ptr<CityRewardState> state;
    CityGame* game = nullptr;
    engine::TapRewardBridge* bridge = nullptr;
    std::string phase = "idle";  // "idle", "loading", "showing" or "verifying"
    std::string session;
    std::string unsettled;
    std::string result_note;
    int64_t reward_repaid = 0;
    int64_t reward_amount = CityRewardState::CASH;
    std::string surface = "board";  // "board" or "settlement"
    bool settlement_saved = true;
    bool resume_settlement = false;

    // Once, after the root restored the save.
    void setup(CityGame& owner_game);
    // A video is loading, showing or being verified.
    bool busy() const;
    // True when the back key was used here.
    bool back();
    bool handle_action(const std::string& id);
    // The offer was made.
    bool prepare_settlement(int64_t amount, const std::string& title, const std::string& detail,
                            const std::string& next_action = "continue");
    void open_settlement();
};
