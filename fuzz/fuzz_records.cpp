// Each model's saved record on its own: the first byte picks the record, the rest is its
// JSON. No crash, no sanitizer report; a refused record changes nothing; an accepted one
// dumps to a record that, through the file's text and back, restores to the same dump.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/json_util.h"
#include "game/save_store.h"
#include "model/city_jobs.h"
#include "model/city_progress.h"
#include "model/debt_plan.h"
#include "model/economy.h"
#include "model/leisure.h"
#include "model/market_research.h"
#include "model/reward_state.h"
#include "model/supplies.h"

namespace {

// As the file gives a record back: through text, every number a real.
json through_file(const json& record) {
    json back = json::parse(record.dump(), nullptr, false);
    if (back.is_discarded()) std::abort();  // a dump that is not JSON
    CitySave::numbers_to_reals(back);
    return back;
}

void require(bool ok) {
    if (!ok) std::abort();
}

// `make` builds a fresh model, `load` restores a record into one, `dump` gives its record.
template <class Make, class Load, class Dump>
void round_trip(const json& record, Make make, Load load, Dump dump) {
    auto first = make();
    json before = dump(first);
    if (!load(first, record)) {
        require(dump(first) == before);  // refused whole: nothing changed
        return;
    }
    json saved = dump(first);
    auto second = make();
    require(load(second, through_file(saved)));
    require(dump(second) == saved);
}

template <class Model>
void plain(const json& record) {
    round_trip(
        record, [] { return Model(); }, [](Model& m, const json& r) { return m.restore(r); },
        [](Model& m) { return json(m.dump()); });
}

void economy(const json& record) {
    round_trip(
        record, [] { return CityEconomy(1); },
        [](CityEconomy& e, const json& r) { return e.restore(r); },
        [](CityEconomy& e) { return e.dump(); });
}

// The plan is restored with the economy's debt and moment: {"plan": …, "debt": …, "now": …}.
void debt_plan(const json& input) {
    const json* plan = jsonr::get(input, "plan");
    auto debt = jsonr::whole_at(input, "debt", 0, jsonr::MAX_MONEY);
    auto now = jsonr::get(input, "now") ? jsonr::number(*jsonr::get(input, "now")) : std::nullopt;
    if (!plan || !debt || !now || *now < 0 || *now > 1.5e10) return;
    round_trip(
        *plan, [] { return CityDebtPlan(); },
        [&](CityDebtPlan& p, const json& r) { return p.restore(r, *debt, *now); },
        [](CityDebtPlan& p) { return p.dump(); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > CitySave::MAX_BYTES) return 0;
    json record =
        json::parse(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), nullptr, false);
    if (record.is_discarded()) return 0;
    // Half the time as the file would give it: every number a real.
    if (data[0] & 0x80) CitySave::numbers_to_reals(record);
    switch (data[0] & 0x07) {
        case 0:
            economy(record);
            break;
        case 1:
            plain<CityJobs>(record);
            break;
        case 2:
            plain<CityLeisure>(record);
            break;
        case 3:
            plain<CityRewardState>(record);
            break;
        case 4:
            debt_plan(record);
            break;
        case 5:
            plain<CitySupplies>(record);
            break;
        case 6:
            plain<CityProgress>(record);
            break;
        case 7:
            plain<MarketResearch>(record);
            break;
    }
    return 0;
}
