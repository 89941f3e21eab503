/*
 * Translates between the running game's models and the single JSON map a save file holds. On the
 * way out, `snapshot` copies the models and returns a closure that later runs `build` on those
 * copies; on the way in, `check` restores fresh models from the map and cross-checks them. Both
 * directions share the `ROOT` table for the root's own fields, so a field added there is written
 * and read alike. `check` first validates each record, then the combinations between them, and
 * only then derives the final room, position and driving state.
 */
#include "game/save_envelope.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "model/city_places.h"

namespace save_envelope {

namespace {

using record::Verdict;
using record::Where;

// `ROOT` and `valid_delivery` both read this list, so a stop removed here makes older saves naming
// it be refused. The count is spelled out and has to change with the entries.
constexpr std::array<std::string_view, 13> DELIVERY_STOPS = {
    "",          "home", "shop",   "office",  "clinic", "park",          "newsstand",
    "riverside", "pier", "market", "recycle", "depot",  "driving_school"};
constexpr std::array<std::string_view, 4> STAGES = {"", "pickup", "passenger", "return"};

// A null pointer means no value at all and gives the fallback, while a JSON null is false. Strings
// count by length alone, so "false" is true, and so is an array or a map, even an empty one.
bool truthy(const json* v, bool fallback) {
    if (v == nullptr) return fallback;
    if (v->is_boolean()) return v->get<bool>();
    if (numeric(*v)) return v->get<double>() != 0.0;
    if (v->is_string()) return !v->get<std::string>().empty();
    return !v->is_null();
}

// Keeps the point 20 units off each edge except the room's lower bound, which is fixed at 700: in
// the room, (5, 900) becomes (20, 700).
Vec2 clamp_position(Vec2 p, bool room) {
    if (room) return {std::clamp(p.x, 20.0, 980.0), std::clamp(p.y, 20.0, 700.0)};
    return {std::clamp(p.x, 20.0, city_places::SIZE.x - 20.0),
            std::clamp(p.y, 20.0, city_places::SIZE.y - 20.0)};
}

// The player's point. Play keeps it inside the city; a point a little outside (up to a
// whole city's width or height beyond an edge) is clamped back in, anything further is no
// place the game put the player.
struct Point {
    static constexpr Vec2 LOW{-city_places::SIZE.x, -city_places::SIZE.y};
    static constexpr Vec2 HIGH{2 * city_places::SIZE.x, 2 * city_places::SIZE.y};

    Verdict read(const json& v, Vec2& out, const Where& at) const {
        // The shape has to be settled before `v[0]` and `v[1]` are touched, since indexing a const
        // JSON array past its end is not checked.
        if (Verdict bad = record::List<record::Real>::shape(v, 2, 2, at); !bad) return bad;
        Vec2 p;
        if (Verdict bad = record::Real{LOW.x, HIGH.x}.read(v[0], p.x, Where(at, size_t{0})); !bad)
            return bad;
        if (Verdict bad = record::Real{LOW.y, HIGH.y}.read(v[1], p.y, Where(at, size_t{1})); !bad)
            return bad;
        // Assigned only once both coordinates have passed, so a refusal leaves the caller's point
        // as it was.
        out = p;
        return {};
    }
    json write(Vec2 p) const { return json::array({p.x, p.y}); }
};

// A setting: read leniently and never refused, since a garbled one only falls back.
struct Setting {
    Verdict read(const json& v, bool& out, const Where&) const {
        out = truthy(&v, out);
        return {};
    }
    json write(bool v) const { return v; }
};

// The destination chosen for guidance: kept only when it is a place of the city.
struct Place {
    Verdict read(const json& v, std::string& out, const Where&) const {
        // An unknown name or a value that is not text becomes an empty string instead of refusing
        // the save.
        bool known = v.is_string() && city_places::find_place(v.get<std::string>()) != nullptr;
        out = known ? v.get<std::string>() : std::string();
        return {};
    }
    json write(const std::string& v) const { return v; }
};

// The root's own fields of the envelope.
constexpr auto ROOT = std::tuple{
    record::field("position", &RootFields::position, Point{}),
    record::flag("room", &RootFields::room),
    record::text("delivery", &RootFields::delivery, record::Text::one_of(DELIVERY_STOPS))
        .optional(),
    record::text("taxi_stage", &RootFields::taxi_stage, record::Text::one_of(STAGES)).optional(),
    // A save without the key counts as having seen the intro: see `check`.
    record::field("intro_seen", &RootFields::intro_seen, Setting{}).optional(),
    record::field("reduced_motion", &RootFields::reduced_motion, Setting{}).optional(),
    record::field("tracked_destination", &RootFields::tracked_destination, Place{}).optional(),
    record::field("careful_mode", &RootFields::careful_mode, Setting{}).optional(),
};

}  // namespace

bool valid_delivery(const std::string& id) {
    return std::find(DELIVERY_STOPS.begin(), DELIVERY_STOPS.end(), id) != DELIVERY_STOPS.end();
}

bool valid_stage(const std::string& stage) {
    return std::find(STAGES.begin(), STAGES.end(), stage) != STAGES.end();
}

json build(CityEconomy& economy, const CityJobs& jobs, const CityLeisure& leisure,
           const CityRewardState& rewards, const RootFields& root) {
    // These keys have to match the ones `check` looks up; leisure is stored as "exploration".
    json envelope = {
        {"version", CitySave::VERSION},  {"economy", economy.dump()},    {"jobs", jobs.dump()},
        {"exploration", leisure.dump()}, {"reward_ads", rewards.dump()},
    };
    // The root's fields land at the top level beside the model records, so a name in `ROOT` must
    // not repeat one of the keys above.
    record::write(ROOT, root, envelope);
    return envelope;
}

namespace {

// Everything one save holds, copied on the game thread: the writer builds the envelope from
// these while the game plays on.
struct Snapshot {
    CityEconomy economy;
    CityJobs jobs;
    CityLeisure leisure;
    CityRewardState rewards;
    RootFields root;
};

}  // namespace

CitySave::Build snapshot(CityEconomy& economy, const CityJobs& jobs, const CityLeisure& leisure,
                         const CityRewardState& rewards, const RootFields& root) {
    // Done on the live economy because the later dump works on a copy, and whatever it syncs there
    // never comes back to the game.
    economy.debt_plan.sync(economy);
    // Copies of the closure share this one snapshot, and the models are freed with the last of
    // them. The pointer also lets the const lambda pass the economy to `build`, which takes it as
    // non-const.
    auto s = std::make_shared<Snapshot>(Snapshot{economy, jobs, leisure, rewards, root});
    return [s] { return build(s->economy, s->jobs, s->leisure, s->rewards, s->root); };
}

record::Outcome<Restored> check(const json& data) {
    const Where top;
    if (!data.is_object()) return Verdict::refuse(top, "not a map");
    const json* economy = jsonr::get(data, "economy");
    if (economy == nullptr) return Verdict::refuse(Where(top, "economy"), "missing");
    if (!economy->is_object()) return Verdict::refuse(Where(top, "economy"), "not a map");
    RootFields saved;
    // Set before the read because `RootFields` starts it at false; a key present in the file
    // overrides it.
    saved.intro_seen = true;
    if (Verdict v = record::read(ROOT, data, saved); !v) return v;
    const std::string& stage = saved.taxi_stage;

