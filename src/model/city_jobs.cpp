#include "model/city_jobs.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/arith.h"
#include "core/exact_math.h"
#include "model/economy.h"

namespace {

constexpr double FUEL_PER_UNIT = 0.004;  // a full tank lasts 25,000 units
constexpr double SPILL_SPEED = 160.0;
constexpr double SPILL_TURN = 1.1;  // radians between two movement inputs
constexpr double SPEEDING = 240.0;  // fragile passengers feel anything faster
constexpr double CONTACT_SECONDS = 3.0;

const std::string OFFICE = "office";

bool is_finite(double v) {
    return std::isfinite(v);
}

// Index into a table of n rows; the counts may be anything a caller passes.
int64_t wrap(int64_t v, int64_t n) {
    return ((v % n) + n) % n;
}

int64_t add_one(int64_t v) {
    return v < std::numeric_limits<int64_t>::max() ? v + 1 : v;
}

bool fragile(int64_t ride) {
    return ride == 1 || ride == 3;
}

FoodOrder food_from_row(const DeliveryOffer& row) {
    FoodOrder f;
    f.id = row.id;
    f.name = row.name;
    for (int64_t i = 0; i < row.stop_count; ++i) f.stops.emplace_back(row.stop_ids[i]);
    f.pay = row.pay;
    f.seconds = row.seconds;
    f.tip = row.tip;
    f.request = row.request;
    return f;
}

TaxiTrip trip_from_row(const TaxiOffer& row) {
    TaxiTrip t;
    t.id = row.id;
    t.name = row.name;
    t.from = row.from;
    t.to = row.to;
    t.fare = row.fare;
    t.seconds = row.seconds;
    t.tip = row.tip;
    t.request = row.request;
    return t;
}

Errand errand_from_row(const ErrandOffer& row) {
    Errand e;
    e.id = row.id;
    e.name = row.name;
    e.pickup = row.pickup;
    e.target = row.target;
    e.pay = row.pay;
    e.item = row.item;
    e.story = row.story;
    e.stage = "pickup";
    return e;
}

// Reading a saved record: each getter answers nothing when the value does not pass.
struct Reader {
    const json& obj;

    const json* at(const char* key) const { return jsonr::get(obj, key); }
    // A real >= 0 (and <= hi); `fallback` when absent and a fallback is allowed.
    std::optional<double> real(const char* key, double hi,
                               std::optional<double> fallback = std::nullopt) const {
        const json* v = at(key);
        if (!v) return fallback;
        auto n = jsonr::number(*v);
        if (!n || *n < 0.0 || *n > hi) return std::nullopt;
        return n;
    }
    // A number >= 0 whose whole part is at most hi, kept as its whole part.
    std::optional<int64_t> whole(const char* key, int64_t hi,
                                 std::optional<int64_t> fallback = std::nullopt) const {
        const json* v = at(key);
        if (!v) return fallback;
        return jsonr::whole(*v, 0, hi);
    }
    std::optional<bool> flag(const char* key, std::optional<bool> fallback = std::nullopt) const {
        const json* v = at(key);
        if (!v) return fallback;
        if (!v->is_boolean()) return std::nullopt;
        return v->get<bool>();
    }
};

constexpr double ANY_REAL = std::numeric_limits<double>::max();

constexpr double MAX_TIP_BONUS = 10000.0;

bool nonempty_map(const json& v) {
    return v.is_object() && !v.empty();
}

// An errand id is judged by its whole part alone.
std::optional<int64_t> errand_id(const json* v) {
    if (!v) return std::nullopt;
    return jsonr::whole(*v, 0, static_cast<int64_t>(CityJobs::ERRANDS.size()) - 1);
}

}  // namespace

namespace {
constexpr std::array<std::string_view, 4> TAXI_STAGE_NAMES = {"", "pickup", "passenger", "return"};
}  // namespace

std::string_view taxi_stage_name(TaxiStage stage) {
    return TAXI_STAGE_NAMES[static_cast<size_t>(stage)];
}

std::optional<TaxiStage> taxi_stage_named(std::string_view name) {
    for (size_t i = 0; i < TAXI_STAGE_NAMES.size(); ++i)
        if (TAXI_STAGE_NAMES[i] == name) return static_cast<TaxiStage>(i);
    return std::nullopt;
}

std::string_view CityJobs::stop_name(std::string_view id) {
    for (const StopName& s : STOP_NAMES)
        if (s.id == id) return s.name;
    return {};
}

// ---- Offers and acceptance --------------------------------------------------------------

std::array<DeliveryOffer, 3> CityJobs::delivery_offers(int64_t day, int64_t delivered) {
    const int64_t n = DELIVERY.size();
    int64_t start = wrap(wrap(day - 1, n) + wrap(delivered, n), n);
    return {DELIVERY[start], DELIVERY[wrap(start + 1, n)], DELIVERY[wrap(start + 2, n)]};
}

