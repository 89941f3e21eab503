// The stock market, the day's news and street clues: more operations of CityEconomy.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/arith.h"
#include "core/int128.h"
#include "core/strf.h"
#include "model/economy.h"
#include "model/messages.h"

namespace {

constexpr int N = CityEconomy::COMPANY_COUNT;

bool valid_index(int64_t index) {
    return index >= 0 && index < N;
}

// floor(v * num / 10) for a non-negative v without overflowing on large prices.
int64_t tenths(int64_t v, int64_t num) {
    // Splitting v into tens and a remainder keeps the product small and still gives the exact
    // floor. 1234 with num 9 is 123 * 9 = 1107 plus 4 * 9 / 10 = 3, so 1110, the floor of 1110.6.
    return (v / 10) * num + (v % 10) * num / 10;
}

using wide = arith::Int128;

// round(total × part / whole), halves away from zero, for 0 ≤ part ≤ whole: the share of a
// cost basis that goes with the shares sold. The product may pass 64 bits; the share is
// never more than the basis.
int64_t share_of(int64_t total, int64_t part, int64_t whole) {
    // Guards the division below: with no shares there is no basis to share out.
    if (whole <= 0) return 0;
    wide num = static_cast<wide>(total) * part;
    wide share = num / whole;
    wide rest = num % whole;
    // The remainder is doubled rather than whole halved, so an odd whole loses nothing. 1001 × 1 /
    // 2 gives 500 rest 1, and 2 >= 2 lifts it to 501; 1000 × 1 / 3 gives 333 rest 1, and 2 < 3
    // leaves it. A negative total moves one further down instead.
    if (wide{2} * (rest < 0 ? -rest : rest) >= whole) share += num < 0 ? -1 : 1;
    return static_cast<int64_t>(share);
}

}  // namespace

int64_t CityEconomy::daily_low(int64_t index) const {
    if (!valid_index(index)) return PRICE_FLOOR;
    // Nine tenths of the day's opening price, so the band stays fixed while prices move within the
    // day. An opening of 1234 gives 1110 here and 1357 in daily_high.
    return std::max(PRICE_FLOOR, tenths(day_open[index], 9));
}

int64_t CityEconomy::daily_high(int64_t index) const {
    if (!valid_index(index)) return PRICE_FLOOR;
    // A price never passes what a saved record may hold, so every save loads.
    return std::min(jsonr::MAX_PRICE, tenths(day_open[index], 11));
}

std::string CityEconomy::market_status() const {
    std::string state = "交易中";
    // The order of the tests matters: a day off is named first, whatever the hour, and what is
    // left after the opening time can then only be the evening close.
    if (!open()) {
        if (!workday(day))
            state = "周末休市";
        else if (minute < MARKET_OPENS)
            state = "待开盘 " + clock_figure(MARKET_OPENS);
        else
            state = "今日已收盘";
    }
    // Day 0 marks that no quote has been made yet, so there is no time to print.
    if (last_quote_day == 0) return state + " · 等待下一次报价";
    return strf("%s · 报价 第%lld天 %02lld:%02lld", state.c_str(),
                static_cast<long long>(last_quote_day),
                static_cast<long long>(last_quote_minute / 60),
                static_cast<long long>(last_quote_minute % 60));
}

