// Every whole-number field of every saved record, at its bounds and just past them: what a
// restore accepts the model holds exactly and dumps again; nothing wraps, nothing drifts.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/json_util.h"
#include "model/city_jobs.h"
#include "model/city_progress.h"
#include "model/debt_plan.h"
#include "model/economy.h"
#include "model/leisure.h"
#include "model/market_research.h"
#include "model/record.h"
#include "model/reward_state.h"
#include "model/supplies.h"

namespace {

using jsonr::Fraction;
using jsonr::MAX_COUNT;
using jsonr::MAX_DAY;
using jsonr::MAX_DAY_AHEAD;
using jsonr::MAX_MONEY;
using jsonr::MAX_PRICE;
using jsonr::MAX_SHARES;

// The dump of the model that accepted the record, or null when it refused.
using Restore = std::function<json(const json&)>;

// For models that can be made without arguments and whose restore takes the record alone. Each
// call makes a new model, so nothing carries over from one tried value to the next.
template <class Model>
Restore plain() {
    return [](const json& r) {
        Model m;
        return m.restore(r) ? json(m.dump()) : json();
    };
}

json economy_dump(const json& r) {
    CityEconomy e(5);
    return e.restore(r) ? e.dump() : json();
}

// A large debt and a late moment, so that the plan's own limit is the one under test.
json debt_plan_dump(const json& r) {
    CityDebtPlan p;
    return p.restore(r, MAX_MONEY, 1e11) ? p.dump() : json();
}

// An economy on a trading morning with an order, a ledger entry, a clue and a position.
json economy_record() {
    CityEconomy e(5);
    // 10:00, inside the market hours; outside them the trade below would be refused.
    e.minute = 600.0;
    e.cash = 10000000;
    e.prices[0] = 100;
    e.day_open[0] = 100;
    EXPECT_TRUE(e.trade(1, 10, true).done());
    EXPECT_TRUE(e.place_order(1, 1, 100, "buy").done());
    e.collect_clue("market");
    // The record is of day 1, and last_quote_day may not be later than the day. A larger value
    // here would keep the base record from loading.
    e.last_quote_day = 1;
    e.add_entry("存档测试", 100);
    json d = e.dump();
    // Without a plan the restore schedules one from the debt, which may then be 0.
    d.erase("debt_plan");
    return d;
}

json jobs_with_food() {
    CityJobs j;
    // fields() takes its upper bound for /food/step from DELIVERY[2], so the order accepted here
    // and that index have to change together.
    EXPECT_TRUE(j.accept_delivery(2));
    EXPECT_TRUE(j.accept_errand(1));
    j.completed_errands = {0};
    return j.dump();
}

json jobs_with_trip() {
    CityJobs j;
    EXPECT_TRUE(j.accept_taxi(4));
    return j.dump();
}

json leisure_record() {
    json d = CityLeisure{}.dump();
    // One entry in each list gives /picked/0 and /delivered/0 a value to overwrite. A second entry
    // in delivered could equal a bound under test and be refused as listed twice.
    d["picked"] = json::array({1});
    d["delivered"] = json::array({1});
    return d;
}

json rewards_record() {
    CityRewardState s;
    s.consent = true;
    // The offer is what gives /offer/amount a place in the dump, so a refused offer would leave
    // that row without a target.
    EXPECT_TRUE(s.make_offer(1500, "外卖结算", "送达"));
    return s.dump();
}

json research_record() {
    MarketResearch r;
    // The three calls take one lead through its stages: noted, checked against the news, then
    // given its opening prices. The /leads/0/quote_day row relies on the last of them, because a
    // quote_day of 0 goes only with an empty `after`.
    r.record("夜市摊主", 3, 4, CityEconomy::BASE);
    r.verify_news(4, 4);
    r.record_opening(4, CityEconomy::BASE);
    return r.dump();
}

// One whole-number field of one saved record, with what the test needs to load that record and
// change just this field. Rows have to keep hi above lo, since hi - 0.5 is expected to be cut to
// hi - 1 and still be in range. hi also has to stay within 2^52, so that hi - 0.5 and hi + 1 are
// exact as doubles.
struct Field {
    const char* record;
    std::function<json()> base;
    Restore restore;
    const char* pointer;
    // Both ends are themselves accepted values.
    int64_t lo, hi;
    // With drop, 8.5 is stored as 8; with refuse, the same value turns the whole record away.
    Fraction fraction;
};

// Builds the table that the bounds test walks. Nothing here compares it with the models, so a new
// whole-number field goes untested until it gets a row.
std::vector<Field> fields() {
    const auto drop = Fraction::drop, refuse = Fraction::refuse;
    const int64_t limit = 100000000000;  // the debt plan's own
    std::vector<Field> out;
    // Copies the shared label, base and restore into a Field for each row, so that the rows of one
    // record list only pointer, bounds and fraction rule.
    auto add = [&](const char* record, std::function<json()> base, Restore restore,
                   std::vector<std::tuple<const char*, int64_t, int64_t, Fraction>> list) {
        for (auto& [pointer, lo, hi, fraction] : list)
            out.push_back({record, base, restore, pointer, lo, hi, fraction});
    };
    // Some ranges hold only together with the rest of the base record: /day can go down to 1
    // because last_quote_day is no higher than that. Figures that may be losses or payments, such
    // as realized and the ledger amounts, run from -MAX_MONEY.
    add("economy", economy_record, economy_dump,
        {{"/cash", 0, MAX_MONEY, drop},
         {"/debt", 0, MAX_MONEY, drop},
         {"/day", 1, MAX_DAY, drop},
         {"/wages", 0, MAX_MONEY, drop},
         {"/expenses", 0, MAX_MONEY, drop},
         {"/deliveries", 0, MAX_COUNT, drop},
         {"/dishes", 0, MAX_COUNT, drop},
         {"/rides", 0, MAX_COUNT, drop},
         {"/prices/1", 100, MAX_PRICE, drop},
         {"/holdings/0", 0, MAX_SHARES, drop},
         {"/history/0/0", 100, MAX_PRICE, drop},
         {"/costs/0", 0, MAX_MONEY, drop},
         {"/day_open/0", 100, MAX_PRICE, drop},
         {"/candles/0/0/h", 100, MAX_PRICE, drop},
         {"/realized", -MAX_MONEY, MAX_MONEY, drop},
         {"/dividends", -MAX_MONEY, MAX_MONEY, drop},
         {"/next_order_id", 0, MAX_COUNT, drop},
         {"/orders/0/id", 0, MAX_COUNT, drop},
         {"/orders/0/stock", 0, 5, drop},
         {"/orders/0/qty", 1, CityEconomy::MAX_QTY, drop},
         {"/orders/0/price", 100, CityEconomy::MAX_TRIGGER, drop},
         {"/orders/0/expires", 0, MAX_DAY_AHEAD, drop},
         {"/ledger/0/amount", -MAX_MONEY, MAX_MONEY, drop},
         {"/ledger/0/day", 0, MAX_DAY, drop},
         {"/news_id", 0, 9, drop},
         {"/next_news_id", 0, 9, drop},
         {"/last_quote_day", 0, 1, drop},  // at most the record's day
         {"/last_quote_minute", 0, 1439, drop},
         {"/quote_revision", 0, MAX_COUNT, drop},
         {"/progress/repaid", 0, MAX_MONEY, drop},
         {"/supplies/inventory/ration", 0, 9, refuse}});
    // next_due starts at 1 because debt_plan_dump passes a debt. A next_due of 0 appears in the
    // last day's test below, where nothing is owed.
    add("debt plan",
        [] {
            return json{{"next_due", 4860}, {"prepaid", 0}, {"arrears", 0}};
        },
        debt_plan_dump,
        {{"/next_due", 1, limit, refuse},
         {"/prepaid", 0, limit, refuse},
         {"/arrears", 0, limit, refuse}});
    add("research", research_record, plain<MarketResearch>(),
        {{"/leads/0/day", 0, MAX_DAY, drop},
         {"/leads/0/expected_day", 0, MAX_DAY_AHEAD, drop},
         {"/leads/0/event", 0, 9, drop},
         {"/leads/0/verified_day", 0, MAX_DAY, drop},
         {"/leads/0/actual", -1, 9, drop},
         {"/leads/0/quote_day", 1, MAX_DAY, drop},  // 0 would need an empty `after`
         {"/leads/0/before/0", 100, MAX_PRICE, drop}});
    // The range of step depends on the order held, so its upper end is the last stop of order 2.
    // /food/id can change alone because the order has just been accepted and still stands at its
    // first stop.
    add("jobs (food)", jobs_with_food, plain<CityJobs>(),
        {{"/food/id", 0, 7, drop},
         {"/food/step", 0, CityJobs::DELIVERY[2].stop_count - 1, drop},
         {"/errand/id", 0, 5, drop},
         {"/completed_errands/0", 0, 5, drop},
         {"/errands_count", 0, MAX_COUNT, drop},
         {"/day_stamp", 0, MAX_DAY, drop},
         {"/today_jobs", 0, MAX_COUNT, drop}});
    add("jobs (taxi)", jobs_with_trip, plain<CityJobs>(), {{"/trip/id", 0, 8, drop}});
    // These are the ranges for a record with no activity running. While one runs they can be
    // narrower: 2 hits pass here but are refused with mode "fish" in the last test.
    add("leisure", leisure_record, plain<CityLeisure>(),
        {{"/day", 1, MAX_DAY, refuse},
         {"/scrap", 0, CityLeisure::SCRAP_MAX, refuse},
         {"/race_paid", 0, CityLeisure::RACE_TOP_TIER, refuse},
         {"/step", 0, 6, refuse},
         {"/hits", 0, 2, refuse},
         {"/mistakes", 0, CityLeisure::MISTAKES_MAX, refuse},
         {"/cargo_seed", 0, 2, refuse},
         {"/attempts/fish", 0, CityLeisure::limit("fish"), refuse},
         {"/picked/0", 0, 11, refuse},
         {"/delivered/0", 0, 5, refuse}});
    add("reward state", rewards_record, plain<CityRewardState>(),
        {{"/day", 1, MAX_DAY, refuse},
         {"/claimed", 0, CityRewardState::DAILY_LIMIT, refuse},
         {"/pending_day", 0, MAX_DAY, refuse},
         {"/settlement_claimed", 0, CityRewardState::SETTLEMENT_LIMIT, refuse},
         {"/pending_amount", 1, CityRewardState::MAX_SETTLEMENT, refuse},
         {"/offer/amount", 1, CityRewardState::MAX_SETTLEMENT, refuse}});
    return out;
}

std::string name(const Field& f, const json& value) {
    return std::string(f.record) + " " + f.pointer + " = " + value.dump();
}

}  // namespace

