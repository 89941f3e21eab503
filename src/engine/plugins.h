#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/signal.h"

namespace engine {

// A platform service found by name at start. Builds that carry none register none.
class Plugin {
  public:
    virtual ~Plugin() = default;
    // Emits the events queued since the last call; the App calls it between frames.
    virtual void deliver_events() {}
};

// Events of a plugin may be raised from another thread (the platform's own); they wait in
// this queue and reach the game on the main thread, never inside a call to the plugin.
template <typename... Args>
class QueuedEvent {
  public:
    Signal<Args...> signal;

    void post(Args... args) {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.emplace_back(std::move(args)...);
    }
    // Only what was queued before the call; events posted by handlers wait for the next one.
    void deliver() {
        std::vector<std::tuple<Args...>> batch;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            batch.swap(queue_);
        }
        for (auto& t : batch) std::apply([this](auto&... a) { signal.emit(a...); }, t);
    }
    size_t pending() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return queue_.size();
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::tuple<Args...>> queue_;
};

// TapTap's compliance service: consent, sign-in, real-name verification, play-time rules.
class TapComplianceBridge : public Plugin {
  public:
    static constexpr const char* NAME = "TapComplianceBridge";

    // kind, request id, code
    QueuedEvent<std::string, std::string, int64_t> compliance_event;

    virtual bool isConfigured() = 0;
    virtual bool hasConsent() = 0;
    // Starts sign-in and verification; later events of the request carry `id`.
    virtual void begin(const std::string& id, bool accept) = 0;
    virtual std::string privacyUrl() = 0;
    // Signs the account out; with revoke the stored agreement is withdrawn too, and the
    // answer is true only when that withdrawal was stored.
    virtual bool logout(bool revoke) = 0;

    void deliver_events() override { compliance_event.deliver(); }
};

// The rewarded-video advert service.
class TapRewardBridge : public Plugin {
  public:
    static constexpr const char* NAME = "TapRewardBridge";

    // kind, request id, detail
    QueuedEvent<std::string, std::string, std::string> ad_event;

    // The service initialises and goes online only while consent is given.
    virtual void setConsent(bool value) = 0;
    // A request the service verified and the game has not acknowledged; "" when none.
    virtual std::string pendingVerified() = 0;
    virtual void acknowledge(const std::string& id) = 0;
    virtual bool isConfigured() = 0;
    // Test adverts; a service without a test mode answers false.
    virtual bool isTestMode() { return false; }
    // A sponsor advert paying `yuan` whole yuan.
    virtual void requestReward(const std::string& id, int64_t yuan) = 0;
    // A doubling advert for a settlement of `amount` fen.
    virtual void requestSettlementReward(const std::string& id, int64_t amount) = 0;
    // Abandons a loading advert; the request still ends with an event.
    virtual void cancel(const std::string& id) = 0;

    void deliver_events() override { ad_event.deliver(); }
};

// The plugins this build carries, by name.
class PluginRegistry {
  public:
    // Replaces a plugin registered under the same name.
    void add(const std::string& name, std::unique_ptr<Plugin> plugin);
    Plugin* find_plugin(const std::string& name) const;
    template <typename T>
    T* find(const std::string& name) const {
        return dynamic_cast<T*>(find_plugin(name));
    }
    void deliver_events();
    bool empty() const { return plugins_.empty(); }

  private:
    std::map<std::string, std::unique_ptr<Plugin>> plugins_;
};

}  // namespace engine