std::array<TaxiOffer, 3> CityJobs::taxi_offers(int64_t day, int64_t rides) {
    const int64_t n = TAXI.size();
    int64_t start = wrap(wrap(day - 1, n) + wrap(rides, n), n);
    return {TAXI[start], TAXI[wrap(start + 1, n)], TAXI[wrap(start + 2, n)]};
}

double CityJobs::skill_bonus(int64_t completed) {
    // A negative count would make a negative tip bonus, which no save could hold.
    int64_t steps = arith::div(std::max<int64_t>(0, completed), 3);
    return std::min(0.2, static_cast<double>(steps) * 0.1);
}

bool CityJobs::accept_delivery(int64_t id, int64_t completed, bool insulated) {
    if (food || id < 0 || id >= static_cast<int64_t>(DELIVERY.size())) return false;
    FoodOrder f = food_from_row(DELIVERY[id]);
    f.extra_seconds = insulated ? INSULATED_EXTRA : 0.0;
    f.seconds += f.extra_seconds;
    f.tip_bonus = arith::round(static_cast<double>(f.tip) * skill_bonus(completed));
    f.tip += f.tip_bonus;
    food = std::move(f);
    food_direction = {};
    spill_cooldown = 0.0;
    return true;
}

bool CityJobs::accept_taxi(int64_t id, int64_t completed) {
    if (trip || id < 0 || id >= static_cast<int64_t>(TAXI.size())) return false;
    TaxiTrip t = trip_from_row(TAXI[id]);
    t.tip_bonus = arith::round(static_cast<double>(t.tip) * skill_bonus(completed));
    t.tip += t.tip_bonus;
    trip = std::move(t);
    return true;
}

bool CityJobs::accept_errand(int64_t id) {
    if (errand || id < 0 || id >= static_cast<int64_t>(ERRANDS.size())) return false;
    if (std::find(completed_errands.begin(), completed_errands.end(), id) !=
        completed_errands.end())
        return false;
    errand = errand_from_row(ERRANDS[id]);
    return true;
}

// ---- Delivery ---------------------------------------------------------------------------

std::string CityJobs::food_target() const {
    if (!food || food->step < 0 || food->step >= static_cast<int64_t>(food->stops.size()))
        return "";
    return food->stops[food->step];
}

bool CityJobs::needs_contact() const {
    return food && food_target() == OFFICE;
}

std::string CityJobs::contact_customer() {
    if (!needs_contact()) return "顾客就在交餐点。";
    if (!food->contact_called) {
        food->contact_called = true;
        food->contact_wait = CONTACT_SECONDS;
        return "已联系顾客，对方正走到门口，约3秒。";
    }
    if (food->contact_wait > 0.0) return "顾客正走来，请稍等。";
    return "顾客已到门口，可以交餐了。";
}

bool CityJobs::handle_food_motion(Vec2 direction, double speed, bool careful, bool rack) {
    if (!food || food->id != 1) return false;
    if (!is_finite(direction.x) || !is_finite(direction.y) || direction.length() < 0.2)
        return false;
    bool spill = false;
    if (!careful && speed > SPILL_SPEED && spill_cooldown <= 0.0 && food_direction.length() > 0.2) {
        double turn = exact::atan2(food_direction.cross(direction), food_direction.dot(direction));
        spill = std::abs(turn) > SPILL_TURN;
    }
    food_direction = direction.normalized();
    if (spill) {
        food->integrity = std::max(0.0, food->integrity - (rack ? 4.0 : 12.0));
        spill_cooldown = 1.0;
    }
    return spill;
}

void CityJobs::tick_food(double delta) {
    // A bad frame time must not reach a saved clock.
    if (!is_finite(delta) || delta < 0.0) return;
    spill_cooldown = std::max(0.0, spill_cooldown - delta);
    if (!food) return;
    food->elapsed += delta;
    food->contact_wait = std::max(0.0, food->contact_wait - delta);
}

DeliveryResult CityJobs::deliver_food(const std::string& place) {
    DeliveryResult r;
    if (!food || place.empty() || place != food_target()) return r;
    r.happened = true;
    if (needs_contact() && (!food->contact_called || food->contact_wait > 0.0)) {
        r.blocked = true;
        r.message = contact_customer();
        return r;
    }
    food->step += 1;
    if (food->step < static_cast<int64_t>(food->stops.size())) return r;
    r.finished = true;
    r.late = food->elapsed > food->seconds;
    r.tip = r.late ? 0 : arith::round(static_cast<double>(food->tip) * food->integrity / 100.0);
    r.pay = food->pay + r.tip;
    r.name = food->name;
    r.integrity = arith::trunc(food->integrity);
    r.tip_bonus = food->tip_bonus;
    food.reset();
    return r;
}

