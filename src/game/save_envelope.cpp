#include "game/save_envelope.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "game/city_game.h"
#include "model/city_places.h"

namespace save_envelope {

namespace {

using record::Verdict;
using record::Where;

constexpr std::array<std::string_view, 13> DELIVERY_STOPS = {
    "",          "home", "shop",   "office",  "clinic", "park",          "newsstand",
    "riverside", "pier", "market", "recycle", "depot",  "driving_school"};
constexpr std::array<std::string_view, 4> STAGES = {"", "pickup", "passenger", "return"};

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

// The player's point. Play keeps it inside the city; a point a little outside (up to a
// whole city's width or height beyond an edge) is clamped back in, anything further is no
// place the game put the player.
struct Point {
    static constexpr Vec2 LOW{-city_places::SIZE.x, -city_places::SIZE.y};
    static constexpr Vec2 HIGH{2 * city_places::SIZE.x, 2 * city_places::SIZE.y};

    Verdict read(const json& v, Vec2& out, const Where& at) const {
        if (Verdict bad = record::List<record::Real>::shape(v, 2, 2, at); !bad) return bad;
        Vec2 p;
        if (Verdict bad = record::Real{LOW.x, HIGH.x}.read(v[0], p.x, Where(at, size_t{0})); !bad)
            return bad;
        if (Verdict bad = record::Real{LOW.y, HIGH.y}.read(v[1], p.y, Where(at, size_t{1})); !bad)
            return bad;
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
    json envelope = {
        {"version", VERSION},           {"economy", economy.dump()},
        {"jobs", jobs.dump()},          {"exploration", leisure.dump()},
        {"reward_ads", rewards.dump()},
    };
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
    economy.debt_plan.sync(economy);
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
    bool has_trip = r.jobs->trip.has_value();
    if ((stage == "pickup" || stage == "passenger") && !has_trip)
        return Verdict::refuse(Where(top, "taxi_stage"),
                               json(stage).dump() + " without a taxi ride in jobs");
    if (has_trip && stage != "pickup" && stage != "passenger")
        return Verdict::refuse(Where(Where(top, "jobs"), "trip"),
                               "a taxi ride while taxi_stage is " + json(stage).dump());

    static const json empty = json::object();
    r.leisure = std::make_unique<CityLeisure>();
    const json* exploration = jsonr::get(data, "exploration");
    if (Verdict v = r.leisure->restore(exploration ? *exploration : empty); !v)
        return v.within("exploration");
    if (const std::string& mode = r.leisure->mode; !mode.empty()) {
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

    r.jobs->sync_day(r.economy->day);
    r.delivery = saved.delivery;
    if (r.jobs->food) r.delivery = r.jobs->food_target();
    r.taxi_stage = stage;
    // A player who was driving is put outside.
    r.room = stage.empty() && saved.room;
    r.position = clamp_position(saved.position, r.room);
    r.driving = !stage.empty() || r.leisure->mode == "race";
    r.intro_seen = saved.intro_seen;
    r.reduced_motion = saved.reduced_motion;
    r.tracked_destination = saved.tracked_destination;
    r.careful_mode = saved.careful_mode;
    return r;
}

}  // namespace save_envelope

// ---- the root's saving and restoring ----

namespace {

constexpr const char* SAVE_FAILED = "存档未写入，请检查存储空间，稍后会自动重试。";
constexpr const char* FROM_BACKUP = "存档文件不见了，已从备份恢复进度。";

// This moment of the game, for the writer.
CitySave::Build save_of(CityGame& g) {
    save_envelope::RootFields root{g.player->position(),  g.room,        g.delivery,
                                   g.taxi_stage,          g.intro_seen,  g.reduced_motion,
                                   g.tracked_destination, g.careful_mode};
    return save_envelope::snapshot(*g.economy, *g.jobs, *g.explore->state, *g.ads->state, root);
}

}  // namespace

bool CityGame::_save() {
    // During shutdown the body may already be gone.
    if (!player || !hud) return false;
    return store.save_now(save_of(*this));
}

void CityGame::_queue_save() {
    if (!player || !hud) return;
    store.queue(save_of(*this));
}

void CityGame::_report_saves() {
    if (!hud) return;
    if (store.from_backup) {
        store.from_backup = false;
        hud->toast(FROM_BACKUP);
    }
    if (store.take_failures() > 0) hud->toast(SAVE_FAILED);
}

void CityGame::_quit_unsaved() {
    closing_ = true;
    app.quit(0);
}

void CityGame::_close_with_save(bool signalled) {
    if (_save()) {
        closing_ = true;
        app.quit(0);
        return;
    }
    if (signalled || !hud) {
        // Nobody can answer a dialog: say it where a launcher or a terminal sees it.
        const char* why = store.blocked ? "halfway: %s was refused at start and is kept; this "
                                          "session is not saved\n"
                                        : "halfway: the save could not be written to %s; the "
                                          "last save is kept\n";
        std::fprintf(stderr, why, store.target().c_str());
        closing_ = true;
        app.quit(1);
        return;
    }
    if (store.blocked) {
        hud->dialog("这次的进度不会保存",
                    "原存档异常，已保留文件，本次临时游玩不会覆盖它。\n"
                    "现在退出，这次玩的进度不会留下。",
                    {{"退出游戏", "quit_unsaved"}, {"继续逛街", "continue"}});
        return;
    }
    hud->dialog("存档没有写入",
                "刚才的进度没能写进存档，可能是存储空间不足。\n"
                "可以腾出空间后再试一次；不保存直接退出，下次会从上一次成功保存的进度继续。",
                {{"再试一次", "save_retry"}, {"不保存，直接退出", "quit_unsaved"}});
}

void CityGame::_restore() {
    json data = store.load_data();
    if (data.empty()) {
        // The store read no save it could use; on a first start there is none to read.
        if (store.blocked)
            std::fprintf(stderr,
                         "halfway: %s was refused at start and is kept: it cannot be read as a "
                         "save of this game\n",
                         store.target().c_str());
        return;
    }
    auto restored = save_envelope::check(data);
    if (!restored) {
        // Said where a launcher or a terminal sees it; the player's toast tells it too.
        std::fprintf(stderr, "halfway: %s was refused at start and is kept: %s\n",
                     (store.from_backup ? store.bak_path() : store.target()).c_str(),
                     restored.reason().c_str());
        // A refused backup is refused like the save: the start-up toast tells it.
        store.blocked = true;
        store.from_backup = false;
        return;
    }
    ads->state = std::move(restored->rewards);
    explore->state = std::move(restored->leisure);
    economy = std::move(restored->economy);
    jobs = std::move(restored->jobs);
    delivery = restored->delivery;
    taxi_stage = restored->taxi_stage;
    room = restored->room;
    world->switch_room(room);
    player->jump_to(restored->position);
    player->set_bounds(room);
    player->set_driving(restored->driving);
    player->snap_camera();
    intro_seen = restored->intro_seen;
    reduced_motion = restored->reduced_motion;
    tracked_destination = restored->tracked_destination;
    careful_mode = restored->careful_mode;
}
