/*
 * Keeps company earnings and growth moving with market events, and follows each rumour from
 * hearsay to its price reaction. Earnings set a fair value, which price_drift() pulls quotes
 * towards and valuation() measures prices against. A lead passes through three stages: record()
 * stores it with the prices of that moment, verify_news() adds the published event, and
 * record_opening() adds the prices of a later opening. The day fields mark the stage, with 0
 * meaning not reached. review_lines() words each lead by its stage, and the field tables bound
 * what restore() accepts.
 */
#include "model/market_research.h"

#include <cstdio>
#include <optional>

#include "core/arith.h"

namespace {

constexpr int N = MarketData::COMPANY_COUNT;

// Null stands for no event. This covers an `actual` of -1, which a lead holds until its news is
// checked; callers must test the pointer before use.
const MarketEvent* event_at(int64_t index) {
    if (index < 0 || index >= MarketData::EVENT_COUNT) return nullptr;
    return &MarketData::EVENTS[static_cast<size_t>(index)];
}

std::string title_of(int64_t index) {
    const MarketEvent* ev = event_at(index);
    return ev ? ev->title : "";
}

constexpr record::Whole PRICE{100, jsonr::MAX_PRICE};

// A lead's `after` holds the prices of its opening quote once it has one, and nothing
// before.
record::Verdict lead_prices(MarketLead& lead, const record::Where& at) {
    // The list bounds in LEAD allow 0 to N prices, so a partial quote is caught only here:
    // quote_day 5 with three prices is refused, as is quote_day 0 with six.
    size_t want = lead.quote_day > 0 ? N : 0;
    if (lead.after.size() == want) return {};
    return record::Verdict::refuse(record::Where(at, "after"),
                                   "has " + record::entries(lead.after.size()) + ", not " +
                                       std::to_string(want) + " with quote_day " +
                                       std::to_string(lead.quote_day));
}

// `before` must hold exactly N prices, while `after` may be empty until an opening is recorded.
// expected_day has a bound of its own because record() sets it one day past `day`.
constexpr auto LEAD = record::nested<MarketLead>(
    std::tuple{
        record::text("source", &MarketLead::source),
        record::whole("day", &MarketLead::day, 0, jsonr::MAX_DAY),
        record::whole("expected_day", &MarketLead::expected_day, 0, jsonr::MAX_DAY_AHEAD),
        record::whole("event", &MarketLead::event, 0, MarketData::EVENT_COUNT - 1),
        record::field("before", &MarketLead::before, record::list(PRICE, N, N)),
        record::whole("verified_day", &MarketLead::verified_day, 0, jsonr::MAX_DAY),
        record::whole("actual", &MarketLead::actual, -1, MarketData::EVENT_COUNT - 1),
        record::whole("quote_day", &MarketLead::quote_day, 0, jsonr::MAX_DAY),
        record::field("after", &MarketLead::after, record::list(PRICE, 0, N)),
    },
    lead_prices);

// The earnings range equals the clamp in advance_business(). If the clamp were widened alone, a
// running value could be dumped and then refused on load.
constexpr auto FIELDS = std::tuple{
    record::field("earnings", &MarketResearch::earnings, record::list(record::Real{0.4, 3.0})),
    record::field(
        "growth", &MarketResearch::growth,
        record::list(record::Real{MarketResearch::GROWTH_LOW, MarketResearch::GROWTH_HIGH})),
    record::field("leads", &MarketResearch::leads,
                  record::list(LEAD, 0, MarketResearch::MAX_LEADS)),
};

}  // namespace

MarketResearch::MarketResearch() {
    for (int i = 0; i < N; ++i) {
        earnings[i] = 1.0;
        growth[i] = MarketData::COMPANIES[i].growth;
    }
}

void MarketResearch::advance_business(int64_t event) {
    const MarketEvent* ev = event_at(event);
    for (int i = 0; i < N; ++i) {
        const MarketCompany& co = MarketData::COMPANIES[i];
        double effect = ev && MarketData::touches(ev->sector, co.sector) ? ev->impact : 0.0;
        // Growth restarts from the table rate on each call, so an event's push does not pile up.
        // With a table rate of 10 and an impact of 0.01, growth becomes 14 and earnings are
        // multiplied by 1 + 14/25200 + 0.004, about 1.0046.
        growth[i] = co.growth + effect * 400.0;
        earnings[i] =
            arith::clamp(earnings[i] * (1.0 + growth[i] / 25200.0 + effect * 0.4), 0.4, 3.0);
    }
}

// The reference ratio scales with price and shrinks as earnings rise: twice the base price at an
// earnings index of 2 gives the table's ratio again. The 0.4 floor on earnings keeps the divisor
// above zero.
double MarketResearch::valuation(int64_t index, int64_t price) const {
    if (index < 0 || index >= N) return 0.0;
    const MarketCompany& co = MarketData::COMPANIES[index];
    return co.pe * static_cast<double>(price) / static_cast<double>(co.base) / earnings[index];
}

