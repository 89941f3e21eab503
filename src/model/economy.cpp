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
constexpr int64_t PRICE_FLOOR = CityEconomy::PRICE_FLOOR;

// A saved whole number within [lo, hi], its fraction dropped; nothing when it is missing,
// not numeric or out of bounds.
std::optional<int64_t> int_in(const json* v, int64_t lo, int64_t hi) {
    if (!v) return std::nullopt;
    return jsonr::whole(*v, lo, hi);
}

std::optional<int64_t> int_in(const json& obj, const char* key, int64_t lo, int64_t hi) {
    return int_in(jsonr::get(obj, key), lo, hi);
}

// A saved real; false when it is missing or not numeric.
bool real_at(const json& obj, const char* key, double& out) {
    const json* v = jsonr::get(obj, key);
    if (!v || !numeric(*v)) return false;
    out = v->get<double>();
    return true;
}

bool string_list(const json* v, size_t max, std::vector<std::string>& out) {
    if (!v || !v->is_array() || v->size() > max) return false;
    std::vector<std::string> list;
    for (const json& s : *v) {
        if (!s.is_string()) return false;
        list.push_back(s.get<std::string>());
    }
    out = std::move(list);
    return true;
}

// Everything the market keys of a record give, read before anything is changed.
struct MarketRecord {
    using Prices = CityEconomy::Prices;
    Prices prices = CityEconomy::BASE;
    Prices holdings{};
    Prices costs{};
    std::array<bool, N> legacy_basis{};
    std::array<std::vector<int64_t>, N> history;
    std::array<std::vector<Candle>, N> candles;
    Prices day_open = CityEconomy::BASE;
    int64_t realized = 0;
    int64_t dividends = 0;
    double sentiment = 0.0;
    std::vector<StockOrder> orders;
    int64_t next_order_id = 1;
    int64_t last_quote_day = 0;
    int64_t last_quote_minute = 0;
    int64_t quote_revision = 0;
};

// Lists and checks of every version: prices, holdings and histories of 4 or 6 companies.
bool read_companies(const json& d, MarketRecord& m) {
    const json* prices = jsonr::get(d, "prices");
    if (!prices || !prices->is_array() || (prices->size() != 4 && prices->size() != 6))
        return false;
    size_t n = prices->size();
    const json* holdings = jsonr::get(d, "holdings");
    const json* history = jsonr::get(d, "history");
    if (!holdings || !holdings->is_array() || holdings->size() != n) return false;
    if (!history || !history->is_array() || history->size() != n) return false;
    for (size_t i = 0; i < N; ++i) {
        m.history[i] = {CityEconomy::BASE[i]};
        int64_t b = CityEconomy::BASE[i];
        m.candles[i] = {Candle{b, b, b, b}};
    }
    for (size_t i = 0; i < n; ++i) {
        auto price = int_in(&(*prices)[i], PRICE_FLOOR, MAX_MONEY);
        auto held = int_in(&(*holdings)[i], 0, MAX_MONEY);
        const json& h = (*history)[i];
        if (!price || !held || !h.is_array() || h.empty() || h.size() > CityEconomy::MAX_QUOTES)
            return false;
        std::vector<int64_t> closes;
        for (const json& c : h) {
            auto close = int_in(&c, PRICE_FLOOR, MAX_MONEY);
            if (!close) return false;
            closes.push_back(*close);
        }
        // A position's value stays within the money bound, so the sums of the market's
        // values (net worth, floating gains) cannot overflow.
        int64_t value = 0;
        if (__builtin_mul_overflow(*price, *held, &value) || value > MAX_MONEY) return false;
        m.prices[i] = *price;
        m.holdings[i] = *held;
        // An older record knows no cost basis: the market value stands in for it.
        m.costs[i] = value;
        m.legacy_basis[i] = *held > 0;
        m.candles[i].clear();
        for (int64_t c : closes) m.candles[i].push_back(Candle{c, c, c, c});
        m.history[i] = std::move(closes);
    }
    m.day_open = m.prices;
    return true;
}

