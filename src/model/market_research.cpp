#include "model/market_research.h"

#include <cstdio>
#include <optional>

#include "core/arith.h"

namespace {

constexpr int N = MarketData::COMPANY_COUNT;

const MarketEvent* event_at(int64_t index) {
    if (index < 0 || index >= MarketData::EVENT_COUNT) return nullptr;
    return &MarketData::EVENTS[static_cast<size_t>(index)];
}

std::string title_of(int64_t index) {
    const MarketEvent* ev = event_at(index);
    return ev ? ev->title : "";
}

// A list of exactly six saved prices, each at least the floor.
bool read_prices(const json& v, std::vector<int64_t>& out) {
    if (!v.is_array() || v.size() != static_cast<size_t>(N)) return false;
    std::vector<int64_t> list;
    for (const json& p : v) {
        auto i = jsonr::whole(p, 100, jsonr::MAX_MONEY);
        if (!i) return false;
        list.push_back(*i);
    }
    out = std::move(list);
    return true;
}

bool read_lead(const json& v, MarketLead& out) {
    if (!v.is_object()) return false;
    const json* source = jsonr::get(v, "source");
    if (!source || !source->is_string()) return false;
    MarketLead lead;
    lead.source = source->get<std::string>();
    struct Field {
        const char* key;
        int64_t* target;
        int64_t lo, hi;
    };
    const Field fields[] = {
        {"day", &lead.day, 0, jsonr::MAX_DAY},
        {"expected_day", &lead.expected_day, 0, jsonr::MAX_DAY_AHEAD},
        {"event", &lead.event, 0, MarketData::EVENT_COUNT - 1},
        {"verified_day", &lead.verified_day, 0, jsonr::MAX_DAY},
        {"actual", &lead.actual, -1, MarketData::EVENT_COUNT - 1},
        {"quote_day", &lead.quote_day, 0, jsonr::MAX_DAY},
    };
    for (const Field& f : fields) {
        auto i = jsonr::whole_at(v, f.key, f.lo, f.hi);
        if (!i) return false;
        *f.target = *i;
    }
    const json* before = jsonr::get(v, "before");
    const json* after = jsonr::get(v, "after");
    if (!before || !after || !read_prices(*before, lead.before)) return false;
    if (lead.quote_day > 0) {
        if (!read_prices(*after, lead.after)) return false;
    } else if (!after->is_array() || !after->empty()) {
        return false;
    }
    out = std::move(lead);
    return true;
}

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
        growth[i] = co.growth + effect * 400.0;
        earnings[i] =
            arith::clamp(earnings[i] * (1.0 + growth[i] / 25200.0 + effect * 0.4), 0.4, 3.0);
    }
}

double MarketResearch::valuation(int64_t index, int64_t price) const {
    if (index < 0 || index >= N) return 0.0;
    const MarketCompany& co = MarketData::COMPANIES[index];
    return co.pe * static_cast<double>(price) / static_cast<double>(co.base) / earnings[index];
}

double MarketResearch::price_drift(int64_t index, int64_t price, bool opening) const {
    if (index < 0 || index >= N || price <= 0) return 0.0;
    double fair = static_cast<double>(MarketData::COMPANIES[index].base) * earnings[index];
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
    leads.insert(leads.begin(), std::move(lead));
    if (leads.size() > MAX_LEADS) leads.pop_back();
}

void MarketResearch::verify_news(int64_t day, int64_t event) {
    for (MarketLead& lead : leads) {
        if (lead.verified_day == 0 && lead.expected_day <= day) {
            lead.verified_day = day;
            lead.actual = event;
        }
    }
}

void MarketResearch::record_opening(int64_t day, const std::array<int64_t, N>& prices) {
    for (MarketLead& lead : leads) {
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
    json out = json::object();
    out["earnings"] = earnings;
    out["growth"] = growth;
    json list = json::array();
    for (const MarketLead& lead : leads) {
        list.push_back({{"source", lead.source},
                        {"day", lead.day},
                        {"expected_day", lead.expected_day},
                        {"event", lead.event},
                        {"before", lead.before},
                        {"verified_day", lead.verified_day},
                        {"actual", lead.actual},
                        {"quote_day", lead.quote_day},
                        {"after", lead.after}});
    }
    out["leads"] = std::move(list);
    return out;
}

bool MarketResearch::restore(const json& data) {
    if (!data.is_object()) return false;
    if (data.empty()) return true;
    std::array<double, N> new_earnings{};
    std::array<double, N> new_growth{};
    struct Column {
        const char* key;
        std::array<double, N>* target;
        bool is_earnings;
    };
    for (const Column& col :
         {Column{"earnings", &new_earnings, true}, Column{"growth", &new_growth, false}}) {
        const json* list = jsonr::get(data, col.key);
        if (!list || !list->is_array() || list->size() != static_cast<size_t>(N)) return false;
        for (size_t i = 0; i < N; ++i) {
            auto v = jsonr::number((*list)[i]);
            if (!v) return false;
            if (col.is_earnings && (*v < 0.4 || *v > 3.0)) return false;
            (*col.target)[i] = *v;
        }
    }
    const json* list = jsonr::get(data, "leads");
    if (!list || !list->is_array() || list->size() > MAX_LEADS) return false;
    std::vector<MarketLead> new_leads;
    for (const json& item : *list) {
        MarketLead lead;
        if (!read_lead(item, lead)) return false;
        new_leads.push_back(std::move(lead));
    }
    earnings = new_earnings;
    growth = new_growth;
    leads = std::move(new_leads);
    return true;
}
