/*
 * Turns rows of the job tables into active jobs, wears them down as time passes and the player
 * moves, and settles what they pay. Each kind of job has one slot (food, trip, errand), filled by
 * its accept method while empty. Finishing an order or an errand empties its slot here, but fare()
 * only computes and leaves the trip for the caller to empty. Pay comes back in result structs;
 * register_job is the exception and earns the daily bonus on the economy itself. Saving and
 * loading share the FIELDS table, and a loaded job takes its fixed columns from the tables again.
 */
#include "model/city_jobs.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/arith.h"
#include "core/exact_math.h"
#include "model/city_places.h"
#include "model/economy.h"
#include "model/messages.h"

namespace {

constexpr double FUEL_PER_UNIT = 0.004;  // a full tank lasts 25,000 units
constexpr double SPILL_SPEED = 160.0;
// About 63 degrees: a right-angle turn (1.57) spills, a 45 degree one (0.79) does not.
constexpr double SPILL_TURN = 1.1;  // radians between two movement inputs
constexpr double SPEEDING = 240.0;  // fragile passengers feel anything faster

const std::string OFFICE = "office";

bool is_finite(double v) {
    return std::isfinite(v);
}

// Index into a table of n rows; the counts may be anything a caller passes.
int64_t wrap(int64_t v, int64_t n) {
    // The remainder of a negative v is negative, so n is added and the remainder taken again:
    // wrap(-1, 8) is -1, then 7, then 7. The result is in 0..n-1 for a positive n.
    return ((v % n) + n) % n;
}

// Stays at the largest value instead of overflowing, which would be undefined for a signed
// integer.
int64_t add_one(int64_t v) {
    return v < std::numeric_limits<int64_t>::max() ? v + 1 : v;
}

FoodOrder food_from_row(const DeliveryOffer& row) {
    FoodOrder f;
    f.id = row.id;
    f.name = row.name;
    // Copies stop_count entries, not the whole array: a one-stop row has an empty second id, which
    // would otherwise become a stop that deliver_food can never match.
    for (int64_t i = 0; i < row.stop_count; ++i) f.stops.emplace_back(row.stop_ids[i]);
    f.pay = row.pay;
    f.seconds = row.seconds;
    f.tip = row.tip;
    f.request = row.request;
    f.hot_soup = row.hot_soup;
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
    t.fragile = row.fragile;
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

// ---- the saved record ----

using record::Verdict;
using record::Where;

// A saved order is a fresh copy of its table row with the order's own state on top: the
// file's copies of the row's columns are not read.
Verdict rebuild_food(FoodOrder& saved, const Where& at) {
    // The id is used as an index without a check here; FOOD's bounds on it keep it inside the
    // table.
    const DeliveryOffer& row = CityJobs::DELIVERY[static_cast<size_t>(saved.id)];
    if (saved.step >= row.stop_count)
        return Verdict::refuse(Where(at, "step"), std::to_string(saved.step) +
                                                      " is past the last stop of order " +
                                                      std::to_string(row.id));
    // The row's seconds and tip are the plain ones, so the extension and bonus are added once more
    // below. Order 1 with the insulated box gets 20 + 15 = 35 seconds again. Starting from the
    // saved totals would count both twice.
    FoodOrder o = food_from_row(row);
    o.elapsed = saved.elapsed;
    o.step = saved.step;
    o.integrity = saved.integrity;
    o.extra_seconds = saved.extra_seconds;
    o.tip_bonus = saved.tip_bonus;
    o.contact_wait = saved.contact_wait;
    o.contact_called = saved.contact_called;
    o.seconds += o.extra_seconds;
    o.tip += o.tip_bonus;
    saved = std::move(o);
    return {};
}

// As for food, the tip is the row's tip plus the saved bonus, and fragile comes from the row. The
// id must already be within the bounds set in TRIP.
Verdict rebuild_trip(TaxiTrip& saved, const Where&) {
    TaxiTrip t = trip_from_row(CityJobs::TAXI[static_cast<size_t>(saved.id)]);
    t.elapsed = saved.elapsed;
    t.comfort = saved.comfort;
    t.distance = saved.distance;
    t.tip_bonus = saved.tip_bonus;
    t.tip += t.tip_bonus;
    saved = std::move(t);
    return {};
}

// The stage is the only progress an errand has, so it replaces the "pickup" that a fresh copy
// starts with.
Verdict rebuild_errand(Errand& saved, const Where&) {
    Errand e = errand_from_row(CityJobs::ERRANDS[static_cast<size_t>(saved.id)]);
    e.stage = saved.stage;
    saved = std::move(e);
    return {};
}

// Far above what the tables can give: the highest tip is 6000 and the highest skill bonus 0.2, so
// 1200.
constexpr record::WholePart TIP_BONUS{0.0, CityJobs::MAX_TIP_BONUS};
// Bounds both the active errand's id and the ids in completed_errands.
constexpr int64_t LAST_ERRAND = static_cast<int64_t>(CityJobs::ERRANDS.size()) - 1;

// The step's upper bound of 1 fits the longest row, which has two stops. It is too wide for a
// one-stop order, so rebuild_food checks it against the row. A row with more stops needs this
// bound raised too.
constexpr auto FOOD = record::nested<FoodOrder>(
    std::tuple{
        record::whole("id", &FoodOrder::id, 0, static_cast<int64_t>(CityJobs::DELIVERY.size()) - 1),
        record::written("name", &FoodOrder::name),
        record::written("stops", &FoodOrder::stops),
        record::written("pay", &FoodOrder::pay),
        record::written("seconds", &FoodOrder::seconds),
        record::written("tip", &FoodOrder::tip),
        record::written("request", &FoodOrder::request),
        record::real("elapsed", &FoodOrder::elapsed, 0.0, CityJobs::CLOCK_MAX),
        record::whole("step", &FoodOrder::step, 0, 1),  // the order's own stops: see above
        record::real("extra_seconds", &FoodOrder::extra_seconds, 0.0, CityJobs::INSULATED_EXTRA)
            .optional(),
        record::field("tip_bonus", &FoodOrder::tip_bonus, TIP_BONUS).optional(),
        record::real("integrity", &FoodOrder::integrity, 0.0, 100.0).optional(),
        record::flag("contact_called", &FoodOrder::contact_called).optional(),
        record::real("contact_wait", &FoodOrder::contact_wait, 0.0, CityJobs::CONTACT_SECONDS)
            .optional(),
    },
    rebuild_food);

constexpr auto TRIP = record::nested<TaxiTrip>(
    std::tuple{
        record::whole("id", &TaxiTrip::id, 0, static_cast<int64_t>(CityJobs::TAXI.size()) - 1),
        record::written("name", &TaxiTrip::name),
        record::written("from", &TaxiTrip::from),
        record::written("to", &TaxiTrip::to),
        record::written("fare", &TaxiTrip::fare),
        record::written("seconds", &TaxiTrip::seconds),
        record::written("tip", &TaxiTrip::tip),
        record::written("request", &TaxiTrip::request),
        record::real("elapsed", &TaxiTrip::elapsed, 0.0, CityJobs::CLOCK_MAX),
        // Judged by its whole part, which the fare uses.
        record::real_below("comfort", &TaxiTrip::comfort, 0.0, 101.0),
        record::real("distance", &TaxiTrip::distance, 0.0, CityJobs::DISTANCE_MAX),
        record::field("tip_bonus", &TaxiTrip::tip_bonus, TIP_BONUS).optional(),
    },
    rebuild_trip);

// errand_target treats whatever is not "pickup" as the delivery leg, so other words must be kept
// out when a record is read.
constexpr std::array<std::string_view, 2> ERRAND_STAGES{"pickup", "deliver"};

constexpr auto ERRAND = record::nested<Errand>(
    std::tuple{
        // An errand id is judged by its whole part alone.
        record::whole("id", &Errand::id, 0, LAST_ERRAND),
        record::written("name", &Errand::name),
        record::written("pickup", &Errand::pickup),
        record::written("target", &Errand::target),
        record::written("pay", &Errand::pay),
        record::written("item", &Errand::item),
        record::written("story", &Errand::story),
        record::text("stage", &Errand::stage, record::Text::one_of(ERRAND_STAGES)),
    },
    rebuild_errand);

// An empty map stands for no ride, no errand or no order; a record of before food orders
// has none.
constexpr auto FIELDS = std::tuple{
    record::real("fuel", &CityJobs::fuel, 0.0, 100.0),
    record::field("trip", &CityJobs::trip, record::maybe(TRIP)),
    record::field("errand", &CityJobs::errand, record::maybe(ERRAND)),
    record::field("completed_errands", &CityJobs::completed_errands,
                  record::list(record::Whole{0, LAST_ERRAND}, 0, CityJobs::ERRANDS.size())),
    record::whole("errands_count", &CityJobs::errands_count, 0, jsonr::MAX_COUNT),
    record::whole("day_stamp", &CityJobs::day_stamp, 0, jsonr::MAX_DAY),
    record::whole("today_jobs", &CityJobs::today_jobs, 0, jsonr::MAX_COUNT),
    record::flag("daily_bonus", &CityJobs::daily_bonus),
    record::field("food", &CityJobs::food, record::maybe(FOOD)).optional(),
};

}  // namespace

namespace {
// Indexed by the value of TaxiStage, so the order must follow the enum.
constexpr std::array<std::string_view, 4> TAXI_STAGE_NAMES = {"", "pickup", "passenger", "return"};
}  // namespace

std::string_view taxi_stage_name(TaxiStage stage) {
    return TAXI_STAGE_NAMES[static_cast<size_t>(stage)];
}

// The empty name is a valid one and gives TaxiStage::none; an unknown name gives nullopt, so a
// caller can tell the two apart.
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
    // Each day and each finished delivery moves the window of three on by one row. With 8 rows,
    // day 3 and 5 deliveries give 2 + 5 = 7, so rows 7, 0 and 1 are offered. Both parts are
    // wrapped before the sum so that large counts can't overflow it.
    int64_t start = wrap(wrap(day - 1, n) + wrap(delivered, n), n);
    return {DELIVERY[start], DELIVERY[wrap(start + 1, n)], DELIVERY[wrap(start + 2, n)]};
}