bool read_candle(const json& v, Candle& out) {
    if (!v.is_object()) return false;
    auto o = int_in(v, "o", PRICE_FLOOR, MAX_MONEY);
    auto h = int_in(v, "h", PRICE_FLOOR, MAX_MONEY);
    auto l = int_in(v, "l", PRICE_FLOOR, MAX_MONEY);
    auto c = int_in(v, "c", PRICE_FLOOR, MAX_MONEY);
    if (!o || !h || !l || !c) return false;
    out = Candle{*o, *h, *l, *c};
    return true;
}

bool read_order(const json& v, StockOrder& out) {
    if (!v.is_object()) return false;
    const json* kind = jsonr::get(v, "kind");
    if (!kind || !kind->is_string()) return false;
    std::string k = kind->get<std::string>();
    if (k != "buy" && k != "sell" && k != "stop") return false;
    // The same limits as placing an order, so the cash an order reserves stays small.
    auto id = int_in(v, "id", 0, MAX_COUNT);
    auto stock = int_in(v, "stock", 0, N - 1);
    auto qty = int_in(v, "qty", 1, CityEconomy::MAX_QTY);
    auto price = int_in(v, "price", PRICE_FLOOR, CityEconomy::MAX_TRIGGER);
    auto expires = int_in(v, "expires", 0, MAX_DAY_AHEAD);
    if (!id || !stock || !qty || !price || !expires) return false;
    out = StockOrder{*id, *stock, *qty, *price, k, *expires};
    return true;
}

// The keys only a current record carries.
bool read_current_market(const json& d, MarketRecord& m) {
    const json* costs = jsonr::get(d, "costs");
    const json* legacy = jsonr::get(d, "legacy_basis");
    const json* candles = jsonr::get(d, "candles");
    const json* day_open = jsonr::get(d, "day_open");
    for (const json* list : {costs, legacy, candles, day_open})
        if (!list || !list->is_array() || list->size() != static_cast<size_t>(N)) return false;
    for (size_t i = 0; i < N; ++i) {
        auto cost = int_in(&(*costs)[i], 0, MAX_MONEY);
        auto open = int_in(&(*day_open)[i], PRICE_FLOOR, MAX_MONEY);
        const json& flag = (*legacy)[i];
        const json& list = (*candles)[i];
        if (!cost || !open || !flag.is_boolean() || !list.is_array() || list.empty() ||
            list.size() > CityEconomy::MAX_QUOTES)
            return false;
        std::vector<Candle> read;
        for (const json& c : list) {
            Candle candle;
            if (!read_candle(c, candle)) return false;
            read.push_back(candle);
        }
        m.costs[i] = *cost;
        m.day_open[i] = *open;
        m.legacy_basis[i] = flag.get<bool>();
        m.candles[i] = std::move(read);
    }
    auto realized = int_in(d, "realized", -MAX_MONEY, MAX_MONEY);
    auto dividends = int_in(d, "dividends", -MAX_MONEY, MAX_MONEY);
    const json* sentiment = jsonr::get(d, "sentiment");
    auto mood = sentiment ? jsonr::number(*sentiment) : std::nullopt;
    auto next_id = int_in(d, "next_order_id", 0, MAX_COUNT);
    if (!realized || !dividends || !mood || !next_id) return false;
    const json* orders = jsonr::get(d, "orders");
    if (!orders || !orders->is_array() || orders->size() > CityEconomy::MAX_ORDERS) return false;
    std::vector<StockOrder> read;
    for (const json& o : *orders) {
        StockOrder order;
        if (!read_order(o, order)) return false;
        read.push_back(order);
    }
    m.realized = *realized;
    m.dividends = *dividends;
    m.sentiment = *mood;
    m.next_order_id = *next_id;
    m.orders = std::move(read);
    return true;
}

// Optional quote keys, 0 when absent.
bool read_quote_keys(const json& d, int64_t day, MarketRecord& m) {
    struct Key {
        const char* name;
        int64_t* target;
        int64_t hi;
    };
    for (const Key& k : {Key{"last_quote_day", &m.last_quote_day, day},
                         Key{"last_quote_minute", &m.last_quote_minute, 1439},
                         Key{"quote_revision", &m.quote_revision, MAX_COUNT}}) {
        const json* v = jsonr::get(d, k.name);
        if (!v) {
            *k.target = 0;
            continue;
        }
        auto read = int_in(v, 0, k.hi);
        if (!read) return false;
        *k.target = *read;
    }
    return true;
}