// Moves every company on by one quote. The limits come from day_open, which nothing here sets, so
// the caller must have it ready for the day. The mood keeps four fifths of its last value plus a
// small draw, and is shared by all companies.
void CityEconomy::advance_prices(bool opening) {
    // Draw order is part of the saved game: mood, then noise, high and low per company.
    sentiment = arith::clamp(sentiment * 0.8 + rng.randf_range(-0.003, 0.003), -MAX_SENTIMENT,
                             MAX_SENTIMENT);
    const MarketEvent& event = news();
    for (int i = 0; i < N; ++i) {
        const MarketCompany& co = MarketData::COMPANIES[i];
        int64_t p = prices[i];
        // News counts in full at the opening and for a quarter in later quotes: an impact of 0.04
        // moves a touched sector by 0.04, then by 0.01 a quote.
        double impact = MarketData::touches(event.sector, co.sector)
                            ? event.impact / (opening ? 1.0 : 4.0)
                            : 0.0;
        double drift = research.price_drift(i, p, opening);
        // The scale is applied after the draw, so an opening and a later quote take the same
        // number of draws from rng.
        double noise = rng.randf_range(-co.vol, co.vol) * (opening ? 0.7 : 0.5);
        double change = sentiment + impact + drift + noise;
        int64_t lo = daily_low(i);
        int64_t hi = daily_high(i);
        // The limits win over the computed change. With an opening and old price of 10000, a
        // change of 0.15 asks for 11500 and gets 11000.
        int64_t next = std::clamp(arith::round(static_cast<double>(p) * (1.0 + change)), lo, hi);
        // The wick reaches at most half a percent past the larger of old and new price, and no
        // further than the day's limit. Prices of 10000 and 10100 with a draw of 0.005 give 10150.
        // The low mirrors this below.
        int64_t high = std::min(hi, arith::trunc(static_cast<double>(std::max(p, next)) *
                                                 (1.0 + rng.randf_range(0.0, 0.005))));
        int64_t low = std::max(lo, arith::trunc(static_cast<double>(std::min(p, next)) *
                                                (1.0 - rng.randf_range(0.0, 0.005))));
        // The old price opens the candle and the new one closes it, so successive candles join up.
        candles[i].push_back(Candle{p, high, low, next});
        history[i].push_back(next);
        // One entry is added per quote, so dropping one from the front is enough to hold the
        // length at MAX_QUOTES.
        if (candles[i].size() > MAX_QUOTES) candles[i].erase(candles[i].begin());
        if (history[i].size() > MAX_QUOTES) history[i].erase(history[i].begin());
        prices[i] = next;
    }
    last_quote_day = day;
    last_quote_minute = arith::trunc(minute);
    quote_revision += 1;
    // After the loop, so that the research sees the new prices of all companies together.
    if (opening) research.record_opening(day, prices);
    // Last, because orders are judged by the prices and fill at them. It checks the trading hours
    // itself.
    process_orders();
}

int64_t CityEconomy::fee(int64_t value) {
    // value / FEE_PART with halves going up, at least one fen.
    constexpr int64_t HALF = FEE_PART / 2;
    int64_t rounded = value >= 0 ? (value + HALF) / FEE_PART : -((-value + HALF) / FEE_PART);
    // A value too small to round up to one part gives 0 and is lifted to one fen here, so no trade
    // is free of charge.
    return std::max<int64_t>(1, rounded);
}

// The cash promised to open buy orders, each at its limit price plus the fee on it. A buy fills at
// or below its limit, so the fill costs no more than was set aside.
int64_t CityEconomy::reserved_cash() const {
    int64_t total = 0;
    for (const StockOrder& o : orders) {
        if (o.kind != "buy") continue;
        int64_t value = o.price * o.qty;
        total += value + fee(value);
    }
    return total;
}

// Sell and stop orders both promise shares. trade and place_order subtract this sum from the
// holding, so one share cannot be promised twice.
int64_t CityEconomy::reserved_shares(int64_t index) const {
    int64_t total = 0;
    for (const StockOrder& o : orders)
        if (o.stock == index && (o.kind == "sell" || o.kind == "stop")) total += o.qty;
    return total;
}

// Gain not yet realized; -1 asks for the sum over all companies, any other unknown index gives 0.
// The costs include the buying fee, so right after a first purchase the figure is minus that fee.
int64_t CityEconomy::floating(int64_t index) const {
    if (index == -1) {
        int64_t total = 0;
        for (int i = 0; i < N; ++i) total += floating(i);
        return total;
    }
    if (!valid_index(index)) return 0;
    return prices[index] * holdings[index] - costs[index];
}

// Trades at once at the current price, for the player and for filled orders alike. Every refusal
// comes before the first change to cash or holdings, so a refused trade leaves no trace.
Outcome CityEconomy::trade(int64_t index, int64_t quantity, bool buying) {
    if (!open()) return Outcome::refusal(Msg::market_closed);
    if (!valid_index(index) || quantity < 1 || quantity > MAX_QTY)
        return Outcome::refusal(Msg::trade_invalid);
    // A holding never passes what a saved record may hold.
    if (buying && holdings[index] > jsonr::MAX_SHARES - quantity)
        return Outcome::refusal(Msg::trade_invalid);
    int64_t value = prices[index] * quantity;
    int64_t charge = fee(value);
    if (buying) {
        if (debt_plan.arrears > 0) return Outcome::refusal(Msg::trade_arrears);
        // Measured on the free cash, not on cash itself, and with the fee included. Ending exactly
        // at CASH_RESERVE is allowed.
        if (free_cash() - value - charge < CASH_RESERVE) return Outcome::refusal(Msg::trade_cash);
        cash -= value + charge;
        holdings[index] += quantity;
        costs[index] += value + charge;
        progress.first_investment = true;
        add_entry(strf("买入 %s %lld 股", NAMES[index], static_cast<long long>(quantity)),
                  -(value + charge));
    } else {
        // Shares tied to open sell and stop orders cannot be sold here, which is why
        // process_orders removes an order before filling it.
        if (holdings[index] - reserved_shares(index) < quantity)
            return Outcome::refusal(Msg::trade_shares);
        // The cost of the shares sold, in proportion, halves away from zero.
        int64_t allocated = share_of(costs[index], quantity, holdings[index]);
        // The fee comes out of the proceeds and so out of the realized gain. With 300 shares that
        // cost 100100, selling 100 for 40000 allocates 33367, leaves a basis of 66733 and realizes
        // 6633 less the fee.
        cash += value - charge;
        holdings[index] -= quantity;
        costs[index] -= allocated;
        realized += value - charge - allocated;
        // The legacy mark goes with the last share, so a later purchase starts with a basis of its
        // own.
        if (holdings[index] == 0) {
            costs[index] = 0;
            legacy_basis[index] = false;
        }
        add_entry(strf("卖出 %s %lld 股", NAMES[index], static_cast<long long>(quantity)),
                  value - charge);
        // Runs once the proceeds are in cash. It may cancel buy orders, so callers must not keep
        // iterators into orders across a trade.
        debt_plan.settle(*this);
    }
    progress.observe(*this);
    return Outcome::success(Msg::traded);
}