double MarketResearch::price_drift(int64_t index, int64_t price, bool opening) const {
    if (index < 0 || index >= N || price <= 0) return 0.0;
    double fair = static_cast<double>(MarketData::COMPANIES[index].base) * earnings[index];
    // The gap to fair value counts for at most a quarter either way. With base 1000, earnings 1.2
    // and price 1000 the pull is 0.2, a drift of 0.0016 at the opening and 0.00016 otherwise.
    double pull = arith::clamp(fair / static_cast<double>(price) - 1.0, -0.25, 0.25);
    return pull * (opening ? 0.008 : 0.0008);
}

void MarketResearch::record(const std::string& source, int64_t day, int64_t event,
                            const std::array<int64_t, N>& prices) {
    MarketLead lead;
    lead.source = source;
    lead.day = day;
    lead.expected_day = day + 1;
    lead.event = event;
    lead.before.assign(prices.begin(), prices.end());
    // Inserting at the front keeps the newest first, so the lead dropped beyond MAX_LEADS is the
    // oldest.
    leads.insert(leads.begin(), std::move(lead));
    if (leads.size() > MAX_LEADS) leads.pop_back();
}

void MarketResearch::verify_news(int64_t day, int64_t event) {
    for (MarketLead& lead : leads) {
        // A lead is checked once, on the first call at or after its expected day. One expected on
        // day 4 but first checked on day 6 is compared with day 6's event. `day` must be above 0,
        // or the lead would still count as unchecked.
        if (lead.verified_day == 0 && lead.expected_day <= day) {
            lead.verified_day = day;
            lead.actual = event;
        }
    }
}

void MarketResearch::record_opening(int64_t day, const std::array<int64_t, N>& prices) {
    for (MarketLead& lead : leads) {
        // Only checked leads take a quote, so verify_news() has to run before this for the same
        // opening to count. Setting quote_day together with `after` keeps the rule lead_prices()
        // enforces on load.
        if (lead.verified_day > 0 && lead.quote_day == 0) {
            lead.quote_day = day;
            lead.after.assign(prices.begin(), prices.end());
        }
    }
}

std::vector<std::string> MarketResearch::review_lines() const {
    std::vector<std::string> lines;
    char buf[256];
    for (const MarketLead& lead : leads) {
        std::snprintf(buf, sizeof buf, "第%lld天 · %s线索：%s", static_cast<long long>(lead.day),
                      lead.source.c_str(), title_of(lead.event).c_str());
        std::string text = buf;
        if (lead.verified_day == 0) {
            std::snprintf(buf, sizeof buf, "\n待核对：第%lld天看正式公告，传闻不能保证收益。",
                          static_cast<long long>(lead.expected_day));
            text += buf;
            lines.push_back(std::move(text));
            continue;
        }
        std::snprintf(buf, sizeof buf, "\n第%lld天公告：%s · %s",
                      static_cast<long long>(lead.verified_day), title_of(lead.actual).c_str(),
                      lead.actual == lead.event ? "消息兑现" : "传闻未兑现");
        text += buf;
        if (lead.quote_day > 0 && lead.after.size() == N && lead.before.size() == N) {
            // The market-wide event has no sector of its own: the first company stands for it.
            size_t c = 0;
            // The company shown is the first whose sector matches the rumoured event, not the
            // published one. Sectors are compared by content, since comparing the C strings
            // directly would compare addresses.
            if (const MarketEvent* ev = event_at(lead.event)) {
                for (size_t i = 0; i < N; ++i) {
                    if (std::string(MarketData::COMPANIES[i].sector) == ev->sector) {
                        c = i;
                        break;
                    }
                }
            }
            double change =
                lead.before[c] > 0
                    ? (static_cast<double>(lead.after[c]) / static_cast<double>(lead.before[c]) -
                       1.0) *
                          100.0
                    : 0.0;
            std::snprintf(
                buf, sizeof buf, "\n%s：听到消息至第%lld天开盘 %+.2f%%；消息命中也可能亏损。",
                MarketData::COMPANIES[c].name, static_cast<long long>(lead.quote_day), change);
            text += buf;
        } else {
            text += "\n休市中，等下一次开盘后记录价格反应。";
        }
        lines.push_back(std::move(text));
    }
    return lines;
}

json MarketResearch::dump() const {
    return record::write(FIELDS, *this);
}

record::Verdict MarketResearch::restore(const json& data) {
    if (!data.is_object()) return record::Verdict::refuse({}, "not a map");
    // A record without research keeps the start state.
    if (data.empty()) return {};
    // Reading into a fresh object means a refusal halfway through leaves the current state
    // untouched.
    MarketResearch next;
    if (auto verdict = record::read(FIELDS, data, next); !verdict) return verdict;
    *this = std::move(next);
    return {};
}