json candle_json(const Candle& c) {
    return {{"o", c.o}, {"h", c.h}, {"l", c.l}, {"c", c.c}};
}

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
    return workday(day) && minute >= 540.0 && minute < 900.0;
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
        double limit = std::min(1440.0, (std::floor(minute / 15.0) + 1.0) * 15.0);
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
            int64_t bucket = arith::trunc(minute / 15.0);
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
    bool rent_day = day % 7 == 0;
    int64_t due = 3000 + (rent_day ? 50000 : 0);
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
    energy = std::min(100.0, energy + (progress.home_improved ? 40.0 : 30.0));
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
    d["cash"] = cash;
    d["debt"] = debt;
    d["day"] = day;
    d["minute"] = minute;
    d["energy"] = energy;
    d["prices"] = prices;
    d["holdings"] = holdings;
    d["costs"] = costs;
    d["legacy_basis"] = legacy_basis;
    d["history"] = history;
    json all_candles = json::array();
    for (const auto& list : candles) {
        json one = json::array();
        for (const Candle& c : list) one.push_back(candle_json(c));
        all_candles.push_back(std::move(one));
    }
    d["candles"] = std::move(all_candles);
    d["day_open"] = day_open;
    d["wages"] = wages;
    d["expenses"] = expenses;
    d["realized"] = realized;
    d["dividends"] = dividends;
    json entries = json::array();
    for (const LedgerEntry& e : ledger)
        entries.push_back(
            {{"day", e.day}, {"time", e.time}, {"label", e.label}, {"amount", e.amount}});
    d["ledger"] = std::move(entries);
    d["deliveries"] = deliveries;
    d["dishes"] = dishes;
    d["rides"] = rides;
    d["quote_bucket"] = quote_bucket;
    d["last_quote_day"] = last_quote_day;
    d["last_quote_minute"] = last_quote_minute;
    d["quote_revision"] = quote_revision;
    d["seed"] = rng.seed_text();
    d["rng_state"] = rng.state_text();
    d["news_id"] = news_id;
    d["next_news_id"] = next_news_id;
    d["sentiment"] = sentiment;
    json order_list = json::array();
    for (const StockOrder& o : orders)
        order_list.push_back({{"id", o.id},
                              {"stock", o.stock},
                              {"qty", o.qty},
                              {"price", o.price},
                              {"kind", o.kind},
                              {"expires", o.expires}});
    d["orders"] = std::move(order_list);
    d["next_order_id"] = next_order_id;
    d["street_notes"] = street_notes;
    d["visited_sources"] = visited_sources;
    return d;
}