// ---- Taxi -------------------------------------------------------------------------------

void CityJobs::handle_taxi_speed(double speed, double delta) {
    if (!trip || !fragile(trip->id) || !(speed > SPEEDING)) return;
    if (!is_finite(delta) || delta <= 0.0) return;
    trip->comfort = std::max(0.0, trip->comfort - 5.0 * delta);
}

void CityJobs::drive(double distance, double delta, bool carrying) {
    if (!is_finite(distance) || distance < 0.0) distance = 0.0;
    if (!is_finite(delta) || delta < 0.0) delta = 0.0;
    fuel = std::max(0.0, fuel - FUEL_PER_UNIT * distance);
    if (trip && carrying) {
        trip->elapsed += delta;
        trip->distance += distance;
    }
}

void CityJobs::bump(bool cushion) {
    if (!trip) return;
    trip->comfort = std::max(0.0, trip->comfort - (cushion ? 10.0 : 18.0));
}

FareResult CityJobs::fare() const {
    FareResult r;
    if (!trip) return r;
    r.happened = true;
    r.late = trip->elapsed > trip->seconds;
    r.comfort = arith::trunc(trip->comfort);
    r.base = r.late ? arith::trunc(static_cast<double>(trip->fare) * 0.8) : trip->fare;
    r.tip =
        r.late
            ? 0
            : arith::round(static_cast<double>(trip->tip) * static_cast<double>(r.comfort) / 100.0);
    r.total = r.base + r.tip;
    return r;
}

void CityJobs::set_fuel(double value) {
    if (!is_finite(value)) return;
    fuel = arith::clamp(value, 0.0, 100.0);
}

// ---- Errands ----------------------------------------------------------------------------

std::string CityJobs::errand_target() const {
    if (!errand) return "";
    return errand->stage == "pickup" ? errand->pickup : errand->target;
}

ErrandResult CityJobs::advance_errand(const std::string& place) {
    ErrandResult r;
    if (!errand || place.empty() || place != errand_target()) return r;
    r.happened = true;
    if (errand->stage == "pickup") {
        errand->stage = "deliver";
        r.message = "已取到" + errand->item + "，送到指定地点。";
        return r;
    }
    r.message = "帮忙完成，酬劳已到账。";
    r.pay = errand->pay;
    r.name = errand->name;
    completed_errands.push_back(errand->id);
    errand.reset();
    errands_count = add_one(errands_count);
    return r;
}

// ---- Day and counters -------------------------------------------------------------------

void CityJobs::sync_day(int64_t day) {
    if (day == day_stamp) return;
    day_stamp = day;
    today_jobs = 0;
    daily_bonus = false;
    completed_errands.clear();
}

std::string CityJobs::register_job(CityEconomy& e) {
    sync_day(e.day);
    today_jobs = add_one(today_jobs);
    if (today_jobs < 3 || daily_bonus) return "";
    daily_bonus = true;
    e.earn(DAILY_BONUS, "完成今日三单奖励");
    return " 今日完成三单，额外奖励 80 元。";
}

// ---- Saved record -----------------------------------------------------------------------

json CityJobs::dump() const {
    json d = json::object();
    d["trip"] = json::object();
    if (trip) {
        const TaxiTrip& t = *trip;
        d["trip"] = {{"id", t.id},           {"name", t.name},         {"from", t.from},
                     {"to", t.to},           {"fare", t.fare},         {"seconds", t.seconds},
                     {"tip", t.tip},         {"request", t.request},   {"elapsed", t.elapsed},
                     {"comfort", t.comfort}, {"distance", t.distance}, {"tip_bonus", t.tip_bonus}};
    }
    d["food"] = json::object();
    if (food) {
        const FoodOrder& f = *food;
        d["food"] = {{"id", f.id},
                     {"name", f.name},
                     {"stops", f.stops},
                     {"pay", f.pay},
                     {"seconds", f.seconds},
                     {"tip", f.tip},
                     {"request", f.request},
                     {"elapsed", f.elapsed},
                     {"step", f.step},
                     {"extra_seconds", f.extra_seconds},
                     {"tip_bonus", f.tip_bonus},
                     {"integrity", f.integrity},
                     {"contact_called", f.contact_called},
                     {"contact_wait", f.contact_wait}};
    }
    d["errand"] = json::object();
    if (errand) {
        const Errand& e = *errand;
        d["errand"] = {{"id", e.id},   {"name", e.name}, {"pickup", e.pickup}, {"target", e.target},
                       {"pay", e.pay}, {"item", e.item}, {"story", e.story},   {"stage", e.stage}};
    }
    d["fuel"] = fuel;
    d["completed_errands"] = completed_errands;
    d["errands_count"] = errands_count;
    d["day_stamp"] = day_stamp;
    d["today_jobs"] = today_jobs;
    d["daily_bonus"] = daily_bonus;
    return d;
}

