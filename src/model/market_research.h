#pragma once
// The slow state behind prices: each company's earnings and growth, and the rumours heard.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/json_util.h"
#include "model/market_data.h"
#include "model/record.h"

struct MarketLead {
    std::string source;
    int64_t day = 0;
    int64_t expected_day = 0;
    int64_t event = 0;
    std::vector<int64_t> before;
    int64_t verified_day = 0;
    int64_t actual = -1;
    int64_t quote_day = 0;
    std::vector<int64_t> after;
};

class MarketResearch {
  public:
    static constexpr size_t MAX_LEADS = 8;
    // A growth rate, percent: the table's rates lie from 8 to 32 and a day's event moves
    // them by at most 400 times its impact, 6.4.
    static constexpr double GROWTH_LOW = 0.0;
    static constexpr double GROWTH_HIGH = 40.0;

    MarketResearch();

    std::array<double, MarketData::COMPANY_COUNT> earnings;
    std::array<double, MarketData::COMPANY_COUNT> growth;
    std::vector<MarketLead> leads;  // newest first

    void advance_business(int64_t event);
    double valuation(int64_t index, int64_t price) const;
    double price_drift(int64_t index, int64_t price, bool opening) const;
    void record(const std::string& source, int64_t day, int64_t event,
                const std::array<int64_t, MarketData::COMPANY_COUNT>& prices);
    void verify_news(int64_t day, int64_t event);
    void record_opening(int64_t day, const std::array<int64_t, MarketData::COMPANY_COUNT>& prices);
    std::vector<std::string> review_lines() const;

    json dump() const;
    record::Verdict restore(const json& data);
};