std::array<TaxiOffer, 3> CityJobs::taxi_offers(int64_t day, int64_t rides) {
    const int64_t n = TAXI.size();
    // The same moving window as for deliveries, over 9 rows: day 1 with 8 rides offers rows 8, 0
    // and 1.
    int64_t start = wrap(wrap(day - 1, n) + wrap(rides, n), n);
    return {TAXI[start], TAXI[wrap(start + 1, n)], TAXI[wrap(start + 2, n)]};
}

double CityJobs::skill_bonus(int64_t completed) {
    // A negative count would make a negative tip bonus, which no save could hold.
    int64_t steps = arith::div(std::max<int64_t>(0, completed), SKILL_JOBS);
    // Jobs 0 to 2 give nothing, 3 to 5 give 0.1, and from 6 on it is 0.2: 9 jobs would reach 0.3
    // but are capped.
    return std::min(SKILL_MAX, static_cast<double>(steps) * SKILL_STEP);
}

Outcome CityJobs::accept_delivery(int64_t id, int64_t completed, bool insulated) {
    if (food || id < 0 || id >= static_cast<int64_t>(DELIVERY.size()))
        return Outcome::refusal(Msg::none);
    FoodOrder f = food_from_row(DELIVERY[id]);
    f.extra_seconds = insulated ? INSULATED_EXTRA : 0.0;
    f.seconds += f.extra_seconds;
    // The bonus is kept apart from the raised tip so that a save can rebuild the total. Order 1
    // after 3 deliveries has a bonus of 300 and a tip of 3300.
    f.tip_bonus = arith::round(static_cast<double>(f.tip) * skill_bonus(completed));
    f.tip += f.tip_bonus;
    food = std::move(f);
    // Forgets the last order's movement. The first input of the new order then has nothing to be
    // compared with and can't spill.
    food_direction = {};
    spill_cooldown = 0.0;
    // food_target() reads the member, so the order must already have been moved into it.
    return Outcome::success(Msg::delivery_accepted,
                            std::string(city_places::title_of(food_target())));
}