// Loads the base record of each field, then puts copies with one changed value through restore and
// reads the dump back. The ends must return unchanged, values past them must give null, and a
// fraction follows the field's own rule.
TEST(RecordBounds, EveryWholeFieldHoldsItsBoundsExactlyAndRefusesPastThem) {
    // Tried on every field, whatever its bounds. A double can't hold 2^53 + 1, so the literal
    // 9007199254740993.0 is already 2^53 = 9007199254740992 when it gets here.
    const json too_big[] = {
        json(uint64_t{18446744073709551615u}),      // 2^64 - 1: must not read as -1
        json(int64_t{9007199254740993}),            // 2^53 + 1 as an integer
        json(9007199254740993.0),                   // and as the real the file gives back
        json(std::numeric_limits<int64_t>::min()),  // -2^63
        json(1e300),
    };
    for (const Field& f : fields()) {
        const json base = f.base();
        // Without this, a base record that doesn't load would let the refusal checks below pass
        // for the wrong reason.
        ASSERT_FALSE(f.restore(base).is_null()) << f.record << ": the base record loads";
        const json::json_pointer at(f.pointer);
        // Writing through a pointer creates a missing member, so a misspelt name would otherwise
        // add a new field and leave the intended one untested.
        ASSERT_TRUE(base.contains(at)) << name(f, nullptr);
        auto with = [&](json value) {
            json r = base;
            r[at] = std::move(value);
            return r;
        };
        // Both ends hold exactly, as an integer and as the real the file gives back, and
        // the dump gives the same number again.
        for (int64_t end : {f.lo, f.hi}) {
            // The json value keeps integers and reals as separate kinds, so 5000 and 5000.0 are
            // both tried and have to load alike.
            for (const json& v : {json(end), json(static_cast<double>(end))}) {
                json dumped = f.restore(with(v));
                ASSERT_FALSE(dumped.is_null()) << name(f, v);
                EXPECT_EQ(dumped[at].get<int64_t>(), end) << name(f, v);
                // And again: the dump itself restores to the same dump.
                EXPECT_EQ(f.restore(dumped), dumped) << name(f, v);
            }
        }
        // One past either end. Above hi both number kinds are tried again, so a bound that is
        // checked for integers alone would be noticed.
        for (const json& v : {json(f.lo - 1), json(f.hi + 1), json(static_cast<double>(f.hi + 1))})
            EXPECT_TRUE(f.restore(with(v)).is_null()) << name(f, v);
        for (const json& v : too_big) EXPECT_TRUE(f.restore(with(v)).is_null()) << name(f, v);
        // A fraction inside the bounds: dropped toward zero, or refused where only whole
        // values were ever written.
        json fraction = static_cast<double>(f.hi) - 0.5;
        // With hi at 9 the value is 8.5: a drop field has to dump 8, which is hi - 1, and a refuse
        // field has to turn the record away.
        json dumped = f.restore(with(fraction));
        if (f.fraction == Fraction::refuse) {
            EXPECT_TRUE(dumped.is_null()) << name(f, fraction);
        } else {
            ASSERT_FALSE(dumped.is_null()) << name(f, fraction);
            EXPECT_EQ(dumped[at].get<int64_t>(), f.hi - 1) << name(f, fraction);
        }
    }
}

