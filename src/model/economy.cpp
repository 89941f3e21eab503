#include "model/economy.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <optional>

#include "core/arith.h"
#include "core/strf.h"

namespace {

constexpr double EPS = 0.000001;
constexpr int N = CityEconomy::COMPANY_COUNT;

using jsonr::MAX_COUNT;
using jsonr::MAX_DAY;
using jsonr::MAX_DAY_AHEAD;
using jsonr::MAX_MONEY;
using jsonr::MAX_PRICE;
using jsonr::MAX_SHARES;
using record::Verdict;
using record::Where;
using E = CityEconomy;
constexpr int64_t PRICE_FLOOR = CityEconomy::PRICE_FLOOR;

// ---- the saved record ----

constexpr record::Whole PRICE{PRICE_FLOOR, MAX_PRICE};
constexpr record::Whole MONEY{-MAX_MONEY, MAX_MONEY};

constexpr auto LEDGER_ENTRY = record::nested<LedgerEntry>(std::tuple{
    record::whole("day", &LedgerEntry::day, 0, MAX_DAY),
    record::text("time", &LedgerEntry::time),
    record::text("label", &LedgerEntry::label),
    record::field("amount", &LedgerEntry::amount, MONEY),
});

constexpr auto CANDLE = record::nested<Candle>(std::tuple{
    record::field("o", &Candle::o, PRICE),
    record::field("h", &Candle::h, PRICE),
    record::field("l", &Candle::l, PRICE),
    record::field("c", &Candle::c, PRICE),
});

constexpr std::array<std::string_view, 3> ORDER_KINDS{"buy", "sell", "stop"};

// The same limits as placing an order, so the cash an order reserves stays small.
constexpr auto ORDER = record::nested<StockOrder>(std::tuple{
    record::whole("id", &StockOrder::id, 0, MAX_COUNT),
    record::whole("stock", &StockOrder::stock, 0, N - 1),
    record::whole("qty", &StockOrder::qty, 1, CityEconomy::MAX_QTY),
    record::whole("price", &StockOrder::price, PRICE_FLOOR, CityEconomy::MAX_TRIGGER),
    record::text("kind", &StockOrder::kind, record::Text::one_of(ORDER_KINDS)),
    record::whole("expires", &StockOrder::expires, 0, MAX_DAY_AHEAD),
});

// Money, the clock, the ledger, the counters and the quote keys: records of every version.
constexpr auto CORE = std::tuple{
    record::whole("cash", &E::cash, 0, MAX_MONEY),
    record::whole("debt", &E::debt, 0, MAX_MONEY),
    record::whole("day", &E::day, 1, MAX_DAY),
    record::real_below("minute", &E::minute, 0.0, 1440.0),
    record::real("energy", &E::energy, 0.0, 100.0),
    record::whole("wages", &E::wages, 0, MAX_MONEY),
    record::whole("expenses", &E::expenses, 0, MAX_MONEY),
    record::field("ledger", &E::ledger, record::list(LEDGER_ENTRY, 0, CityEconomy::MAX_LEDGER)),
    record::whole("deliveries", &E::deliveries, 0, MAX_COUNT),
    record::whole("dishes", &E::dishes, 0, MAX_COUNT),
    record::whole("rides", &E::rides, 0, MAX_COUNT),
    record::whole("quote_bucket", &E::quote_bucket, 0, 1440 / CityEconomy::QUOTE_MINUTES).written(),
    record::whole("last_quote_day", &E::last_quote_day, 0, MAX_DAY).optional(),
    record::whole("last_quote_minute", &E::last_quote_minute, 0, 1439).optional(),
    record::whole("quote_revision", &E::quote_revision, 0, MAX_COUNT).optional(),
};

// The companies' lists of every version: six companies, or the first four in records of
// before the last two.
constexpr auto COMPANIES = std::tuple{
    record::field("prices", &E::prices, record::companies(PRICE)),
    record::field("holdings", &E::holdings, record::companies(record::Whole{0, MAX_SHARES})),
    record::field("history", &E::history,
                  record::companies(record::list(PRICE, 1, CityEconomy::MAX_QUOTES))),
};

// What only a record of the current market version holds: the cost basis, the candles and
// the day's band, the orders, the news and the clues.
constexpr auto MARKET = std::tuple{
    record::field("costs", &E::costs, record::list(record::Whole{0, MAX_MONEY})),
    record::field("legacy_basis", &E::legacy_basis, record::list(record::Flag{})),
    record::field("candles", &E::candles,
                  record::list(record::list(CANDLE, 1, CityEconomy::MAX_QUOTES))),
    record::field("day_open", &E::day_open, record::list(PRICE)),
    record::field("realized", &E::realized, MONEY),
    record::field("dividends", &E::dividends, MONEY),
    record::real("sentiment", &E::sentiment, -CityEconomy::MAX_SENTIMENT,
                 CityEconomy::MAX_SENTIMENT),
    record::field("orders", &E::orders, record::list(ORDER, 0, CityEconomy::MAX_ORDERS)),
    record::whole("next_order_id", &E::next_order_id, 0, MAX_COUNT),
    record::whole("news_id", &E::news_id, 0, MarketData::EVENT_COUNT - 1),
    record::whole("next_news_id", &E::next_news_id, 0, MarketData::EVENT_COUNT - 1).optional(),
    record::field("street_notes", &E::street_notes,
                  record::list(record::Text{}, 0, CityEconomy::MAX_NOTES)),
    record::field("visited_sources", &E::visited_sources,
                  record::list(record::Text{}, 0, CityEconomy::MAX_NOTES)),
};

}  // namespace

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

