#pragma once
// The leisure activities of the four districts: the stamp book, scrap collecting, fishing at
// the pier, the cargo shift and the cone course. A plain model: the exploration controller
// feeds it positions, the game day and taps, and turns its results into money and toasts.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/geometry.h"
#include "core/json_util.h"
#include "model/outcome.h"
#include "model/record.h"

// The activity under way; none when the player is free.
enum class Activity { none, fish, cargo, race };
// The name the save, the commands and the day's counters use: "", "fish", "cargo" or "race".
std::string_view activity_name(Activity a);
std::optional<Activity> activity_named(std::string_view name);

// What a step of an activity gave. Empty when nothing happened.
struct LeisureResult {
    Outcome outcome;                  // what to tell; refused when the step changed nothing
    int64_t pay = 0;                  // fen to pay when above 0
    std::string name;                 // ledger label of that payment
    Activity ended = Activity::none;  // the activity that just ended, if one did
    bool success = false;             // meaningful only when `ended` is set

    bool empty() const {
        return outcome.msg == Msg::none && pay == 0 && name.empty() && ended == Activity::none;
    }
    bool finished() const { return ended != Activity::none; }
};

// Activities started on the current day, by kind.
struct LeisureAttempts {
    int64_t fish = 0;
    int64_t cargo = 0;
    int64_t race = 0;

    // The counter for a kind, or nullptr when the kind is none of the three.
    int64_t* find(std::string_view kind);
    int64_t count(std::string_view kind) const;
    bool operator==(const LeisureAttempts&) const = default;
};

// How a fish was landed, which decides the species.
enum class Landing { clean_third, clean, slipped };

struct FishSpecies {
    std::string_view name;
    int64_t price;  // fen the fish shop pays
    Landing landing;
};

class CityLeisure {
  public:
    static constexpr int64_t PASSPORT_REWARD = 20000;
    static constexpr double SCRAP_REACH = 58.0;
    static constexpr int64_t SCRAP_MAX = 999;
    static constexpr int64_t SCRAP_PRICE = 1200;

    static constexpr double FISH_BITE_WINDOW = 1.65;
    static constexpr double FISH_REEL_LIMIT = 18.0;
    static constexpr double FISH_SPOT_RANGE = 160.0;
    static constexpr double FISH_CURSOR_RATE = 0.66;
    static constexpr double FISH_GREEN_LOW = 0.38;
    static constexpr double FISH_GREEN_HIGH = 0.68;
    static constexpr int FISH_HITS_TO_LAND = 2;
    static constexpr int FISH_MISSES_TO_LOSE = 2;
    // In album order: a clean landing on every third cast, a clean one, one with a slip.
    static constexpr std::array<FishSpecies, 3> SPECIES = {
        FishSpecies{"金鲤", 6500, Landing::clean_third}, FishSpecies{"鲫鱼", 3800, Landing::clean},
        FishSpecies{"小白条", 2200, Landing::slipped}};

    static constexpr double CARGO_SHIFT = 75.0;
    static constexpr double CARGO_REACH = 60.0;
    static constexpr double CARGO_BIN_REACH = 85.0;
    static constexpr int64_t CARGO_PER_BOX = 1800;
    static constexpr int64_t CARGO_ALL_BONUS = 6000;
    static constexpr int64_t CARGO_QUICK_BONUS = 3000;
    static constexpr double CARGO_QUICK_TIME = 50.0;

    static constexpr double RACE_LIMIT = 35.0;
    static constexpr double RACE_REACH = 66.0;
    static constexpr double RACE_BUMP_PENALTY = 3.0;
    // The course pays by its time: the top tier within RACE_TOP_TIME, then the middle one, then
    // the low one up to RACE_LIMIT.
    static constexpr double RACE_TOP_TIME = 12.0;
    static constexpr double RACE_MID_TIME = 20.0;
    static constexpr int64_t RACE_TOP_TIER = 12000;
    static constexpr int64_t RACE_MID_TIER = 8000;
    static constexpr int64_t RACE_LOW_TIER = 4000;

    static constexpr Vec2 NO_TARGET{-10000.0, -10000.0};

    // The saved bounds, which the running model also keeps to so that a save always loads.
    static constexpr int64_t DAY_MAX = 10000000;
    static constexpr double CLOCK_MAX = 10000.0;
    static constexpr int64_t MISTAKES_MAX = 10000;

    // Saved state, in the order of the record.
    int64_t day = 1;
    std::vector<int> picked;  // SALVAGE indexes picked on `day`
    int64_t scrap = 0;
    std::vector<std::string> stamps;
    bool passport_paid = false;
    std::vector<std::string> fish_album;
    LeisureAttempts attempts;
    int64_t race_paid = 0;   // highest course tier paid on `day`
    double best_race = 0.0;  // 0 means no finished course yet
    Activity mode = Activity::none;
    double clock = 0.0;
    std::string phase;  // "wait", "bite", "reel" fishing; "active" otherwise; "" idle
    int step = 0;       // course: next gate
    int hits = 0;
    int64_t mistakes = 0;
    int carrying = -1;  // BOXES index in the player's hands
    std::vector<int> delivered;
    double wait_time = 3.0;
    int cargo_seed = 0;

    void sync_day(int64_t value);

    LeisureResult discover(std::string_view id);

    int nearby_scrap(Vec2 pos) const;
    LeisureResult collect(Vec2 pos);
    LeisureResult sell_scrap();

    static constexpr int64_t limit(std::string_view kind) {
        if (kind == "fish") return 6;
        if (kind == "cargo") return 2;
        if (kind == "race") return 3;
        return 0;
    }
    // The running activity as a refusal names it: "the cone course".
    static const char* describe(Activity mode);
    Outcome start(std::string_view kind);

    double fish_cursor() const;
    int cargo_kind(int index) const;
    Vec2 target() const;

    LeisureResult tick(double delta, Vec2 pos);
    LeisureResult action(Vec2 pos);
    void bump();
    // Ends the activity under way for `reason` (one of the reasons an activity ends for).
    LeisureResult finish(bool success, Msg reason);

    json dump() const;
    // All or nothing: a refusal leaves every field as it was.
    record::Verdict restore(const json& data);

  private:
    LeisureResult _fish_action();
    LeisureResult _cargo_action(Vec2 pos);
};
