#include "model/economy.h"

CityEconomy::CityEconomy() {
    _init_market();
}
CityEconomy::CityEconomy(uint64_t seed) : rng(seed) {
    _init_market();
}

void CityEconomy::_init_market() {
    for (int i = 0; i < COMPANY_COUNT; ++i) {
        history[i] = {BASE[i]};
        candles[i] = {Candle{BASE[i], BASE[i], BASE[i], BASE[i]}};
    }
    next_news_id = rng.randi_range(0, MarketData::EVENT_COUNT - 1);
}

std::string CityEconomy::money(int64_t) {
    return {};
}
int64_t CityEconomy::net() const {
    return 0;
}
std::string CityEconomy::clock_text() const {
    return {};
}
bool CityEconomy::open() const {
    return false;
}
double CityEconomy::total_minutes() const {
    return static_cast<double>(day - 1) * 1440.0 + minute;
}
void CityEconomy::tick(double) {}
void CityEconomy::advance_minutes(double) {}
std::string CityEconomy::rest_hours() {
    return {};
}
std::string CityEconomy::sleep_night() {
    return {};
}
std::string CityEconomy::rest_costs(int64_t, int64_t) {
    return {};
}
void CityEconomy::earn(int64_t amount, const std::string&) {
    cash += amount;
}
void CityEconomy::add_entry(const std::string&, int64_t) {}
json CityEconomy::dump() {
    return json::object();
}
bool CityEconomy::restore(const json&) {
    return false;
}
std::string CityEconomy::market_status() const {
    return {};
}
void CityEconomy::advance_prices(bool) {}
int64_t CityEconomy::fee(int64_t) {
    return 1;
}
int64_t CityEconomy::reserved_cash() const {
    return 0;
}
int64_t CityEconomy::reserved_shares(int64_t) const {
    return 0;
}
int64_t CityEconomy::floating(int64_t) const {
    return 0;
}
std::string CityEconomy::trade(int64_t, int64_t, bool) {
    return {};
}
int64_t CityEconomy::max_buy(int64_t) const {
    return 0;
}
std::string CityEconomy::place_order(int64_t, int64_t, int64_t, const std::string&) {
    return {};
}
bool CityEconomy::cancel_order(int64_t) {
    return false;
}
void CityEconomy::process_orders() {}
const MarketEvent& CityEconomy::news() const {
    return MarketData::EVENTS[0];
}
std::string CityEconomy::collect_clue(const std::string&) {
    return {};
}
int64_t CityEconomy::daily_low(int64_t) const {
    return 0;
}
int64_t CityEconomy::daily_high(int64_t) const {
    return 0;
}
void CityEconomy::_roll_day() {}
void CityEconomy::_pay_dividends() {}
void CityEconomy::_expire_orders() {}
