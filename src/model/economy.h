#pragma once
// The player's money and time: cash and debt, the clock and calendar, the ledger, the stock
// market, the day's news and street clues, and the four sub-models that hang off them.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/json_util.h"
#include "core/rng.h"
#include "model/city_progress.h"
#include "model/debt_plan.h"
#include "model/market_data.h"
#include "model/market_research.h"
#include "model/outcome.h"
#include "model/record.h"
#include "model/supplies.h"

struct LedgerEntry {
    int64_t day = 0;
    std::string time;  // clock_text when written
    std::string label;
    int64_t amount = 0;  // fen, signed
    bool operator==(const LedgerEntry&) const = default;
};

// One quote of one company, fen.
struct Candle {
    int64_t o = 0;
    int64_t h = 0;
    int64_t l = 0;
    int64_t c = 0;
    bool operator==(const Candle&) const = default;
};

struct StockOrder {
    int64_t id = 0;
    int64_t stock = 0;
    int64_t qty = 0;
    int64_t price = 0;    // trigger, fen
    std::string kind;     // "buy", "sell" or "stop"
    int64_t expires = 0;  // last day the order stands
    bool operator==(const StockOrder&) const = default;
};

class CityEconomy {
  public:
    static constexpr int COMPANY_COUNT = MarketData::COMPANY_COUNT;
    using Prices = std::array<int64_t, COMPANY_COUNT>;

    static constexpr std::array<const char*, COMPANY_COUNT> NAMES = {
        "巷口食品", "远航机电", "新街百货", "星火科技", "青石出行", "安康医药"};
    static constexpr Prices BASE = {1200, 2400, 1800, 3600, 1600, 2800};
    static constexpr double TIME_RATE = 4.5;

    static constexpr size_t MAX_LEDGER = 100;
    static constexpr size_t MAX_QUOTES = 40;
    static constexpr size_t MAX_ORDERS = 8;
    static constexpr size_t MAX_NOTES = 8;
    static constexpr int64_t PRICE_FLOOR = 100;
    static constexpr int64_t MAX_QTY = 100000;
    static constexpr int64_t MAX_TRIGGER = 10000000;
    static constexpr double MAX_SENTIMENT = 0.01;   // the mood of the market, either way
    static constexpr int64_t CASH_RESERVE = 50000;  // free cash left after buying
    static constexpr int64_t START_CASH = 150000;
    static constexpr int64_t START_DEBT = 300000;
    static constexpr int64_t DAILY_COST = 3000;  // charged at midnight
    static constexpr int64_t RENT = 50000;       // charged with it every RENT_DAYS days
    static constexpr int64_t RENT_DAYS = 7;
    static constexpr double REST_ENERGY = 30.0;       // a short rest at home
    static constexpr double HOME_REST_ENERGY = 40.0;  // once the home is improved
    static constexpr int QUOTE_MINUTES = 15;          // the market quotes once in each such span
    static constexpr int MARKET_OPENS = 540;          // minute of a workday: 09:00
    static constexpr int MARKET_CLOSES = 900;         // 15:00
    static constexpr int64_t FEE_PART = 1000;         // a trade's fee is this part of its value
    static constexpr int MARKET_VERSION = 3;

    // Seeded from the operating system's secure source.
    CityEconomy();
    // A fixed seed, for reproducible runs.
    explicit CityEconomy(uint64_t seed);

    // --- money and time ---
    int64_t cash = START_CASH;
    int64_t debt = START_DEBT;
    int64_t day = 1;
    double minute = 480.0;
    double energy = 100.0;
    int64_t wages = 0;
    int64_t expenses = 0;
    std::vector<LedgerEntry> ledger;  // newest first
    int64_t deliveries = 0;
    int64_t dishes = 0;
    int64_t rides = 0;
    int64_t quote_bucket = 32;
    std::string day_notice;

    CityProgress progress;
    MarketResearch research;
    CityDebtPlan debt_plan;
    CitySupplies supplies;
    Rng rng;

    // --- market ---
    Prices prices = BASE;
    Prices holdings{};
    Prices costs{};
    std::array<bool, COMPANY_COUNT> legacy_basis{};
    std::array<std::vector<int64_t>, COMPANY_COUNT> history;  // oldest first
    std::array<std::vector<Candle>, COMPANY_COUNT> candles;   // oldest first
    Prices day_open = BASE;
    int64_t realized = 0;
    int64_t dividends = 0;
    int64_t last_quote_day = 0;
    int64_t last_quote_minute = 0;
    int64_t quote_revision = 0;
    double sentiment = 0.0;
    std::vector<StockOrder> orders;  // in the order placed
    int64_t next_order_id = 1;
    std::string market_notice;

    // --- news and clues ---
    int64_t news_id = 0;
    int64_t next_news_id = 0;
    std::vector<std::string> street_notes;  // newest first
    std::vector<std::string> visited_sources;

    // --- core ---
    static std::string money(int64_t amount);
    int64_t net() const;
    std::string clock_text() const;
    bool open() const;
    double total_minutes() const;
    void tick(double delta);
    void advance_minutes(double minutes);
    std::string rest_hours();
    std::string sleep_night();
    std::string rest_costs(int64_t previous_expenses, int64_t previous_repaid);
    void earn(int64_t amount, const std::string& label);
    void add_entry(const std::string& label, int64_t amount);
    // Syncs the debt plan first, hence not const.
    json dump();
    record::Verdict restore(const json& d);
    static bool numeric(const json& v) { return ::numeric(v); }

    // --- market ---
    std::string market_status() const;
    void advance_prices(bool opening = false);
    static int64_t fee(int64_t value);
    int64_t reserved_cash() const;
    int64_t reserved_shares(int64_t index) const;
    int64_t floating(int64_t index = -1) const;
    Outcome trade(int64_t index, int64_t quantity, bool buying);
    int64_t max_buy(int64_t index) const;
    Outcome place_order(int64_t index, int64_t qty, int64_t limit, const std::string& kind);
    // Refused, telling nothing, when no order has the id.
    Outcome cancel_order(int64_t id);
    void process_orders();

    // --- news and clues ---
    const MarketEvent& news() const;
    Outcome collect_clue(const std::string& source);

    // Helpers shared with the phone pages.
    static bool workday(int64_t day_number) { return (day_number - 1) % 7 < 5; }
    int64_t free_cash() const { return cash - reserved_cash(); }
    int64_t daily_low(int64_t index) const;
    int64_t daily_high(int64_t index) const;

  private:
    void _init_market();
    void _roll_day();
    void _pay_dividends();
    void _expire_orders();
};