bool CityJobs::restore(const json& d) {
    if (!d.is_object()) return false;
    Reader in{d};

    auto fuel_in = in.real("fuel", 100.0);
    if (!fuel_in) return false;

    const json* trip_in = in.at("trip");
    const json* errand_in = in.at("errand");
    if (!trip_in || !trip_in->is_object() || !errand_in || !errand_in->is_object()) return false;

    const json* done_in = in.at("completed_errands");
    if (!done_in || !done_in->is_array() || done_in->size() > ERRANDS.size()) return false;

    auto count_in = in.whole("errands_count", jsonr::MAX_COUNT);
    auto stamp_in = in.whole("day_stamp", jsonr::MAX_DAY);
    auto today_in = in.whole("today_jobs", jsonr::MAX_COUNT);
    if (!count_in || !stamp_in || !today_in) return false;

    auto bonus_in = in.flag("daily_bonus");
    if (!bonus_in) return false;

    const json* food_in = in.at("food");
    if (food_in && !food_in->is_object()) return false;

    std::optional<FoodOrder> new_food;
    if (food_in && nonempty_map(*food_in)) {
        Reader f{*food_in};
        auto id = f.whole("id", static_cast<int64_t>(DELIVERY.size()) - 1);
        auto elapsed = f.real("elapsed", ANY_REAL);
        if (!id) return false;
        auto step = f.whole("step", DELIVERY[*id].stop_count - 1);
        if (!elapsed || !step) return false;
        auto integrity = f.real("integrity", 100.0, 100.0);
        auto extra = f.real("extra_seconds", INSULATED_EXTRA, 0.0);
        auto tip_bonus = f.real("tip_bonus", MAX_TIP_BONUS, 0.0);
        auto wait = f.real("contact_wait", CONTACT_SECONDS, 0.0);
        auto called = f.flag("contact_called", false);
        if (!integrity || !extra || !tip_bonus || !wait || !called) return false;
        FoodOrder o = food_from_row(DELIVERY[*id]);
        o.elapsed = *elapsed;
        o.step = *step;
        o.integrity = *integrity;
        o.extra_seconds = *extra;
        o.tip_bonus = arith::trunc(*tip_bonus);
        o.contact_wait = *wait;
        o.contact_called = *called;
        o.seconds += o.extra_seconds;
        o.tip += o.tip_bonus;
        new_food = std::move(o);
    }

    std::optional<TaxiTrip> new_trip;
    if (nonempty_map(*trip_in)) {
        Reader t{*trip_in};
        auto id = t.whole("id", static_cast<int64_t>(TAXI.size()) - 1);
        auto elapsed = t.real("elapsed", ANY_REAL);
        auto comfort = t.real("comfort", ANY_REAL);
        auto distance = t.real("distance", ANY_REAL);
        auto tip_bonus = t.real("tip_bonus", MAX_TIP_BONUS, 0.0);
        if (!id || !elapsed || !comfort || !distance || !tip_bonus) return false;
        if (std::trunc(*comfort) > 100.0) return false;
        TaxiTrip o = trip_from_row(TAXI[*id]);
        o.elapsed = *elapsed;
        o.comfort = *comfort;
        o.distance = *distance;
        o.tip_bonus = arith::trunc(*tip_bonus);
        o.tip += o.tip_bonus;
        new_trip = std::move(o);
    }

    std::optional<Errand> new_errand;
    if (nonempty_map(*errand_in)) {
        Reader e{*errand_in};
        auto id = errand_id(e.at("id"));
        const json* stage = e.at("stage");
        if (!id || !stage || !stage->is_string()) return false;
        std::string s = stage->get<std::string>();
        if (s != "pickup" && s != "deliver") return false;
        Errand o = errand_from_row(ERRANDS[*id]);
        o.stage = s;
        new_errand = std::move(o);
    }

    std::vector<int64_t> done;
    for (const json& v : *done_in) {
        auto i = errand_id(&v);
        if (!i) return false;
        done.push_back(*i);
    }

    fuel = *fuel_in;
    errands_count = *count_in;
    day_stamp = *stamp_in;
    today_jobs = *today_in;
    daily_bonus = *bonus_in;
    completed_errands = std::move(done);
    food = std::move(new_food);
    trip = std::move(new_trip);
    errand = std::move(new_errand);
    food_direction = {};
    spill_cooldown = 0.0;
    return true;
}