std::string CityEconomy::money(int64_t amount) {
    return strf("¥%.2f", static_cast<double>(amount) / 100.0);
}

int64_t CityEconomy::net() const {
    int64_t worth = cash - debt;
    for (int i = 0; i < COMPANY_COUNT; ++i) worth += prices[i] * holdings[i];
    return worth;
}

std::string CityEconomy::clock_text() const {
    // Time stands on midnight itself for a moment before the day roll, while an installment
    // due then is charged: that moment is the day's last minute, not "24:00".
    int64_t m = std::min<int64_t>(arith::trunc(minute), 1439);
    return strf("%02lld:%02lld", static_cast<long long>(m / 60), static_cast<long long>(m % 60));
}

bool CityEconomy::open() const {
    return workday(day) && minute >= MARKET_OPENS && minute < MARKET_CLOSES;
}

double CityEconomy::total_minutes() const {
    return static_cast<double>(day - 1) * 1440.0 + minute;
}

void CityEconomy::tick(double delta) {
    if (!std::isfinite(delta) || delta <= 0.0) return;
    advance_minutes(delta * TIME_RATE);
}

void CityEconomy::advance_minutes(double minutes) {
    if (!std::isfinite(minutes) || minutes <= 0.0) return;
    debt_plan.settle(*this);
    double remaining = minutes;
    while (remaining > EPS) {
        constexpr double SPAN = QUOTE_MINUTES;
        double limit = std::min(1440.0, (std::floor(minute / SPAN) + 1.0) * SPAN);
        // Never step past an installment: it is charged at its own moment. The due time is
        // taken on the day's own scale so that the step lands on it exactly.
        if (debt_plan.next_due > 0) {
            double due_minute =
                static_cast<double>(debt_plan.next_due) - static_cast<double>(day - 1) * 1440.0;
            limit = std::min(limit, std::max(minute + EPS, due_minute));
        }
        double span = std::min(limit - minute, remaining);
        supplies.advance(span);
        minute = span < remaining ? limit : minute + span;
        remaining -= span;
        debt_plan.settle(*this);
        if (minute >= 1440.0 - EPS) {
            _roll_day();
        } else {
            int64_t bucket = arith::trunc(minute / QUOTE_MINUTES);
            if (bucket > quote_bucket) {
                quote_bucket = bucket;
                if (open()) advance_prices(last_quote_day != day);
            }
        }
    }
}