// The minutes of the last day and a debt arising then: the new schedule's due time fits and
// the record it makes restores again.
TEST(RecordBounds, TheLastDaysDueTimesStayInsideTheirRecord) {
    CityEconomy e(5);
    json r = e.dump();
    r["day"] = MAX_DAY;
    r["minute"] = 1439.5;
    r["debt"] = 0;
    // A plan of zeros goes with the debt of 0 set above; amounts in the plan while nothing is owed
    // would be refused.
    r["debt_plan"] = json{{"next_due", 0}, {"prepaid", 0}, {"arrears", 0}};
    ASSERT_TRUE(e.restore(r));
    // Written straight to the field, so the plan still holds its zeros at this point.
    e.debt = 100000;
    json again = e.dump();  // the dump starts the schedule
    // Days count from 1, so (MAX_DAY - 1) * 1440 is the minute at which the last day begins.
    EXPECT_GT(again["debt_plan"]["next_due"].get<int64_t>(), (MAX_DAY - 1) * 1440);
    CityEconomy back(5);
    EXPECT_TRUE(back.restore(again));
    EXPECT_EQ(back.dump(), again);

    // Without a plan the restore makes one from the record's moment.
    r.erase("debt_plan");
    r["debt"] = 100000;
    ASSERT_TRUE(back.restore(r));
    // The record's moment is 1439.5 minutes into the last day and counts as 1440; the due time
    // falls 2880 minutes, two days, after that. It lies beyond the end of MAX_DAY, so the plan's
    // own limit has to leave room past the last day.
    EXPECT_EQ(back.debt_plan.next_due, (MAX_DAY - 1) * 1440 + 1440 + 2880);
}