// The largest purchase trade would accept for cash, arrears and holding limits; the trading hours
// are not looked at.
int64_t CityEconomy::max_buy(int64_t index) const {
    if (!valid_index(index) || debt_plan.arrears > 0) return 0;
    int64_t price = prices[index];
    if (price <= 0) return 0;
    int64_t available = std::max<int64_t>(0, free_cash() - CASH_RESERVE);
    int64_t room = std::max<int64_t>(0, jsonr::MAX_SHARES - holdings[index]);
    // The first count leaves out the fee, and the loop then steps down until it fits. With 100000
    // available at a price of 1000 it starts at 100, which the fee pushes over, and stops at 99 if
    // the fee there is at most 1000.
    int64_t count = std::min({MAX_QTY, available / price, room});
    while (count > 0 && price * count + fee(price * count) > available) --count;
    return count;
}

// Accepts orders outside trading hours too; they then wait. The outcome speaks of the placing
// alone: a fill or a cancellation that follows at once is told in market_notice.
Outcome CityEconomy::place_order(int64_t index, int64_t qty, int64_t limit,
                                 const std::string& kind) {
    bool buy = kind == "buy";
    if (buy && debt_plan.arrears > 0) return Outcome::refusal(Msg::order_arrears);
    if (!valid_index(index) || qty < 1 || qty > MAX_QTY || limit < PRICE_FLOOR ||
        limit > MAX_TRIGGER || (!buy && kind != "sell" && kind != "stop"))
        return Outcome::refusal(Msg::order_invalid);
    if (orders.size() >= MAX_ORDERS) return Outcome::refusal(Msg::order_limit);
    int64_t value = limit * qty;
    // The same sum that reserved_cash counts for the order once it stands, so placing it cannot
    // push the free cash under the reserve.
    if (buy && free_cash() - value - fee(value) < CASH_RESERVE)
        return Outcome::refusal(Msg::order_cash);
    if (!buy && holdings[index] - reserved_shares(index) < qty)
        return Outcome::refusal(Msg::order_shares);
    // An order placed on day 5 carries 7: it still stands on day 7, and _expire_orders drops it on
    // day 8.
    orders.push_back(StockOrder{next_order_id, index, qty, limit, kind, day + 2});
    next_order_id += 1;
    process_orders();
    return Outcome::success(Msg::order_placed);
}

// Reservations are summed from the list on demand, so erasing the order frees its cash or shares
// with no refund to book.
Outcome CityEconomy::cancel_order(int64_t id) {
    auto it = std::find_if(orders.begin(), orders.end(),
                           [id](const StockOrder& o) { return o.id == id; });
    if (it == orders.end()) return Outcome::refusal(Msg::none);
    orders.erase(it);
    return Outcome::success(Msg::order_cancelled);
}