    Restored r;
    r.economy = std::make_unique<CityEconomy>();
    r.jobs = std::make_unique<CityJobs>();
    if (Verdict v = r.economy->restore(*economy); !v) return v.within("economy");

    const json* jobs = jsonr::get(data, "jobs");
    if (jobs != nullptr) {
        if (Verdict v = r.jobs->restore(*jobs); !v) return v.within("jobs");
    } else if (stage == "pickup" || stage == "passenger") {
        // Saves from before the jobs record still carry their trip.
        r.jobs->accept_taxi(0);
    }
    // Taken after the branch above, so a trip made for an older save counts too. Stage and trip
    // must agree both ways: "pickup" without a trip is refused at `taxi_stage`, and "return" with
    // one at `jobs.trip`.
    bool has_trip = r.jobs->trip.has_value();
    if ((stage == "pickup" || stage == "passenger") && !has_trip)
        return Verdict::refuse(Where(top, "taxi_stage"),
                               json(stage).dump() + " without a taxi ride in jobs");
    if (has_trip && stage != "pickup" && stage != "passenger")
        return Verdict::refuse(Where(Where(top, "jobs"), "trip"),
                               "a taxi ride while taxi_stage is " + json(stage).dump());

    // A save without "exploration" or "reward_ads" is restored from this empty map, so the model's
    // own `restore` still decides what that means.
    static const json empty = json::object();
    r.leisure = std::make_unique<CityLeisure>();
    const json* exploration = jsonr::get(data, "exploration");
    if (Verdict v = r.leisure->restore(exploration ? *exploration : empty); !v)
        return v.within("exploration");
    // A running activity excludes the room, a delivery, an errand, a food order and every taxi
    // stage, even "return", which needs no trip. The first conflict found is the one reported.
    if (const Activity mode = r.leisure->mode; mode != Activity::none) {
        const std::string running = std::string(" while ") + CityLeisure::describe(mode) + " runs";
        if (saved.room)
            return Verdict::refuse(Where(top, "room"), "inside the noodle shop" + running);
        if (!stage.empty())
            return Verdict::refuse(Where(top, "taxi_stage"), json(stage).dump() + running);
        if (!saved.delivery.empty())
            return Verdict::refuse(Where(top, "delivery"), json(saved.delivery).dump() + running);
        if (r.jobs->errand)
            return Verdict::refuse(Where(Where(top, "jobs"), "errand"), "an errand" + running);
        if (r.jobs->food)
            return Verdict::refuse(Where(Where(top, "jobs"), "food"), "a food order" + running);
    }

    r.rewards = std::make_unique<CityRewardState>();
    const json* rewards = jsonr::get(data, "reward_ads");
    if (Verdict v = r.rewards->restore(rewards ? *rewards : empty); !v)
        return v.within("reward_ads");

    // Takes its day from the restored economy, so it has to follow both restores.
    r.jobs->sync_day(r.economy->day);
    r.delivery = saved.delivery;
    // A food order in progress decides the destination, replacing whatever delivery the file
    // named.
    if (r.jobs->food) r.delivery = r.jobs->food_target();
    r.taxi_stage = taxi_stage_named(stage).value_or(TaxiStage::none);
    // A player who was driving is put outside.
    r.room = stage.empty() && saved.room;
    // Uses the corrected `r.room`, not the saved flag: a save with `room` true and stage "pickup"
    // is clamped to the city's bounds, not the room's.
    r.position = clamp_position(saved.position, r.room);
    // Any taxi stage counts as driving, "return" included; among the activities only the race
    // does.
    r.driving = !stage.empty() || r.leisure->mode == Activity::race;
    r.intro_seen = saved.intro_seen;
    r.reduced_motion = saved.reduced_motion;
    r.tracked_destination = saved.tracked_destination;
    r.careful_mode = saved.careful_mode;
    return r;
}

}  // namespace save_envelope