bool CityEconomy::restore(const json& d) {
    if (!d.is_object()) return false;
    static const json empty = json::object();

    // Progress and research; a record without them means fresh ones.
    const json* progress_record = jsonr::get(d, "progress");
    CityProgress new_progress;
    if (!new_progress.restore(progress_record ? *progress_record : empty)) return false;
    const json* research_record = jsonr::get(d, "research");
    MarketResearch new_research;
    if (!new_research.restore(research_record ? *research_record : empty)) return false;

    // The money, the clock and the counters.
    double new_minute = 0.0;
    double new_energy = 0.0;
    bool have_reals = real_at(d, "minute", new_minute) && real_at(d, "energy", new_energy);
    auto new_cash = int_in(d, "cash", 0, MAX_MONEY);
    auto new_debt = int_in(d, "debt", 0, MAX_MONEY);
    auto new_day = int_in(d, "day", 1, MAX_DAY);
    auto new_wages = int_in(d, "wages", 0, MAX_MONEY);
    auto new_expenses = int_in(d, "expenses", 0, MAX_MONEY);
    auto new_deliveries = int_in(d, "deliveries", 0, MAX_COUNT);
    auto new_dishes = int_in(d, "dishes", 0, MAX_COUNT);
    auto new_rides = int_in(d, "rides", 0, MAX_COUNT);
    if (!have_reals || !new_cash || !new_debt || !new_day || !new_wages || !new_expenses ||
        !new_deliveries || !new_dishes || !new_rides)
        return false;
    if (new_minute < 0.0 || new_energy < 0.0) return false;
    if (new_energy > 100.0 || new_minute >= 1440.0) return false;

    // Supplies and the debt plan.
    CitySupplies new_supplies;
    if (const json* s = jsonr::get(d, "supplies")) {
        if (!s->is_object() || !new_supplies.restore(*s)) return false;
    }
    double moment = static_cast<double>(*new_day - 1) * 1440.0 + new_minute;
    CityDebtPlan new_plan;
    if (const json* p = jsonr::get(d, "debt_plan")) {
        if (!p->is_object() || !new_plan.restore(*p, *new_debt, moment)) return false;
    } else {
        new_plan.next_due = *new_debt > 0 ? static_cast<int64_t>(std::ceil(moment)) + 2880 : 0;
        new_plan.prepaid = 0;
        new_plan.arrears = 0;
    }

    // The market lists, the ledger, the current-version keys and the quote keys.
    MarketRecord m;
    if (!read_companies(d, m)) return false;
    const json* ledger_v = jsonr::get(d, "ledger");
    if (!ledger_v || !ledger_v->is_array() || ledger_v->size() > MAX_LEDGER) return false;
    std::vector<LedgerEntry> new_ledger;
    for (const json& e : *ledger_v) {
        if (!e.is_object()) return false;
        const json* label = jsonr::get(e, "label");
        const json* time = jsonr::get(e, "time");
        auto amount = int_in(e, "amount", -MAX_MONEY, MAX_MONEY);
        auto entry_day = int_in(e, "day", 0, MAX_DAY);
        if (!label || !label->is_string() || !time || !time->is_string() || !amount || !entry_day)
            return false;
        new_ledger.push_back(
            LedgerEntry{*entry_day, time->get<std::string>(), label->get<std::string>(), *amount});
    }
    const json* version = jsonr::get(d, "market_version");
    bool current = version && numeric(*version) && version->get<double>() == MARKET_VERSION;
    int64_t new_news_id = 0;
    int64_t new_next_news_id = next_news_id;
    std::vector<std::string> new_notes;
    std::vector<std::string> new_visited;
    if (current) {
        if (!read_current_market(d, m)) return false;
        auto news = int_in(d, "news_id", 0, MarketData::EVENT_COUNT - 1);
        if (!news) return false;
        new_news_id = *news;
        new_next_news_id = 1;
        if (const json* next = jsonr::get(d, "next_news_id")) {
            auto n = int_in(next, 0, MarketData::EVENT_COUNT - 1);
            if (!n) return false;
            new_next_news_id = *n;
        }
        if (!string_list(jsonr::get(d, "street_notes"), MAX_NOTES, new_notes)) return false;
        if (!string_list(jsonr::get(d, "visited_sources"), MAX_NOTES, new_visited)) return false;
    }
    if (!read_quote_keys(d, *new_day, m)) return false;

    // Every check has passed: only now is anything changed.
    cash = *new_cash;
    debt = *new_debt;
    day = *new_day;
    minute = new_minute;
    energy = new_energy;
    wages = *new_wages;
    expenses = *new_expenses;
    ledger = std::move(new_ledger);
    deliveries = *new_deliveries;
    dishes = *new_dishes;
    rides = *new_rides;
    prices = m.prices;
    holdings = m.holdings;
    costs = m.costs;
    legacy_basis = m.legacy_basis;
    history = std::move(m.history);
    candles = std::move(m.candles);
    day_open = m.day_open;
    realized = m.realized;
    dividends = m.dividends;
    sentiment = m.sentiment;
    orders = std::move(m.orders);
    next_order_id = m.next_order_id;
    last_quote_day = m.last_quote_day;
    last_quote_minute = m.last_quote_minute;
    quote_revision = m.quote_revision;
    news_id = new_news_id;
    next_news_id = new_next_news_id;
    street_notes = std::move(new_notes);
    visited_sources = std::move(new_visited);
    quote_bucket = arith::trunc(minute / 15.0);
    progress = new_progress;
    research = std::move(new_research);
    supplies = std::move(new_supplies);
    debt_plan = new_plan;

    // Older records knew no progress; infer the first steps from what they hold.
    if (!progress_record) {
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
    return true;
}