// Works from a list of ids, since a trade may change orders while this runs. The ids are taken
// newest first, so of two orders competing for the same cash the later one is tried first.
void CityEconomy::process_orders() {
    if (!open()) return;
    std::vector<int64_t> ids;
    for (auto it = orders.rbegin(); it != orders.rend(); ++it) ids.push_back(it->id);
    for (int64_t id : ids) {
        // A fill may have removed later orders (the debt plan cancels buy orders).
        auto it = std::find_if(orders.begin(), orders.end(),
                               [id](const StockOrder& o) { return o.id == id; });
        if (it == orders.end()) continue;
        // A copy, because the erase below ends the life of the element.
        StockOrder order = *it;
        if (!valid_index(order.stock)) continue;
        int64_t price = prices[order.stock];
        // A sell waits for the price to rise to its figure, a buy or a stop for it to fall there.
        // The fill is at the current price: a buy set at 1200 with the price at 1150 pays 1150.
        bool met = order.kind == "sell" ? price >= order.price : price <= order.price;
        if (!met) continue;
        // Must come before the trade. A standing order to sell all 100 shares held would otherwise
        // count as reserved, leave 0 to sell and refuse itself.
        orders.erase(it);
        Outcome filled = trade(order.stock, order.qty, order.kind == "buy");
        if (filled.done()) {
            market_notice = std::string(NAMES[order.stock]) + " 委托已成交";
        } else {
            // A refused order is already gone and is not tried again; the entry of 0 records why.
            market_notice = "委托已取消：" + text(filled);
            add_entry(market_notice, 0);
        }
    }
}

void CityEconomy::_pay_dividends() {
    for (int i = 0; i < N; ++i) {
        int64_t amount =
            arith::round(static_cast<double>(holdings[i]) * static_cast<double>(prices[i]) *
                         MarketData::COMPANIES[i].yield);
        if (amount <= 0) continue;
        cash += amount;
        dividends += amount;
        add_entry(std::string(NAMES[i]) + " 周度游戏分红", amount);
    }
}

void CityEconomy::_expire_orders() {
    std::erase_if(orders, [this](const StockOrder& o) { return o.expires < day; });
    // Buy orders give way, newest first, until the free cash is back at the reserve.
    for (size_t i = orders.size(); i-- > 0;) {
        // Read anew on each step, as every buy order removed frees cash. Walking from the back
        // keeps the indices still to come valid.
        if (free_cash() >= CASH_RESERVE) break;
        if (orders[i].kind == "buy") orders.erase(orders.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// An id outside the table reads the first event, so the reference returned is valid for any stored
// news_id.
const MarketEvent& CityEconomy::news() const {
    int64_t id = news_id >= 0 && news_id < MarketData::EVENT_COUNT ? news_id : 0;
    return MarketData::EVENTS[static_cast<size_t>(id)];
}

// Each source tells its clue once while it stands in visited_sources. It is marked before the
// source is recognized, so unknown names count as heard too.
Outcome CityEconomy::collect_clue(const std::string& source) {
    if (std::find(visited_sources.begin(), visited_sources.end(), source) != visited_sources.end())
        return Outcome::refusal(Msg::clue_heard);
    visited_sources.push_back(source);
    progress.market_read = true;
    // One day in three the street has it wrong.
    int64_t rumour = day % 3 == 2 ? (next_news_id + 3) % MarketData::EVENT_COUNT : next_news_id;
    // On day 5, which leaves 2 modulo 3, a next_news_id of 4 becomes event 7, wrapped at the
    // table's end; on day 6 it stays 4. An index outside the table reads event 0.
    const MarketEvent& r = MarketData::EVENTS[static_cast<size_t>(
        rumour >= 0 && rumour < MarketData::EVENT_COUNT ? rumour : 0)];
    const std::string title(r.title);
    Outcome told;
    // Stays null for the newsstand, which repeats today's news, and for the park: neither is a
    // forecast, so nothing goes to the research.
    const char* label = nullptr;
    if (source == "newsstand") {
        const MarketEvent& today = news();
        told = Outcome::success(Msg::clue_newsstand, std::string(today.title),
                                std::string(today.body));
    } else if (source == "park") {
        told = Outcome::success(Msg::clue_park);
    } else if (source == "market") {
        label = "夜市摊主";
        told = Outcome::success(Msg::clue_market, title);
    } else if (source == "depot") {
        label = "货站工友";
        told = Outcome::success(Msg::clue_depot, title);
    } else if (source == "office") {
        label = "写字楼";
        told = Outcome::success(Msg::clue_office, title, std::string(r.sector));
    } else {
        // Catches every other source: anything but a delivery is told as a taxi passenger.
        label = source == "delivery" ? "送餐顾客" : "出租乘客";
        told = Outcome::success(source == "delivery" ? Msg::clue_delivery : Msg::clue_passenger,
                                title);
    }
    if (label) research.record(label, day, rumour, prices);
    // Newest first, so the note dropped when the list is too long is the oldest.
    street_notes.insert(street_notes.begin(),
                        strf("第%lld天 · %s", static_cast<long long>(day), text(told).c_str()));
    if (street_notes.size() > MAX_NOTES) street_notes.pop_back();
    return told;
}
