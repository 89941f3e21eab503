#pragma once
// The saved side of the sponsor rewards: consent to the advert service, the day's claims,
// the one settlement a doubling can be claimed for, the advert request under way and the
// receipts of requests already paid. Each verified request is paid at most once, also when
// the application dies while its advert runs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/json_util.h"
#include "model/record.h"

// The pay of one finished job that a rewarded video may pay once more.
struct SettlementOffer {
    std::string id;  // empty: no offer
    int64_t amount = 0;
    std::string title;
    std::string detail;
    std::string next_action = "continue";  // "continue" or "taxi_menu"
    bool claimed = false;

    bool empty() const { return id.empty(); }
    bool operator==(const SettlementOffer&) const = default;
};

class CityRewardState {
  public:
    static constexpr int64_t CASH_YUAN = 500;
    static constexpr int64_t CASH = CASH_YUAN * 100;
    static constexpr int64_t DAILY_LIMIT = 3;
    static constexpr int64_t SETTLEMENT_LIMIT = 6;
    static constexpr int64_t MAX_SETTLEMENT = 1000000;
    static constexpr size_t MAX_RECEIPTS = 100;
    static constexpr size_t MAX_TITLE = 80;     // characters, not bytes
    static constexpr size_t MAX_DETAIL = 2000;  // characters, not bytes

    bool consent = false;
    int64_t day = 1;  // the day the two counters belong to
    int64_t claimed = 0;
    int64_t settlement_claimed = 0;
    std::string pending;  // id of the request under way; "" when none
    int64_t pending_day = 0;
    std::string pending_kind = "sponsor";  // "sponsor" or "settlement"
    int64_t pending_amount = CASH;         // fen
    std::string pending_offer;             // the offer a settlement request doubles
    SettlementOffer offer;
    std::vector<std::string> receipts;  // paid request ids, oldest first

    void sync_day(int64_t value);
    int64_t remaining(int64_t value, const std::string& kind = "sponsor");
    bool make_offer(int64_t amount, const std::string& title, const std::string& detail,
                    const std::string& next_action = "continue");
    // The new request id, or "" when none may start.
    std::string begin(int64_t value, const std::string& kind = "sponsor");
    bool eligible(const std::string& id) const;
    // Records the payment; the caller credits the money right after.
    bool commit(const std::string& id, int64_t current_day);
    void cancel(const std::string& id);

    json dump() const;
    // All or nothing: a refused record leaves the state as it was.
    record::Verdict restore(const json& data);

    static bool whole(const json& value);
    static bool valid_id(const std::string& id);

    bool has_receipt(const std::string& id) const;
    bool operator==(const CityRewardState&) const = default;

  private:
    int64_t _left(int64_t value, const std::string& kind) const;
};
