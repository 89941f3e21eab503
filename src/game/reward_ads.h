#pragma once
// The sponsor board and the settlement page's doubling through rewarded videos of the
// advert service: consent, the request under way, verified payment bound to a successful
// save, and the settlement at the next start of a reward verified while the game was gone.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "game/commands.h"
#include "game/game_services.h"
#include "game/game_state.h"

namespace engine {
class App;
class TapRewardBridge;
}  // namespace engine

class CityHUD;
class CityPlayer;

class CityRewardAds : public Settlements {
  public:
    struct Parts {
        engine::App& app;
        CityPlayer& player;
        CityHUD& hud;
    };
    CityRewardAds(GameState& state, const Parts& parts, Toaster& toaster, Saver& saver);
    ~CityRewardAds();
    CityRewardAds(const CityRewardAds&) = delete;
    CityRewardAds& operator=(const CityRewardAds&) = delete;

    GameState& state;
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
    void setup();
    // A video is loading, showing or being verified.
    bool busy() const;
    // True when the back key was used here.
    bool back();
    // The interact press at the sponsor board; false anywhere else.
    bool interact();
    // True when the command was one of the adverts'.
    bool handle(const GameCommand& command);
    // The offer was made.
    bool prepare_settlement(int64_t amount, const std::string& title, const std::string& detail,
                            const std::string& next_action = "continue");
    void open_settlement() override;
    bool offer(int64_t amount, const std::string& title, const std::string& detail,
               const std::string& next_action) override {
        return prepare_settlement(amount, title, detail, next_action);
    }
    std::string current_offer() const override { return state.rewards.offer.id; }

    // The advert service's page about its handling of personal data; a build setting.
    static const char* const AGREEMENT_URL;

    // An advert service is installed at all. Without one (the desktop) nothing is offered and
    // nothing on screen speaks of adverts.
    bool has_service() const { return bridge != nullptr; }
    // The service is there and configured; test mode: it also says it plays test adverts.
    bool available() const;
    bool test_mode() const;
    void open_board();
    // The privacy page, with or without the consent choice.
    void open_privacy(bool consent_choice);
    // kind "sponsor" or "settlement".
    void request(const std::string& kind);
    void cancel_loading();
    // Pays a verified request only together with a successful save. By value: the id may
    // be `unsettled` itself, which paying clears.
    void pay(std::string id);

  private:
    void _on_event(const std::string& kind, const std::string& id, const std::string& detail);
    void _end(const std::string& kind, const std::string& id);
    void _return_to_page();
    void _loading(const std::string& title, const std::string& body, bool can_cancel);
    std::string _paid_note(const char* head) const;
    bool _driving_faster_than(double speed) const;

    engine::App& app_;
    CityPlayer& player_;
    CityHUD& hud_;
    Toaster& toaster_;
    Saver& saver_;
    size_t connection_ = 0;
    bool starting_ = false;  // paying a reward verified while the game was gone
};
