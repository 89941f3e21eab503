#pragma once
// A long soak: a seeded random player plays game day after game day through the real inputs
// (the bot's stick, keys and presses), choosing among what a player may do at that moment,
// quits and comes back now and then, and checks the game's invariants after every choice and
// a save round trip at every day's end. Used by a test (two days) and by tools/soak.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace soak {

struct Options {
    uint64_t seed = 1;
    int64_t days = 2;
    std::string data_dir;                            // the folder the game saves in
    std::function<void(const std::string&)> on_day;  // one line at every day's end
    size_t max_failures = 20;                        // the run stops after this many
};

struct Report {
    bool idler = false;  // every third seed plays a player who works little and trades
    int64_t days = 0;    // day ends reached
    std::map<std::string, int64_t> jobs;      // finished and paid, by kind
    std::map<std::string, int64_t> moves;     // the other choices that went through, by kind
    std::map<std::string, int64_t> entries;   // ledger entries written, by kind of label
    int64_t trades = 0;                       // market buys and sells
    int64_t orders = 0;                       // limit orders placed
    int64_t cancels = 0;                      // orders withdrawn by the player
    std::map<std::string, int64_t> restarts;  // by how the game was left
    int64_t mid_job_quits = 0;                // restarts with a job or an activity under way
    // Restarts with something under way, by what it was and how the game was left.
    std::map<std::string, std::map<std::string, int64_t>> under_way;
    int64_t fresh_loads = 0;  // saves on disk read back by a store of a new start
    int64_t rounds = 0;       // rounds of invariant checks (after every choice)
    int64_t checks = 0;       // single checks passed
    int64_t round_trips = 0;  // save round trips compared
    int64_t turns = 0;
    int64_t frames = 0;
    int64_t largest_save = 0;  // bytes of the largest save file written at a day's end
    int64_t jumps = 0;         // the player put on a place the route did not bring him to
    double wall_seconds = 0.0;
    std::vector<std::string> failures;
    std::vector<std::string> notes;  // things seen that break no rule

    int64_t restart_count() const;
    std::string summary() const;
};

Report run(const Options& options);

}  // namespace soak