void CityEconomy::_roll_day() {
    // Entries written by the roll carry 23:59.
    minute = 1439.999;
    bool rent_day = day % RENT_DAYS == 0;
    int64_t due = DAILY_COST + (rent_day ? RENT : 0);
    int64_t paid = std::clamp<int64_t>(cash, 0, due);
    cash -= paid;
    debt += due - paid;
    expenses += due;
    add_entry(rent_day ? "生活费与房租" : "生活费", -paid);
    if (day % 7 == 5) _pay_dividends();
    day += 1;
    minute = 0.0;
    quote_bucket = 0;
    day_open = prices;
    news_id = next_news_id;
    next_news_id = rng.randi_range(0, MarketData::EVENT_COUNT - 1);
    research.advance_business(news_id);
    research.verify_news(day, news_id);
    visited_sources.clear();
    _expire_orders();
    progress.observe(*this);
    debt_plan.settle(*this);
    day_notice = strf("已跨入第%lld天 · 生活费%s%s", static_cast<long long>(day),
                      money(due).c_str(), paid < due ? "，不足部分记入欠款" : "");
}

std::string CityEconomy::rest_hours() {
    int64_t quotes_before = quote_revision;
    double energy_before = energy;
    int64_t expenses_before = expenses;
    int64_t repaid_before = progress.repaid;
    advance_minutes(120.0);
    energy = std::min(100.0, energy + (progress.home_improved ? HOME_REST_ENERGY : REST_ENERGY));
    int64_t quotes = quote_revision - quotes_before;
    std::string receipt =
        strf("第%lld天 %s · 体力 +%lld", static_cast<long long>(day), clock_text().c_str(),
             static_cast<long long>(arith::trunc(energy - energy_before)));
    receipt += quotes > 0 ? strf(" · 行情更新 %lld 次", static_cast<long long>(quotes))
                          : std::string(" · 休市，沿用上一报价");
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on "lit" + string&&.
    receipt += '\n';
    receipt += rest_costs(expenses_before, repaid_before);
    receipt += '\n';
    receipt += debt_plan.brief(*this);
    day_notice.clear();
    return receipt;
}

std::string CityEconomy::sleep_night() {
    int64_t expenses_before = expenses;
    int64_t repaid_before = progress.repaid;
    // Before 06:00 the player wakes at 09:00 the same day, otherwise at 09:00 the next day.
    double length = minute < 360.0 ? 540.0 - minute : 1440.0 - minute + 540.0;
    advance_minutes(length);
    energy = 100.0;
    day_notice.clear();
    std::string costs = rest_costs(expenses_before, repaid_before);
    return strf("第%lld天 09:00 · 体力恢复 · %s\n%s\n%s", static_cast<long long>(day),
                open() ? "开盘行情已更新" : "周末休市", costs.c_str(),
                debt_plan.brief(*this).c_str());
}

std::string CityEconomy::rest_costs(int64_t previous_expenses, int64_t previous_repaid) {
    // The receipt reports the repayment itself.
    debt_plan.notice.clear();
    return strf("饱食 %lld · 生活费 %s · 自动还款 %s",
                static_cast<long long>(arith::trunc(supplies.satiety)),
                money(expenses - previous_expenses).c_str(),
                money(progress.repaid - previous_repaid).c_str());
}

void CityEconomy::earn(int64_t amount, const std::string& label) {
    cash += amount;
    wages += amount;
    add_entry(label, amount);
    // New income pays overdue installments at once.
    debt_plan.settle(*this);
    progress.observe(*this);
}

void CityEconomy::add_entry(const std::string& label, int64_t amount) {
    ledger.insert(ledger.begin(), LedgerEntry{day, clock_text(), label, amount});
    if (ledger.size() > MAX_LEDGER) ledger.pop_back();
}

json CityEconomy::dump() {
    debt_plan.sync(*this);
    json d = json::object();
    d["debt_plan"] = debt_plan.dump();
    d["supplies"] = supplies.dump();
    d["progress"] = progress.dump();
    d["research"] = research.dump();
    d["market_version"] = MARKET_VERSION;
    record::write(CORE, *this, d);
    record::write(COMPANIES, *this, d);
    record::write(MARKET, *this, d);
    d["seed"] = rng.seed_text();
    d["rng_state"] = rng.state_text();
    return d;
}