Outcome CityJobs::accept_taxi(int64_t id, int64_t completed) {
    if (trip || id < 0 || id >= static_cast<int64_t>(TAXI.size()))
        return Outcome::refusal(Msg::none);
    TaxiTrip t = trip_from_row(TAXI[id]);
    // Worked out from the row's tip before it is raised, as for a delivery.
    t.tip_bonus = arith::round(static_cast<double>(t.tip) * skill_bonus(completed));
    t.tip += t.tip_bonus;
    trip = std::move(t);
    return Outcome::success(Msg::taxi_accepted, std::string(stop_name(trip->from)));
}

Outcome CityJobs::accept_errand(int64_t id) {
    if (errand || id < 0 || id >= static_cast<int64_t>(ERRANDS.size()))
        return Outcome::refusal(Msg::none);
    // An errand can be done once per day; sync_day empties this list. The check also keeps the
    // list free of duplicates, and so within the length the saved record allows.
    if (std::find(completed_errands.begin(), completed_errands.end(), id) !=
        completed_errands.end())
        return Outcome::refusal(Msg::none);
    errand = errand_from_row(ERRANDS[id]);
    return Outcome::success(Msg::errand_accepted,
                            std::string(city_places::title_of(errand->pickup)), errand->item);
}

// ---- Delivery ---------------------------------------------------------------------------