namespace {

// A restore that says why it refused: the dump of the model that accepted the record, or
// null with the reason.
using Check = std::function<json(const json&, std::string&)>;

// Like plain, but also hands out the reason. The Verdict tests true when the record was accepted.
// why is overwritten on each call, so a text left from an earlier value can't be taken for the new
// one.
template <class Model>
Check checked() {
    return [](const json& r, std::string& why) {
        Model m;
        record::Verdict v = m.restore(r);
        why = v.reason();
        return v ? json(m.dump()) : json();
    };
}

json economy_checked(const json& r, std::string& why) {
    CityEconomy e(5);
    record::Verdict v = e.restore(r);
    why = v.reason();
    return v ? e.dump() : json();
}

json supplies_record() {
    return CitySupplies{}.dump();
}

// One real field with its accepted ends, a value just outside on either side, and the exact
// sentence each refusal must give. Rewording a reason in the models means changing it here too.
struct RealBound {
    const char* pointer;
    std::function<json()> base;
    Check restore;
    double low, high;    // the lowest and highest values that pass
    double under, over;  // just past them
    const char* under_why;
    const char* over_why;
};

}  // namespace

// Every real of every record against the range play can give it: the ends pass and read
// back as they were, just past them is refused, and the refusal names the field and why.
TEST(RecordBounds, EveryRealHoldsToWhatPlayCanGiveIt) {
    // Where the top is open, high lies a little below the limit and over is the limit itself:
    // minute passes at 1439.999 and is refused at 1440 as "not below". Where the top is closed,
    // high is the limit and the reason says "above". A reason writes the path in its own way, with
    // dots for members and brackets for list positions, so /earnings/2 becomes earnings[2].
    const RealBound bounds[] = {
        {"/minute", economy_record, economy_checked, 0, 1439.999, -0.001, 1440,
         "minute: -0.001 is below 0", "minute: 1440 is not below 1440"},
        {"/energy", economy_record, economy_checked, 0, 100, -0.001, 100.001,
         "energy: -0.001 is below 0", "energy: 100.001 is above 100"},
        {"/sentiment", economy_record, economy_checked, -0.01, 0.01, -0.0101, 0.0101,
         "sentiment: -0.0101 is below -0.01", "sentiment: 0.0101 is above 0.01"},
        {"/earnings/2", research_record, checked<MarketResearch>(), 0.4, 3, 0.399, 3.001,
         "earnings[2]: 0.399 is below 0.4", "earnings[2]: 3.001 is above 3"},
        {"/growth/3", research_record, checked<MarketResearch>(), 0, 40, -0.001, 1e308,
         "growth[3]: -0.001 is below 0", "growth[3]: 1e+308 is above 40"},
        {"/satiety", supplies_record, checked<CitySupplies>(), 0, 100, -0.001, 100.001,
         "satiety: -0.001 is below 0", "satiety: 100.001 is above 100"},
        {"/fuel", jobs_with_food, checked<CityJobs>(), 0, 100, -0.001, 100.001,
         "fuel: -0.001 is below 0", "fuel: 100.001 is above 100"},
        {"/food/elapsed", jobs_with_food, checked<CityJobs>(), 0, 1e7, -0.001, 1e7 + 0.5,
         "food.elapsed: -0.001 is below 0", "food.elapsed: 10000000.5 is above 10000000"},
        {"/food/integrity", jobs_with_food, checked<CityJobs>(), 0, 100, -0.001, 100.001,
         "food.integrity: -0.001 is below 0", "food.integrity: 100.001 is above 100"},
        {"/food/extra_seconds", jobs_with_food, checked<CityJobs>(), 0, 15, -0.001, 15.001,
         "food.extra_seconds: -0.001 is below 0", "food.extra_seconds: 15.001 is above 15"},
        {"/food/contact_wait", jobs_with_food, checked<CityJobs>(), 0, 3, -0.001, 3.001,
         "food.contact_wait: -0.001 is below 0", "food.contact_wait: 3.001 is above 3"},
        {"/trip/elapsed", jobs_with_trip, checked<CityJobs>(), 0, 1e7, -0.001, 1e7 + 0.5,
         "trip.elapsed: -0.001 is below 0", "trip.elapsed: 10000000.5 is above 10000000"},
        {"/trip/comfort", jobs_with_trip, checked<CityJobs>(), 0, 100.99, -0.001, 101,
         "trip.comfort: -0.001 is below 0", "trip.comfort: 101 is not below 101"},
        {"/trip/distance", jobs_with_trip, checked<CityJobs>(), 0, 1e10, -0.001, 1e10 + 1,
         "trip.distance: -0.001 is below 0", "trip.distance: 10000000001 is above 10000000000"},
        {"/best_race", leisure_record, checked<CityLeisure>(), 0, 65, -0.001, 65.001,
         "best_race: -0.001 is below 0", "best_race: 65.001 is above 65"},
        {"/clock", leisure_record, checked<CityLeisure>(), 0, 10000, -0.001, 10000.001,
         "clock: -0.001 is below 0", "clock: 10000.001 is above 10000"},
        {"/wait_time", leisure_record, checked<CityLeisure>(), 2, 5, 1.999, 5.001,
         "wait_time: 1.999 is below 2", "wait_time: 5.001 is above 5"},
    };
    for (const RealBound& b : bounds) {
        const json base = b.base();
        const json::json_pointer at(b.pointer);
        ASSERT_TRUE(base.contains(at)) << b.pointer;
        auto with = [&](double v) {
            json r = base;
            r[at] = v;
            return r;
        };
        std::string why;
        for (double inside : {b.low, b.high}) {
            json dumped = b.restore(with(inside), why);
            ASSERT_FALSE(dumped.is_null()) << b.pointer << " = " << inside << ": " << why;
            // Compared for exact equality: the value has to pass through restore and dump without
            // being rounded or clamped.
            EXPECT_EQ(dumped[at].get<double>(), inside) << b.pointer;
        }
        // Both refusals share why, so its text has to be compared before the next restore
        // overwrites it.
        EXPECT_TRUE(b.restore(with(b.under), why).is_null()) << b.pointer;
        EXPECT_EQ(why, b.under_why);
        EXPECT_TRUE(b.restore(with(b.over), why).is_null()) << b.pointer;
        EXPECT_EQ(why, b.over_why);
    }
}

