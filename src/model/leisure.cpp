/*
 * Keeps the player's side activities: three timed games (fishing, cargo sorting and a cone
 * course), place stamps, and scrap that is picked up and sold. A game runs from start() through
 * tick() and, for fishing and cargo, action(), until finish() settles it; mode says which game
 * runs, while clock, phase and step hold its progress. finish() must run while mode still names
 * the game, because the pay and the told details depend on it. No method here touches the player's
 * money: pay is returned in a LeisureResult. dump() and restore() share one field table, and
 * restore() also checks that the fields agree with each other.
 */
#include "model/leisure.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <utility>

#include "core/arith.h"
#include "model/city_places.h"
#include "model/district_tables.h"

namespace {

using district_tables::BINS;
using district_tables::BOXES;
using district_tables::COURSE;
using district_tables::GOODS;
using district_tables::SALVAGE;
using district_tables::STAMPS;

// Bounds the four duplicate-free lists when a record is read: picked, stamps, fish_album and
// delivered.
constexpr size_t LIST_MAX = 12;

// If the place table has no pier, this gives NO_TARGET, and tick() then measures the fishing range
// from that point.
Vec2 pier_point() {
    const city_places::Place* p = city_places::find_place("pier");
    return p ? p->pos : CityLeisure::NO_TARGET;
}

template <class List, class T>
bool has(const List& list, const T& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

bool is_stamp(std::string_view id) {
    return has(STAMPS, id);
}

// Every landing has its species in the table.
const FishSpecies& species_landed(Landing landing) {
    // The first species is only a fallback so that the reference returned is always valid.
    for (const FishSpecies& s : CityLeisure::SPECIES)
        if (s.landing == landing) return s;
    return CityLeisure::SPECIES.front();
}

bool is_species(std::string_view name) {
    for (const FishSpecies& s : CityLeisure::SPECIES)
        if (s.name == name) return true;
    return false;
}

// ---- the saved record ----

using record::Verdict;
using record::Where;

// Makes a whole-number field refuse a fraction instead of accepting it in some rounded form.
constexpr auto strict = jsonr::Fraction::refuse;

bool species_name(std::string_view name) {
    return is_species(name);
}

// By Activity: the names the save and the day's counters use.
constexpr std::array<std::string_view, 4> MODES{"", "fish", "cargo", "race"};
// The empty phase belongs to no running game: the field table accepts it, and consistent() refuses
// it while a game runs.
constexpr std::array<std::string_view, 5> PHASES{"", "wait", "bite", "reel", "active"};

// The upper bounds come from the same limit() that start() checks, so a count reached in play can
// be read back.
constexpr auto ATTEMPTS = record::nested<LeisureAttempts>(std::tuple{
    record::whole("fish", &LeisureAttempts::fish, 0, CityLeisure::limit("fish"), strict),
    record::whole("cargo", &LeisureAttempts::cargo, 0, CityLeisure::limit("cargo"), strict),
    record::whole("race", &LeisureAttempts::race, 0, CityLeisure::limit("race"), strict),
});

// Whole-valued numbers: the file gives them back as reals, and a fraction is no value the
// record ever held. Every key is required.
constexpr auto FIELDS = std::tuple{
    record::whole("day", &CityLeisure::day, 1, CityLeisure::DAY_MAX, strict),
    record::field("picked", &CityLeisure::picked,
                  record::unique_list(record::Whole{0, SALVAGE.size() - 1, strict}, LIST_MAX)),
    record::whole("scrap", &CityLeisure::scrap, 0, CityLeisure::SCRAP_MAX, strict),
    record::field("stamps", &CityLeisure::stamps,
                  record::unique_list(record::Text::one_of(STAMPS), LIST_MAX)),
    record::flag("passport_paid", &CityLeisure::passport_paid),
    record::field(
        "fish_album", &CityLeisure::fish_album,
        record::unique_list(record::Text::that(species_name, "no fish of the album"), LIST_MAX)),
    record::field("attempts", &CityLeisure::attempts, ATTEMPTS),
    record::whole("race_paid", &CityLeisure::race_paid, 0, CityLeisure::RACE_TOP_TIER, strict),
    // A finished course is faster than its limit; a bumped one a little slower.
    record::real("best_race", &CityLeisure::best_race, 0.0, 65.0),
    record::named("mode", &CityLeisure::mode, MODES),
    record::real("clock", &CityLeisure::clock, 0.0, CityLeisure::CLOCK_MAX),
    record::text("phase", &CityLeisure::phase, record::Text::one_of(PHASES)),
    record::whole("step", &CityLeisure::step, 0, 6, strict),
    record::whole("hits", &CityLeisure::hits, 0, 2, strict),
    record::whole("mistakes", &CityLeisure::mistakes, 0, CityLeisure::MISTAKES_MAX, strict),
    record::whole("carrying", &CityLeisure::carrying, -1, BOXES.size() - 1, strict),
    record::field("delivered", &CityLeisure::delivered,
                  record::unique_list(record::Whole{0, BOXES.size() - 1, strict}, LIST_MAX)),
    // 2.5 and up to 2.4 more.
    record::real("wait_time", &CityLeisure::wait_time, 2.0, 5.0),
    record::whole("cargo_seed", &CityLeisure::cargo_seed, 0, 2, strict),
};

// What the fields mean together: the running activity's phase and step, and a box in hand.
Verdict consistent(const CityLeisure& l) {
    // Runs after every field has passed its own bounds, so only combinations of values are judged
    // here.
    const Where top;
    const std::string running = std::string(" while ") + CityLeisure::describe(l.mode) + " runs";
    // finish() does not reset step, so a completed course may leave 6 behind. That value is
    // refused only while the race is still running.
    if (l.mode == Activity::race && l.step >= 6)
        return Verdict::refuse(Where(top, "step"), "6" + running);
    bool fishing_phase = l.phase == "wait" || l.phase == "bite" || l.phase == "reel";
    if ((l.mode == Activity::fish && !fishing_phase) ||
        ((l.mode == Activity::cargo || l.mode == Activity::race) && l.phase != "active"))
        return Verdict::refuse(Where(top, "phase"), json(l.phase).dump() + running);
    // A fish is landed at its last hit and lost at its last slip: neither count stands
    // there while the fishing runs (one more would pass the record's bounds).
    if (l.mode == Activity::fish && l.hits >= CityLeisure::FISH_HITS_TO_LAND)
        return Verdict::refuse(Where(top, "hits"), std::to_string(l.hits) + running);
    if (l.mode == Activity::fish && l.mistakes >= CityLeisure::FISH_MISSES_TO_LOSE)
        return Verdict::refuse(Where(top, "mistakes"), std::to_string(l.mistakes) + running);
    // finish() empties the hands whatever the game, so a carried box can only belong to a running
    // shift.
    if (l.carrying >= 0 && l.mode != Activity::cargo)
        return Verdict::refuse(Where(top, "carrying"), "a box outside the cargo shift");
    // Delivering such a box again would list it twice, and finish() pays by the length of that
    // list.
    if (l.carrying >= 0 && has(l.delivered, l.carrying))
        return Verdict::refuse(Where(top, "carrying"),
                               std::to_string(l.carrying) + " is a box already delivered");
    return {};
}

}  // namespace

// The pointer leads into this object, so start() can raise the count through it. An unknown or
// empty kind gives nullptr.
int64_t* LeisureAttempts::find(std::string_view kind) {
    if (kind == "fish") return &fish;
    if (kind == "cargo") return &cargo;
    if (kind == "race") return &race;
    return nullptr;
}

// The const_cast only lets find() be reused; the slot is read and never written. An unknown kind
// counts as 0.
int64_t LeisureAttempts::count(std::string_view kind) const {
    int64_t* slot = const_cast<LeisureAttempts*>(this)->find(kind);
    return slot ? *slot : 0;
}

// Clears what is counted per day. Any different valid day does this, an earlier one too, while
// repeating the current day changes nothing. Scrap, stamps, the album and the best race time carry
// over.
void CityLeisure::sync_day(int64_t value) {
    // A day the save could not take back is a caller's fault; keep the current one.
    if (value < 1 || value > DAY_MAX || value == day) return;
    day = value;
    picked.clear();
    attempts = {};
    race_paid = 0;
}

// An unknown id or a stamp already held gives an empty result, so calling this again at the same
// place is harmless.
LeisureResult CityLeisure::discover(std::string_view id) {
    if (!is_stamp(id) || has(stamps, id)) return {};
    stamps.emplace_back(id);
    int64_t reward = 0;
    // Stamps are unique and all come from STAMPS, so equal sizes mean the set is complete.
    // passport_paid is saved, which keeps the reward to a single payment.
    if (stamps.size() == STAMPS.size() && !passport_paid) {
        passport_paid = true;
        reward = PASSPORT_REWARD;
    }
    std::string title(city_places::title_of(id));
    LeisureResult r;
    r.outcome = Outcome::success(Msg::stamp_found, title, static_cast<int64_t>(stamps.size()),
                                 static_cast<int64_t>(STAMPS.size()), reward);
    r.pay = reward;
    r.name = "走遍四区探索奖励";
    return r;
}

// Returns the first unpicked piece in table order that is within reach, not the nearest one, or -1
// if there is none.
int CityLeisure::nearby_scrap(Vec2 pos) const {
    for (size_t i = 0; i < SALVAGE.size(); ++i)
        if (!has(picked, static_cast<int>(i)) && pos.distance_to(SALVAGE[i]) < SCRAP_REACH)
            return static_cast<int>(i);
    return -1;
}

LeisureResult CityLeisure::collect(Vec2 pos) {
    int index = nearby_scrap(pos);
    // A full backpack leaves the piece in the street for later.
    if (index < 0 || scrap >= SCRAP_MAX) return {};
    // The index stays listed until sync_day() clears it, so a piece can be taken once a day.
    picked.push_back(index);
    scrap += 1;
    LeisureResult r;
    r.outcome = Outcome::success(Msg::scrap_picked, scrap);
    return r;
}

LeisureResult CityLeisure::sell_scrap() {
    LeisureResult r;
    if (scrap <= 0) {
        r.outcome = Outcome::refusal(Msg::no_scrap);
        return r;
    }
    // The count is copied before scrap is cleared, since both the message and the pay need it.
    int64_t count = scrap;
    scrap = 0;
    r.outcome = Outcome::success(Msg::scrap_sold, count, count * SCRAP_PRICE);
    r.pay = count * SCRAP_PRICE;
    r.name = "夜市旧物回收";
    return r;
}

// The enum value is the index into MODES, so the two must keep the same order.
std::string_view activity_name(Activity a) {
    return MODES[static_cast<size_t>(a)];
}

// The reverse of activity_name(). An empty name matches entry 0 and gives that activity, not
// nullopt.
std::optional<Activity> activity_named(std::string_view name) {
    for (size_t i = 0; i < MODES.size(); ++i)
        if (MODES[i] == name) return static_cast<Activity>(i);
    return std::nullopt;
}

const char* CityLeisure::describe(Activity mode) {
    switch (mode) {
        case Activity::fish:
            return "the fishing";
        case Activity::cargo:
            return "the cargo shift";
        case Activity::race:
            return "the cone course";
        default:
            return "no activity";
    }
}

// Begins a game only when none is running, the kind is known and today's attempts are not used up.
// A refusal changes nothing.
Outcome CityLeisure::start(std::string_view kind) {
    int64_t* count = attempts.find(kind);
    // An unknown kind gets the same refusal as a running game.
    if ((mode != Activity::none) || count == nullptr) return Outcome::refusal(Msg::activity_busy);
    if (*count >= limit(kind)) return Outcome::refusal(Msg::activity_spent);
    // The attempt counts from here, however the activity ends.
    *count += 1;
    mode = activity_named(kind).value_or(Activity::none);
    clock = 0.0;
    phase = kind == "fish" ? "wait" : "active";
    step = 0;
    hits = 0;
    mistakes = 0;
    carrying = -1;
    delivered.clear();
    // The wait is computed, not random, and lies from 2.5 to just under 4.9 seconds, inside the
    // record's bounds. The fish count already includes this attempt: on day 2 the second try gives
    // 1.42 + 2.62 = 4.04, which leaves 1.64 after fmod, so the bite comes after 4.14 seconds.
    wait_time =
        2.5 +
        std::fmod(static_cast<double>(day) * 0.71 + static_cast<double>(attempts.fish) * 1.31, 2.4);
    // Shifts which goods each box holds from day to day: day 4 gives 1, day 6 gives 0.
    cargo_seed = static_cast<int>(day % 3);
    return Outcome::success(Msg::activity_started);
}

// Folds the clock into a marker that runs from 0 to 1 and back: a remainder of 0.4 stays 0.4,
// while 1.5 becomes 0.5. The negated test also turns NaN into 0.
double CityLeisure::fish_cursor() const {
    double r = std::fmod(clock * FISH_CURSOR_RATE, 2.0);
    if (!(r >= 0.0)) return 0.0;
    return r <= 1.0 ? r : 2.0 - r;
}

// Box 4 with seed 2 gives 6 % 3 = 0. Adding 3 before the second remainder keeps a negative index
// in range: -1 with seed 0 gives 2.
int CityLeisure::cargo_kind(int index) const {
    return ((index + cargo_seed) % 3 + 3) % 3;
}

Vec2 CityLeisure::target() const {
    if (mode == Activity::race) return COURSE[static_cast<size_t>(std::clamp(step, 0, 5))];
    if (mode == Activity::cargo) {
        // With a box in hand the goal is the bin for its goods; otherwise it is the first box not
        // yet delivered.
        if (carrying >= 0) return BINS[static_cast<size_t>(cargo_kind(carrying))];
        for (size_t i = 0; i < BOXES.size(); ++i)
            if (!has(delivered, static_cast<int>(i))) return BOXES[i];
        return NO_TARGET;
    }
    if (mode == Activity::fish) return pier_point();
    return NO_TARGET;
}

LeisureResult CityLeisure::tick(double delta, Vec2 pos) {
    // Writing the test as !(delta > 0.0) refuses NaN along with zero and negative steps, so the
    // clock never runs backwards.
    if ((mode == Activity::none) || !(delta > 0.0) || !std::isfinite(delta)) return {};
    // Every limit is far below the cap; it only keeps one absurd frame from spoiling the save.
    clock = std::min(clock + delta, CLOCK_MAX);
    if (mode == Activity::fish) {
        // Tested before the phases, so leaving the spot ends the fishing even on the frame of a
        // bite.
        if (pos.distance_to(pier_point()) > FISH_SPOT_RANGE)
            return finish(false, Msg::fish_left_spot);
        if (phase == "wait" && clock >= wait_time) {
            phase = "bite";
            // Each phase times itself from zero, so the bite window does not include the wait.
            clock = 0.0;
        } else if (phase == "bite" && clock > FISH_BITE_WINDOW) {
            return finish(false, Msg::fish_got_away);
        } else if (phase == "reel" && clock > FISH_REEL_LIMIT) {
            return finish(false, Msg::reel_too_slow);
        }
        return {};
    }
    if (mode == Activity::cargo) {
        // Running out of time is the normal end of a shift and counts as a success; finish() pays
        // for the boxes sorted so far.
        if (clock >= CARGO_SHIFT) return finish(true, Msg::shift_over);
        return {};
    }
    if (mode == Activity::race) {
        // The limit comes before the gate, so touching the last gate on the frame when time runs
        // out still fails.
        if (clock >= RACE_LIMIT) return finish(false, Msg::race_timeout);
        size_t gate = static_cast<size_t>(std::clamp(step, 0, 5));
        // Only the current gate counts, so gates must be taken in order, at most one per tick.
        if (pos.distance_to(COURSE[gate]) < RACE_REACH) {
            step = static_cast<int>(gate) + 1;
            if (step >= static_cast<int>(COURSE.size())) return finish(true, Msg::course_done);
            LeisureResult r;
            r.outcome = Outcome::success(Msg::gate_passed, static_cast<int64_t>(step),
                                         static_cast<int64_t>(COURSE.size()));
            return r;
        }
    }
    return {};
}

// The race has no button action; its progress comes from the position given to tick().
LeisureResult CityLeisure::action(Vec2 pos) {
    if (mode == Activity::fish) return _fish_action();
    if (mode == Activity::cargo) return _cargo_action(pos);
    return {};
}

// Pressing while the float is still costs nothing. A press during the bite hooks the fish, and
// later presses are judged by the marker's position.
LeisureResult CityLeisure::_fish_action() {
    LeisureResult r;
    if (phase == "wait") {
        r.outcome = Outcome::refusal(Msg::float_still);
    } else if (phase == "bite") {
        phase = "reel";
        clock = 0.0;
        r.outcome = Outcome::success(Msg::fish_hooked);
    } else if (phase == "reel") {
        double cursor = fish_cursor();
        if (cursor >= FISH_GREEN_LOW && cursor <= FISH_GREEN_HIGH) {
            hits += 1;
            if (hits >= FISH_HITS_TO_LAND) return finish(true, Msg::fish_landed);
            // Restarts the reel limit and also sends the marker back to 0, since fish_cursor() is
            // driven by the same clock.
            clock = 0.0;
            r.outcome = Outcome::success(Msg::line_held);
        } else {
            // The clock runs on: a slip costs time as well.
            mistakes += 1;
            if (mistakes >= FISH_MISSES_TO_LOSE) return finish(false, Msg::fish_pulled_off);
            r.outcome = Outcome::success(Msg::fish_slipped);
        }
    }
    return r;
}

// One button both lifts and drops: with empty hands it looks for a box, otherwise for a bin.
LeisureResult CityLeisure::_cargo_action(Vec2 pos) {
    LeisureResult r;
    if (carrying < 0) {
        for (size_t i = 0; i < BOXES.size(); ++i) {
            int index = static_cast<int>(i);
            if (has(delivered, index) || pos.distance_to(BOXES[i]) >= CARGO_REACH) continue;
            carrying = index;
            std::string goods(GOODS[static_cast<size_t>(cargo_kind(index))]);
            r.outcome = Outcome::success(Msg::box_lifted, goods);
            return r;
        }
        r.outcome = Outcome::refusal(Msg::no_box_near);
        return r;
    }
    // The right bin is tested first, so it wins where the reach of two bins overlaps.
    size_t bin = static_cast<size_t>(cargo_kind(carrying));
    if (pos.distance_to(BINS[bin]) < CARGO_BIN_REACH) {
        // The box must be listed before finish() runs, because the pay and the bonus for all boxes
        // are taken from this list.
        delivered.push_back(carrying);
        carrying = -1;
        if (delivered.size() >= BOXES.size()) return finish(true, Msg::boxes_all_sorted);
        r.outcome = Outcome::success(Msg::box_sorted, static_cast<int64_t>(delivered.size()),
                                     static_cast<int64_t>(BOXES.size()));
        return r;
    }
    // This search only picks the message. A wrong bin costs nothing and the box stays in hand.
    for (size_t k = 0; k < BINS.size(); ++k) {
        if (k != bin && pos.distance_to(BINS[k]) < CARGO_BIN_REACH) {
            r.outcome = Outcome::refusal(Msg::wrong_bin);
            return r;
        }
    }
    r.outcome = Outcome::refusal(Msg::bin_far);
    return r;
}

void CityLeisure::bump() {
    if (mode != Activity::race) return;
    // The penalty is added time, so a bump can cost a pay tier or push the clock past the limit at
    // the next tick. Both caps keep the values within the record's bounds.
    clock = std::min(clock + RACE_BUMP_PENALTY, CLOCK_MAX);
    mistakes = std::min(mistakes + 1, MISTAKES_MAX);
}

// Settles the running game and returns its pay. With no game running it returns an empty result,
// so a second call cannot pay twice.
LeisureResult CityLeisure::finish(bool success, Msg reason) {
    if (mode == Activity::none) return {};
    LeisureResult r;
    r.ended = mode;
    r.success = success;
    std::vector<Outcome::Arg> told;  // what the kind tells, after the reason and the pay
    if (mode == Activity::cargo) {
        // A shift is paid per box sorted, however it ends.
        int64_t n = static_cast<int64_t>(delivered.size());
        // A box still in hand is not counted. The quick bonus comes on top of the bonus for all
        // boxes and needs both conditions.
        bool all = delivered.size() >= BOXES.size();
        r.pay = CARGO_PER_BOX * n;
        if (all) r.pay += CARGO_ALL_BONUS;
        if (all && clock <= CARGO_QUICK_TIME) r.pay += CARGO_QUICK_BONUS;
        r.name = "货站搬货分拣";
        told = {std::string("cargo"), n, static_cast<int64_t>(BOXES.size())};
    } else if (mode == Activity::fish && success) {
        // Any slip decides the catch first; only a clean landing looks at the attempt number. The
        // third attempt gives clean_third with no mistakes, but slipped with one.
        const Landing landing = mistakes > 0             ? Landing::slipped
                                : attempts.fish % 3 == 0 ? Landing::clean_third
                                                         : Landing::clean;
        const FishSpecies& fish = species_landed(landing);
        if (!has(fish_album, fish.name)) fish_album.emplace_back(fish.name);
        std::string species(fish.name);
        r.pay = fish.price;
        r.name = "河滨钓鱼 · " + species;
        told = {std::string("fish"), species};
    } else if (mode == Activity::race && success) {
        // 0.0 stands for no finished course yet, so the first finish sets the record whatever its
        // time.
        if (best_race == 0.0 || clock < best_race) best_race = clock;
        int64_t tier = clock <= RACE_TOP_TIME   ? RACE_TOP_TIER
                       : clock <= RACE_MID_TIME ? RACE_MID_TIER
                                                : RACE_LOW_TIER;
        // Only a better tier than today's is paid, and only the difference.
        r.pay = std::max<int64_t>(0, tier - race_paid);
        // After a mid-tier run, a top-tier run the same day pays RACE_TOP_TIER - RACE_MID_TIER,
        // and another mid-tier run pays nothing.
        race_paid = std::max(race_paid, tier);
        r.name = "绕桩挑战奖励";
        told = {std::string("race"), Outcome::Real{clock}, mistakes};
    }
    // The clock, step, hits, mistakes and delivered keep their last values until the next start()
    // resets them.
    mode = Activity::none;
    phase.clear();
    carrying = -1;
    // The outcome is a success even for a lost game; r.success tells how it went. The arguments
    // are the reason, the pay and then the details, which are absent after a failed fishing or
    // race.
    r.outcome = Outcome::success(Msg::activity_ended, static_cast<int64_t>(reason), r.pay);
    r.outcome.args.insert(r.outcome.args.end(), told.begin(), told.end());
    return r;
}

json CityLeisure::dump() const {
    return record::write(FIELDS, *this);
}

Verdict CityLeisure::restore(const json& data) {
    if (!data.is_object()) return Verdict::refuse({}, "not a map");
    // A save without exploration data starts fresh.
    if (data.empty()) {
        *this = CityLeisure{};
        return {};
    }
    // Everything is read into a fresh copy; only a record that passes whole replaces this one.
    CityLeisure next;
    // Each field is bounded first, so consistent() can rely on valid ranges. A refusal at either
    // step leaves the current state untouched.
    if (Verdict verdict = record::read(FIELDS, data, next); !verdict) return verdict;
    if (Verdict verdict = consistent(next); !verdict) return verdict;
    *this = std::move(next);
    return {};
}