std::string CityJobs::food_target() const {
    // With no order, or a step outside the stops, the target is empty. deliver_food refuses an
    // empty place, so the two can never match.
    if (!food || food->step < 0 || food->step >= static_cast<int64_t>(food->stops.size()))
        return "";
    return food->stops[food->step];
}

// Judged by the current stop, so in order 4 the gate holds at the first stop and is gone at the
// second.
bool CityJobs::needs_contact() const {
    return food && food_target() == OFFICE;
}

// The first call starts the wait, which tick_food counts down; later calls only report how it
// stands and never restart it. The last answer is not reached through deliver_food, which stops
// asking once the wait is over.
Outcome CityJobs::contact_customer() {
    if (!needs_contact()) return Outcome::refusal(Msg::contact_unneeded);
    if (!food->contact_called) {
        food->contact_called = true;
        food->contact_wait = CONTACT_SECONDS;
        return Outcome::success(Msg::contact_called);
    }
    if (food->contact_wait > 0.0) return Outcome::refusal(Msg::customer_coming);
    return Outcome::refusal(Msg::customer_at_door);
}

bool CityJobs::handle_food_motion(Vec2 direction, double speed, bool careful, bool rack) {
    if (!food || !food->hot_soup) return false;
    // A bad or nearly idle input returns before the direction is stored. The last real direction
    // stays, so stopping briefly and setting off another way still counts as a turn.
    if (!is_finite(direction.x) || !is_finite(direction.y) || direction.length() < 0.2)
        return false;
    bool spill = false;
    if (!careful && speed > SPILL_SPEED && spill_cooldown <= 0.0 && food_direction.length() > 0.2) {
        // The signed angle from the last direction to this one; its size alone matters, so left
        // and right turns spill alike. From (1, 0) to (0, 1) the cross product is 1 and the dot
        // product 0, which gives 1.57.
        double turn = exact::atan2(food_direction.cross(direction), food_direction.dot(direction));
        spill = std::abs(turn) > SPILL_TURN;
    }
    // Stored even when moving slowly, carefully or during the cooldown, so that the next turn is
    // measured from the latest input and not from an old one.
    food_direction = direction.normalized();
    if (spill) {
        // A rack cuts the loss to a third. Integrity scales the tip in deliver_food: one spill
        // without a rack leaves 88.
        food->integrity = std::max(0.0, food->integrity - (rack ? 4.0 : 12.0));
        // One second, counted down by tick_food, during which further sharp turns cost nothing.
        // Without it a single swerve could spill on several inputs.
        spill_cooldown = 1.0;
    }
    return spill;
}

void CityJobs::tick_food(double delta) {
    // A bad frame time must not reach a saved clock.
    if (!is_finite(delta) || delta < 0.0) return;
    // Runs down before the check for an order, so the cooldown passes with or without one.
    spill_cooldown = std::max(0.0, spill_cooldown - delta);
    if (!food) return;
    // The cap is the upper bound the saved record accepts for this field.
    food->elapsed = std::min(food->elapsed + delta, CLOCK_MAX);
    food->contact_wait = std::max(0.0, food->contact_wait - delta);
}

// Handles one stop per call. A wrong place gives an empty result; a stop before the last gives
// happened without finished and no pay. The last stop settles the order and empties the slot.
DeliveryResult CityJobs::deliver_food(const std::string& place) {
    DeliveryResult r;
    if (!food || place.empty() || place != food_target()) return r;
    r.happened = true;
    // Arriving at the gated stop places the call by itself, so the player has to try again after
    // the wait. The step does not move while blocked.
    if (needs_contact() && (!food->contact_called || food->contact_wait > 0.0)) {
        r.blocked = true;
        r.outcome = contact_customer();
        return r;
    }
    food->step += 1;
    if (food->step < static_cast<int64_t>(food->stops.size())) return r;
    r.finished = true;
    // Arriving exactly at the limit is still on time.
    r.late = food->elapsed > food->seconds;
    // Being late costs the whole tip but never the base pay. Order 1 on time at integrity 88 with
    // no bonus has a tip of 3000 * 88 / 100 = 2640 and pays 11140. The tip uses the exact
    // integrity, while the result reports it cut to a whole number.
    r.tip = r.late ? 0 : arith::round(static_cast<double>(food->tip) * food->integrity / 100.0);
    r.pay = food->pay + r.tip;
    r.name = food->name;
    r.integrity = arith::trunc(food->integrity);
    r.tip_bonus = food->tip_bonus;
    // Comes last, since the result is filled from the order.
    food.reset();
    return r;
}

