#pragma once
// The fixed tables of the stock market: six companies and ten market events.
#include <array>
#include <cstdint>

struct MarketCompany {
    const char* name;
    const char* sector;
    int64_t base;   // starting price and fair value at an earnings index of 1, fen
    double vol;     // noise amplitude of one quote
    double yield;   // weekly dividend as a fraction of market value
    double pe;      // reference price-earnings ratio at the base price
    double growth;  // normal growth rate, percent
    const char* risk;
    const char* desc;
};

struct MarketEvent {
    const char* title;
    const char* sector;  // a company sector, or "全市场" for every company
    double impact;       // fraction of price
    const char* body;
};

namespace MarketData {

inline constexpr int COMPANY_COUNT = 6;
inline constexpr int EVENT_COUNT = 10;
inline constexpr const char* WHOLE_MARKET = "全市场";

extern const std::array<MarketCompany, COMPANY_COUNT> COMPANIES;
extern const std::array<MarketEvent, EVENT_COUNT> EVENTS;

// True when an event of `event_sector` moves a company of `company_sector`.
bool touches(const char* event_sector, const char* company_sector);

}  // namespace MarketData
