#include "game/save_envelope.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "model/city_places.h"

namespace save_envelope {

namespace {

constexpr std::array<std::string_view, 13> DELIVERY_STOPS = {
    "",          "home", "shop",   "office",  "clinic", "park",          "newsstand",
    "riverside", "pier", "market", "recycle", "depot",  "driving_school"};
constexpr std::array<std::string_view, 4> STAGES = {"", "pickup", "passenger", "return"};

// A string at `key`, "" when absent; nothing when present but not a string.
std::optional<std::string> optional_text(const json& data, const char* key) {
    const json* v = jsonr::get(data, key);
    if (v == nullptr) return std::string();
    if (!v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

bool truthy(const json* v, bool fallback) {
    if (v == nullptr) return fallback;
    if (v->is_boolean()) return v->get<bool>();
    if (numeric(*v)) return v->get<double>() != 0.0;
    if (v->is_string()) return !v->get<std::string>().empty();
    return !v->is_null();
}

Vec2 clamp_position(Vec2 p, bool room) {
    if (room) return {std::clamp(p.x, 20.0, 980.0), std::clamp(p.y, 20.0, 700.0)};
    return {std::clamp(p.x, 20.0, city_places::SIZE.x - 20.0),
            std::clamp(p.y, 20.0, city_places::SIZE.y - 20.0)};
}

}  // namespace

bool valid_delivery(const std::string& id) {
    return std::find(DELIVERY_STOPS.begin(), DELIVERY_STOPS.end(), id) != DELIVERY_STOPS.end();
}

bool valid_stage(const std::string& stage) {
    return std::find(STAGES.begin(), STAGES.end(), stage) != STAGES.end();
}

json build(CityEconomy& economy, const CityJobs& jobs, const CityLeisure& leisure,
           const CityRewardState& rewards, const RootFields& root) {
    return {
        {"version", CitySave::VERSION},
        {"economy", economy.dump()},
        {"jobs", jobs.dump()},
        {"position", json::array({root.position.x, root.position.y})},
        {"room", root.room},
        {"delivery", root.delivery},
        {"taxi_stage", taxi_stage_name(root.taxi_stage)},
        {"intro_seen", root.intro_seen},
        {"reduced_motion", root.reduced_motion},
        {"tracked_destination", root.tracked_destination},
        {"careful_mode", root.careful_mode},
        {"exploration", leisure.dump()},
        {"reward_ads", rewards.dump()},
    };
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
    economy.debt_plan.sync(economy);
    auto s = std::make_shared<Snapshot>(Snapshot{economy, jobs, leisure, rewards, root});
    return [s] { return build(s->economy, s->jobs, s->leisure, s->rewards, s->root); };
}

std::optional<Restored> check(const json& data) {
    if (!data.is_object()) return std::nullopt;
    const json* economy = jsonr::get(data, "economy");
    const json* position = jsonr::get(data, "position");
    const json* room = jsonr::get(data, "room");
    if (economy == nullptr || !economy->is_object()) return std::nullopt;
    if (position == nullptr || !position->is_array() || position->size() != 2) return std::nullopt;
    if (room == nullptr || !room->is_boolean()) return std::nullopt;
    auto delivery = optional_text(data, "delivery");
    auto stage = optional_text(data, "taxi_stage");
    if (!delivery || !valid_delivery(*delivery)) return std::nullopt;
    if (!stage || !valid_stage(*stage)) return std::nullopt;
    if (!numeric((*position)[0]) || !numeric((*position)[1])) return std::nullopt;

    Restored r;
    r.economy = std::make_unique<CityEconomy>();
    r.jobs = std::make_unique<CityJobs>();
    if (!r.economy->restore(*economy)) return std::nullopt;

    const json* jobs = jsonr::get(data, "jobs");
    if (jobs != nullptr) {
        if (!jobs->is_object() || !r.jobs->restore(*jobs)) return std::nullopt;
    } else if (*stage == "pickup" || *stage == "passenger") {
        // Saves from before the jobs record still carry their trip.
        r.jobs->accept_taxi(0);
    }
    bool has_trip = r.jobs->trip.has_value();
    if ((*stage == "pickup" || *stage == "passenger") != has_trip) return std::nullopt;

    r.leisure = std::make_unique<CityLeisure>();
    const json* exploration = jsonr::get(data, "exploration");
    json empty = json::object();
    if (exploration == nullptr) exploration = &empty;
    if (!exploration->is_object() || !r.leisure->restore(*exploration)) return std::nullopt;
    if (!r.leisure->mode.empty() && (room->get<bool>() || !stage->empty() || !delivery->empty() ||
                                     r.jobs->errand || r.jobs->food))
        return std::nullopt;

    r.rewards = std::make_unique<CityRewardState>();
    const json* rewards = jsonr::get(data, "reward_ads");
    if (rewards == nullptr) rewards = &empty;
    if (!rewards->is_object() || !r.rewards->restore(*rewards)) return std::nullopt;

    r.jobs->sync_day(r.economy->day);
    r.delivery = *delivery;
    if (r.jobs->food) r.delivery = r.jobs->food_target();
    r.taxi_stage = taxi_stage_named(*stage).value_or(TaxiStage::none);
    // A player who was driving is put outside.
    r.room = stage->empty() && room->get<bool>();
    r.position =
        clamp_position({(*position)[0].get<double>(), (*position)[1].get<double>()}, r.room);
    r.driving = !stage->empty() || r.leisure->mode == "race";
    r.intro_seen = truthy(jsonr::get(data, "intro_seen"), true);
    r.reduced_motion = truthy(jsonr::get(data, "reduced_motion"), false);
    const json* tracked = jsonr::get(data, "tracked_destination");
    if (tracked != nullptr && tracked->is_string() &&
        city_places::find_place(tracked->get<std::string>()) != nullptr)
        r.tracked_destination = tracked->get<std::string>();
    r.careful_mode = truthy(jsonr::get(data, "careful_mode"), false);
    return r;
}

}  // namespace save_envelope