// ---- Taxi -------------------------------------------------------------------------------

void CityJobs::handle_taxi_speed(double speed, double delta) {
    // Written as a negated comparison so that a speed that is not a number also returns here.
    if (!trip || !trip->fragile || !(speed > SPEEDING)) return;
    if (!is_finite(delta) || delta <= 0.0) return;
    // Five points per second, whatever the frame rate: two seconds of speeding take 100 down to
    // 90.
    trip->comfort = std::max(0.0, trip->comfort - 5.0 * delta);
}

// Burns fuel for every distance driven, with or without a ride; the ride's clock and distance move
// only while carrying. A bad distance or time becomes zero on its own, so the other value still
// counts.
void CityJobs::drive(double distance, double delta, bool carrying) {
    if (!is_finite(distance) || distance < 0.0) distance = 0.0;
    if (!is_finite(delta) || delta < 0.0) delta = 0.0;
    fuel = std::max(0.0, fuel - FUEL_PER_UNIT * distance);
    if (trip && carrying) {
        trip->elapsed = std::min(trip->elapsed + delta, CLOCK_MAX);
        trip->distance = std::min(trip->distance + distance, DISTANCE_MAX);
    }
}

void CityJobs::bump(bool cushion) {
    if (!trip) return;
    // Every ride loses comfort on a bump, fragile or not; only speeding is limited to the fragile
    // ones.
    trip->comfort = std::max(0.0, trip->comfort - (cushion ? 10.0 : 18.0));
}

// Changes nothing, so it can be asked for repeatedly during a ride.
FareResult CityJobs::fare() const {
    FareResult r;
    if (!trip) return r;
    r.happened = true;
    r.late = trip->elapsed > trip->seconds;
    // Cut to a whole number before the tip is worked out, so the tip agrees with the comfort
    // shown: 81.9 pays as 81.
    r.comfort = arith::trunc(trip->comfort);
    // A late ride keeps 80 percent of the fare and loses the tip. Ride 1 at comfort 82 with no
    // bonus pays 18000 + 4100 = 22100 on time and 14400 when late.
    r.base = r.late ? arith::trunc(static_cast<double>(trip->fare) * 0.8) : trip->fare;
    r.tip =
        r.late
            ? 0
            : arith::round(static_cast<double>(trip->tip) * static_cast<double>(r.comfort) / 100.0);
    r.total = r.base + r.tip;
    return r;
}

void CityJobs::set_fuel(double value) {
    // A value that is not finite leaves the tank as it was.
    if (!is_finite(value)) return;
    fuel = arith::clamp(value, 0.0, 100.0);
}

// ---- Errands ----------------------------------------------------------------------------

std::string CityJobs::errand_target() const {
    if (!errand) return "";
    return errand->stage == "pickup" ? errand->pickup : errand->target;
}

// Takes two successful calls: the first, at the pickup, only changes the stage and so the target;
// the second, at the target, pays and closes the errand.
ErrandResult CityJobs::advance_errand(const std::string& place) {
    ErrandResult r;
    if (!errand || place.empty() || place != errand_target()) return r;
    r.happened = true;
    if (errand->stage == "pickup") {
        errand->stage = "deliver";
        r.outcome = Outcome::success(Msg::errand_collected, errand->item);
        return r;
    }
    r.outcome = Outcome::success(Msg::errand_done);
    r.pay = errand->pay;
    r.name = errand->name;
    // The id and the pay are read before the slot is emptied.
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
    // Starts the new day's count first, so this job is not added to yesterday's.
    sync_day(e.day);
    today_jobs = add_one(today_jobs);
    // The flag, not an exact match on the third job, limits the bonus to once a day; the fourth
    // job and later ones return here.
    if (today_jobs < DAILY_BONUS_JOBS || daily_bonus) return "";
    daily_bonus = true;
    e.earn(DAILY_BONUS, "完成今日三单奖励");
    // Starts with a space so that it can be appended to another message; without a bonus the text
    // is empty.
    return " 今日完成三单，额外奖励 " + spaced_yuan(DAILY_BONUS) + "。";
}

// ---- Saved record -----------------------------------------------------------------------

json CityJobs::dump() const {
    return record::write(FIELDS, *this);
}

Verdict CityJobs::restore(const json& d) {
    // Read into a fresh model, which also has no spill direction or cooldown.
    CityJobs next;
    // A refused record returns before the assignment, so the running jobs stay exactly as they
    // were.
    if (Verdict verdict = record::read(FIELDS, d, next); !verdict) return verdict;
    *this = std::move(next);
    return {};
}