Verdict CityEconomy::restore(const json& d) {
    const Where top;
    if (!d.is_object()) return Verdict::refuse(top, "not a map");
    static const json empty = json::object();
    auto sub = [&d](const char* key) -> const json& {
        const json* v = jsonr::get(d, key);
        return v ? *v : empty;
    };

    // Read into a fresh economy; only a record that passes whole replaces this one. Its
    // fixed seed costs no draw from the system: the live generator carries over.
    CityEconomy next(0);
    if (Verdict v = next.progress.restore(sub("progress")); !v) return v.within("progress");
    if (Verdict v = next.research.restore(sub("research")); !v) return v.within("research");
    if (Verdict v = record::read(CORE, d, next); !v) return v;
    if (next.last_quote_day > next.day)
        return Verdict::refuse(Where(top, "last_quote_day"),
                               jsonr::number_text(next.last_quote_day) + " is after the day " +
                                   jsonr::number_text(next.day));
    if (const json* s = jsonr::get(d, "supplies"))
        if (Verdict v = next.supplies.restore(*s); !v) return v.within("supplies");
    double moment = next.total_minutes();
    if (const json* p = jsonr::get(d, "debt_plan")) {
        if (Verdict v = next.debt_plan.restore(*p, next.debt, moment); !v)
            return v.within("debt_plan");
    } else {
        next.debt_plan.next_due =
            next.debt > 0 ? static_cast<int64_t>(std::ceil(moment)) + 2880 : 0;
        next.debt_plan.prepaid = 0;
        next.debt_plan.arrears = 0;
    }

    // The companies' lists: all three of one length.
    if (Verdict v = record::read(COMPANIES, d, next); !v) return v;
    const size_t n = d["prices"].size();
    for (const char* key : {"holdings", "history"})
        if (d[key].size() != n)
            return Verdict::refuse(Where(top, key), "has " + record::entries(d[key].size()) +
                                                        ", while prices has " + std::to_string(n));

    const json* version = jsonr::get(d, "market_version");
    bool current = version && numeric(*version) && version->get<double>() == MARKET_VERSION;
    if (current) {
        next.next_news_id = 1;
        if (Verdict v = record::read(MARKET, d, next); !v) return v;
    } else {
        // An older record knows no cost basis: the market value stands in for it, and each
        // close it kept becomes a flat candle.
        for (size_t i = 0; i < n; ++i) {
            int64_t value = next.prices[i] * next.holdings[i];
            if (value > MAX_MONEY)
                return Verdict::refuse(Where(Where(top, "holdings"), i),
                                       "a position worth " + jsonr::number_text(value) +
                                           " fen, above " + jsonr::number_text(MAX_MONEY));
            next.costs[i] = value;
            next.legacy_basis[i] = next.holdings[i] > 0;
            next.candles[i].clear();
            for (int64_t c : next.history[i]) next.candles[i].push_back(Candle{c, c, c, c});
        }
        next.day_open = next.prices;
        next.next_news_id = next_news_id;
    }

    // Every check has passed: only now is anything changed. What the record does not hold
    // stays: the generator (unless the record carries its own) and the unseen notices.
    next.quote_bucket = arith::trunc(next.minute / QUOTE_MINUTES);
    next.rng = rng;
    next.day_notice = std::move(day_notice);
    next.market_notice = std::move(market_notice);
    *this = std::move(next);

    // Older records knew no progress; infer the first steps from what they hold.
    if (!jsonr::get(d, "progress")) {
        bool bought =
            std::any_of(holdings.begin(), holdings.end(), [](int64_t h) { return h > 0; }) ||
            std::any_of(ledger.begin(), ledger.end(),
                        [](const LedgerEntry& e) { return e.label.rfind("买入 ", 0) == 0; });
        if (bought) progress.first_investment = true;
        if (progress.first_investment || !street_notes.empty()) progress.market_read = true;
    }
    progress.observe(*this);

    // The saved random sequence goes on where it stopped.
    const json* seed_v = jsonr::get(d, "seed");
    const json* state_v = jsonr::get(d, "rng_state");
    if (seed_v && state_v && seed_v->is_string() && state_v->is_string()) {
        auto seed = Rng::parse_u64(seed_v->get<std::string>());
        auto state = Rng::parse_u64(state_v->get<std::string>());
        if (seed && state) {
            rng.set_seed(*seed);
            rng.set_state(*state);
        }
    }
    return {};
}
