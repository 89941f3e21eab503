#pragma once
// Stand-ins for the two Android services, so that the compliance gate and the advert flow
// play on the desktop and in tests: same calls, same events, queued on the main thread
// after the frame. A scenario scripts what they answer. Each keeps its small state (the
// stored consent, the verified receipt not yet acknowledged) in a file of its own in the
// per-user data directory, as the real services keep theirs across a restart.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/json_util.h"
#include "engine/app.h"
#include "engine/plugins.h"

namespace engine::sim {

// A simulated verification's verdict: a result code, or a request that never gets one
// ("timeout") or ends with a failure event ("error").
struct Verdict {
    enum class Kind { Code, Timeout, Error };
    Kind kind = Kind::Code;
    int64_t code = 500;
    bool operator==(const Verdict&) const = default;
};

struct ComplianceScript {
    bool configured = true;
    // What the service holds at start; none keeps what it stored at the last run.
    std::optional<bool> consent_stored;
    std::string privacy_url = "https://example.com/halfway/privacy";
    // The verdict of the first, second, ... request; the last one repeats.
    std::vector<Verdict> results{Verdict{}};
    // An allowed session ends with a "result" 1050 after this many seconds; 0: never.
    double play_seconds = 0.0;
    double step_seconds = 0.4;     // between the progress events of a request
    double timeout_seconds = 8.0;  // a "timeout" verdict fails after this long
    bool revoke_fails = false;     // logout(true) does not store the withdrawal
};

struct AdScript {
    bool configured = true;
    bool test_mode = true;
    // The outcome of the first, second, ... advert; the last one repeats. One of
    // "verified", "rejected", "skipped", "video_error", "error".
    std::vector<std::string> outcomes{"verified"};
    double load_seconds = 0.8;
    double show_seconds = 2.0;
    // The receipt is stored at once; the "verified" event follows this much later.
    double verified_delay = 0.0;
    // After "verified" the service says nothing more (a process killed mid-advert).
    bool stop_after_verified = false;
};

struct Scenario {
    ComplianceScript compliance;
    AdScript ads;
};

// Reads a scenario; on refusal returns nothing and says why in `error`.
std::optional<Scenario> parse_scenario(const json& data, std::string& error);
std::optional<Scenario> load_scenario(const std::string& path, std::string& error);

// Events waiting for their time, on the service's own clock.
class Timeline {
  public:
    void at(double delay, std::function<void()> fn);
    void advance(double delta);
    void clear() { items_.clear(); }
    bool empty() const { return items_.empty(); }
    double now() const { return now_; }

  private:
    struct Item {
        double when;
        uint64_t order;
        std::function<void()> fn;
    };
    std::vector<Item> items_;
    double now_ = 0.0;
    uint64_t next_order_ = 0;
};

class SimComplianceService : public TapComplianceBridge, public Processor {
  public:
    static constexpr const char* FILE_NAME = "sim-taptap-compliance.json";

    SimComplianceService(ComplianceScript script, const std::string& data_dir);

    bool isConfigured() override { return script_.configured; }
    bool hasConsent() override { return consent_; }
    void begin(const std::string& id, bool accept) override;
    std::string privacyUrl() override { return script_.privacy_url; }
    bool logout(bool revoke) override;

    void process(double delta) override { timeline_.advance(delta); }

    int requests() const { return requests_; }

  private:
    void post(const std::string& kind, const std::string& id, int64_t code);
    void store();

    ComplianceScript script_;
    std::string path_;
    bool consent_ = false;
    int requests_ = 0;
    Timeline timeline_;
};

class SimRewardService : public TapRewardBridge, public Processor {
  public:
    static constexpr const char* FILE_NAME = "sim-taptap-ads.json";

    SimRewardService(AdScript script, const std::string& data_dir);

    void setConsent(bool value) override { online_ = value; }
    std::string pendingVerified() override { return verified_; }
    void acknowledge(const std::string& id) override;
    bool isConfigured() override { return script_.configured; }
    bool isTestMode() override { return script_.test_mode; }
    void requestReward(const std::string& id, int64_t yuan) override;
    void requestSettlementReward(const std::string& id, int64_t amount) override;
    void cancel(const std::string& id) override;

    void process(double delta) override { timeline_.advance(delta); }

    bool online() const { return online_; }
    // How many adverts it has verified, across runs (its file keeps the count).
    int64_t verified_count() const { return verified_count_; }
    const std::string& path() const { return path_; }

  private:
    void start(const std::string& id);
    void post(const std::string& kind, const std::string& id);
    void finish(const std::string& id, const std::string& kind);
    void store();

    AdScript script_;
    std::string path_;
    bool online_ = false;
    std::string verified_;  // verified, not acknowledged
    int64_t verified_count_ = 0;
    int adverts_ = 0;
    std::string current_;  // the request whose advert runs
    bool loading_ = false;
    Timeline timeline_;
};

// Makes the App behave as on Android with both simulated services registered (and ticked
// by the loop, never suspended by the game). Their files go to the platform's data dir.
void install(App& app, const Scenario& scenario);

}  // namespace engine::sim