// The bounds a refusal names for whole numbers and the shape of lists and records.
TEST(RecordBounds, ARefusalNamesTheFieldAndWhatIsWrong) {
    struct Case {
        std::function<json()> base;
        Check restore;
        // Spoils the record in place. One edit may set several fields where a rule ties them
        // together, as with a mode and its phase.
        std::function<void(json&)> edit;
        const char* why;
    };
    // Whole reals are reported without decimals, so -1.0 reads as -1. Some reasons depend on a
    // second field: last_quote_day 2 fails because the record is of day 1, and step 1 fails
    // because order 3 has no second stop. Taking one price out of 6 leaves 5, and only 4 or 6 are
    // accepted. A title of 81 characters is one over the limit.
    const Case cases[] = {
        {economy_record, economy_checked, [](json& d) { d["cash"] = -1.0; }, "cash: -1 is below 0"},
        {economy_record, economy_checked, [](json& d) { d["cash"] = "150000"; },
         "cash: not a number"},
        {economy_record, economy_checked, [](json& d) { d.erase("wages"); }, "wages: missing"},
        {economy_record, economy_checked, [](json& d) { d["holdings"][0] = 1e10; },
         "holdings[0]: 10000000000 is above 1000000000"},
        {economy_record, economy_checked, [](json& d) { d["prices"].erase(0); },
         "prices: has 5 entries, not 4 or 6"},
        {economy_record, economy_checked, [](json& d) { d["history"][1] = json::array(); },
         "history[1]: empty"},
        {economy_record, economy_checked, [](json& d) { d["candles"][0][0]["l"] = 99; },
         "candles[0][0].l: 99 is below 100"},
        {economy_record, economy_checked, [](json& d) { d["ledger"][0].erase("amount"); },
         "ledger[0].amount: missing"},
        {economy_record, economy_checked, [](json& d) { d["orders"][0]["kind"] = "short"; },
         "orders[0].kind: \"short\" is not one of \"buy\", \"sell\", \"stop\""},
        {economy_record, economy_checked, [](json& d) { d["last_quote_day"] = 2; },
         "last_quote_day: 2 is after the day 1"},
        {economy_record, economy_checked, [](json& d) { d["progress"]["home_improved"] = 1; },
         "progress.home_improved: not true or false"},
        {economy_record, economy_checked, [](json& d) { d["supplies"]["inventory"]["fuel"] = 2.5; },
         "supplies.inventory.fuel: 2.5 is not whole"},
        {economy_record, economy_checked,
         [](json& d) {
             d["debt"] = 0;
             // economy_record takes the plan out of its dump, so this edit has to put in a whole
             // one, not just change prepaid.
             d["debt_plan"] = {{"next_due", 0}, {"prepaid", 5}, {"arrears", 0}};
         },
         "debt_plan.prepaid: 5 while no debt is owed"},
        {jobs_with_food, checked<CityJobs>(),
         [](json& d) {
             d["food"]["id"] = 3;
             d["food"]["step"] = 1;
         },
         "food.step: 1 is past the last stop of order 3"},
        {jobs_with_food, checked<CityJobs>(), [](json& d) { d["errand"]["stage"] = "done"; },
         "errand.stage: \"done\" is not one of \"pickup\", \"deliver\""},
        {leisure_record, checked<CityLeisure>(),
         [](json& d) {
             d["delivered"] = {1, 1};
         },
         "delivered[1]: listed twice"},
        {leisure_record, checked<CityLeisure>(),
         [](json& d) {
             d["mode"] = "race";
             d["phase"] = "wait";
         },
         "phase: \"wait\" while the cone course runs"},
        {leisure_record, checked<CityLeisure>(),
         [](json& d) {
             d["mode"] = "fish";
             d["phase"] = "reel";
             d["hits"] = 2;
         },
         "hits: 2 while the fishing runs"},
        {leisure_record, checked<CityLeisure>(),
         [](json& d) {
             d["mode"] = "fish";
             d["phase"] = "wait";
             d["mistakes"] = 10000;
         },
         "mistakes: 10000 while the fishing runs"},
        {rewards_record, checked<CityRewardState>(),
         [](json& d) { d["offer"]["title"] = std::string(81, 'x'); },
         "offer.title: has 81 characters, at most 80"},
        {rewards_record, checked<CityRewardState>(), [](json& d) { d["receipts"] = {"abc"}; },
         "receipts[0]: \"abc\" is no request id"},
    };
    for (const Case& c : cases) {
        json r = c.base();
        c.edit(r);
        std::string why;
        EXPECT_TRUE(c.restore(r, why).is_null()) << c.why;
        // Pins the whole reason, path and figures included, so a refusal that came from a
        // different rule than the one meant here fails the case.
        EXPECT_EQ(why, c.why);
    }
}
