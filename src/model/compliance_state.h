#pragma once
// Whether the player may play where the platform demands account sign-in, real-name
// verification and play-time rules. Talks to no service: the gate starts the requests and
// passes the service's events in. Not saved; rebuilt from the service at every start.
#include <cstdint>
#include <string>

class CityComplianceState {
  public:
    bool required = false;    // the gate applies on this platform
    bool configured = false;  // the service is present and configured
    bool consent = false;     // the player agreed to the privacy policy
    // "unconfigured", "consent", "ready", "initializing", "login", "authenticating",
    // "allowed", "restricted" or "error".
    std::string phase = "unconfigured";
    std::string request_id;  // set exactly while pending or "allowed"
    int64_t code = 0;        // result code of the last accepted event

    // Result codes the machine tells apart; any other verdict is a failure.
    static constexpr int64_t CODE_ALLOWED = 500;
    static constexpr int64_t CODE_WITHDRAW_FAILED = -2;

    bool can_play() const;
    bool pending() const;
    void configure(bool needed, bool ready, bool accepted);
    // The new request id, or "" when no request may start now.
    std::string begin();
    // True when the event belongs to the running request and was applied.
    bool receive(const std::string& kind, const std::string& id, int64_t result);
    void revoke();
    void logout();
    // The withdrawal of the agreement could not be stored: hold the game on the error
    // screen until a retry succeeds.
    void withdrawal_failed();

    bool operator==(const CityComplianceState&) const = default;
};
