// The random player. Every choice goes through the real inputs: the stick (the bot's walking
// and driving by the route), the interact key, the back key and presses of the buttons by
// their captions. The player is put on a place (a "jump") only where the route did not bring
// him there in time. After every choice the invariants below are checked against the state
// and against what the ledger says happened since the last choice; at every day's end the
// save is written, a second game is started on a copy of it and its save must be the same.
// Every job, activity and scene is left by a quit and by a kill in its middle at least once,
// and after every choice the file on disk must pass the checks of a new start.
#include "soak.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>

#include "bot.h"
#include "core/strf.h"
#include "game/save_envelope.h"
#include "model/city_places.h"
#include "model/district_tables.h"

namespace soak {

namespace {

namespace fs = std::filesystem;
using district_tables::BUS_STOPS;
using district_tables::SALVAGE;
using district_tables::STAMPS;

// The invariants, by the names the failures carry.
constexpr const char* NOT_NEGATIVE = "no negative cash, debt or counter";
// Free cash is what the check at the end of each turn reads from free_cash(). The sum kept back
// for buy orders is checked apart from it, so a failure here and one of the reserved sum point to
// different places.
constexpr const char* FREE_CASH = "free cash never negative";
constexpr const char* RESERVED_CASH = "reserved cash equals what the open buy orders reserve";
constexpr const char* RESERVED_SHARES =
    "reserved shares match the sell and stop orders and never exceed holdings";
constexpr const char* ORDERS = "at most 8 orders, ids unique and issued, none past its last day";
constexpr const char* BOUNDS =
    "energy, satiety, fuel, the clock and the player's place within their ranges";
constexpr const char* DAY_GROWS = "the day counter only grows";
constexpr const char* ONE_JOB = "at most one job under way, and the root's stage agrees with it";
constexpr const char* ACTIVITY_ALONE =
    "an activity runs alone: no job, not in the shop, at the wheel only for the course";
constexpr const char* LEDGER_SHAPE = "the ledger keeps at most 100 entries, newest first";
constexpr const char* LEDGER_KEPT = "the ledger only gains entries at its front";
constexpr const char* CASH_LEDGER = "cash changes by the amounts of the new ledger entries";
constexpr const char* DEBT_LEDGER =
    "the debt changes only with a ledger entry: living costs, rent, rescue, repayments";
constexpr const char* EXPENSES_LEDGER = "expenses grow by the costs the ledger shows";
constexpr const char* WAGES_LEDGER = "wages grow by the work income the ledger shows";
constexpr const char* HOLDINGS_LEDGER = "holdings change only by the ledger's purchases and sales";
constexpr const char* REPAID_LEDGER = "the total repaid grows by the repayments the ledger shows";
constexpr const char* DIVIDENDS_LEDGER = "dividends grow by the dividend entries of the ledger";
constexpr const char* GUIDANCE = "the guidance line always names a goal";
constexpr const char* DEBT_PLAN =
    "debt plan: all zero without debt, scheduled with debt, arrears within the debt";
constexpr const char* MARKET = "prices within the day's band and above ¥1, at most 40 quotes";
constexpr const char* JOB_DAY =
    "the job counters belong to today and the bonus comes with the "
    "third job";
constexpr const char* LEISURE = "leisure counters within the daily limits, scrap within 0..999";
constexpr const char* REWARDS = "reward counters within their daily limits";
constexpr const char* STORE = "the save store is never blocked";
constexpr const char* FRESH_LOAD = "the save on disk passes every check of a new start";
constexpr const char* ROUND_TRIP = "the save restores to a state whose save is the same file";
constexpr const char* SAVE_SIZE = "the save stays within the 1000000 bytes a start reads";
constexpr const char* QUIT_KEEPS = "quitting through the game loses nothing";
constexpr const char* JOB_PAY = "a finished job pays what its state said";

// Amounts in this file are whole fen, a hundredth of a yuan: the 30 yuan refuel is guarded by a
// free cash of 3000.
std::string money(int64_t fen) {
    return CityEconomy::money(fen);
}

// Searching backwards from position 0 can match only at the very start, so the rest of a long
// label is not scanned.
bool starts_with(const std::string& s, std::string_view prefix) {
    return s.rfind(prefix, 0) == 0;
}

// The length is compared first: with a suffix longer than the text the subtraction would wrap
// around and compare would throw.
bool ends_with(const std::string& s, std::string_view suffix) {
    return s.size() >= suffix.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix.data(), suffix.size()) == 0;
}

// How many entries were put at the front of `before` to make `after` (the oldest falling
// off past 100); nothing when `after` is not such a list. The smallest count that fits.
std::optional<size_t> added_entries(const std::vector<LedgerEntry>& before,
                                    const std::vector<LedgerEntry>& after) {
    // Tries each count of new entries from zero up. With 5 entries before and 7 after, counts 0
    // and 1 would keep more than there were, and count 2 compares the last 5. A shorter kept part
    // is accepted only when the list is full: 100 before and 100 after with 2 new keeps 98. A list
    // that shrank without being full fits no count and gives nothing.
    for (size_t n = 0; n <= after.size(); ++n) {
        size_t kept = after.size() - n;
        if (kept > before.size()) continue;
        if (kept < before.size() && after.size() < CityEconomy::MAX_LEDGER) continue;
        if (std::equal(after.begin() + static_cast<std::ptrdiff_t>(n), after.end(), before.begin()))
            return n;
    }
    return std::nullopt;
}

// The company of a purchase or sale entry, and its signed share count; nothing otherwise.
std::optional<std::pair<int, int64_t>> share_entry(const std::string& label) {
    // The label is read as side, company name, blank, number. The blank after the name stops a
    // company whose name begins another's from matching, and atoll stops at the first character
    // past the digits. A purchase of 10 gives +10, a sale of 10 gives -10.
    for (const char* side : {"买入 ", "卖出 "}) {
        if (!starts_with(label, side)) continue;
        for (int i = 0; i < CityEconomy::COMPANY_COUNT; ++i) {
            std::string head = std::string(side) + CityEconomy::NAMES[i] + " ";
            if (!starts_with(label, head)) continue;
            int64_t qty = std::atoll(label.c_str() + head.size());
            return std::make_pair(i, starts_with(label, "买入 ") ? qty : -qty);
        }
    }
    return std::nullopt;
}

// A ledger label without its company, shares or goods, for the tally of what happened.
std::string entry_kind(const std::string& label) {
    // Tested from the special forms down to the offers' names; a label that matches none is its
    // own kind. Delivery labels are matched by their beginning because they may carry more than
    // the offer's name, while fares and errands must match whole.
    for (const char* head : {"买入 ", "卖出 ", "委托已取消"})
        if (starts_with(label, head)) return head;
    if (ends_with(label, " 周度游戏分红")) return "周度游戏分红";
    if (starts_with(label, "河滨钓鱼")) return "河滨钓鱼";
    for (const DeliveryOffer& o : CityJobs::DELIVERY)
        if (starts_with(label, std::string(o.name))) return "外卖";
    for (const TaxiOffer& o : CityJobs::TAXI)
        if (label == o.name) return "载客";
    for (const ErrandOffer& o : CityJobs::ERRANDS)
        if (label == o.name) return "委托";
    return label;
}

// What the invariants compare from one choice to the next.
struct Seen {
    int64_t cash = 0, debt = 0, expenses = 0, wages = 0, day = 0;
    int64_t deliveries = 0, dishes = 0, rides = 0, errands = 0;
    CityEconomy::Prices holdings{};
    // A full copy, since restart compares it after the game it came from has been destroyed.
    std::vector<LedgerEntry> ledger;
    int64_t repaid = 0, dividends = 0;
};

// The values are filled in by position, so their order must follow the members of Seen. Most of
// them are 64-bit integers, and two that changed places would still compile and only show up as
// false failures.
Seen seen_of(const CityGame& g) {
    const CityEconomy& e = g.state.economy;
    return Seen{e.cash,     e.debt,   e.expenses,
                e.wages,    e.day,    e.deliveries,
                e.dishes,   e.rides,  g.state.jobs.errands_count,
                e.holdings, e.ledger, e.progress.repaid,
                e.dividends};
}

// A file that can't be opened gives nothing, which the callers report as a failure of their own.
// Binary mode hands the bytes on just as they lie on the disk.
std::optional<json> read_save(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return CitySave::parse(text.str());
}

// The first few differences of two saves, by their paths.
std::string differences(const json& a, const json& b) {
    // The diff is a JSON patch that turns the first save into the second. Four operations are
    // written out and the rest only counted, so a patch of 7 ends in "(+3 more)". A removal
    // carries no value, hence the test before reading one.
    json patch = json::diff(a, b);
    std::string out;
    size_t shown = 0;
    for (const auto& op : patch) {
        if (shown++ == 4) {
            out += strf(" (+%zu more)", patch.size() - 4);
            break;
        }
        out += " " + op.value("op", std::string()) + " " + op.value("path", std::string());
        if (op.contains("value")) out += "=" + op["value"].dump().substr(0, 60);
    }
    return out;
}

// Owns the running game and its bot and plays them turn by turn: play() alternates turn() and
// check_turn() until enough days or failures are reached. Any restart replaces the whole game, so
// a reference taken from game(), economy() or bot() must not be used after a call that may
// restart.
class Player {
  public:
    // Every random choice draws from this one generator, so adding or removing a single draw
    // shifts all later choices of a seed. Seeds 3 and 6 play the idler, seeds 1, 2 and 4 the
    // worker.
    explicit Player(const Options& o) : options_(o), random_(o.seed), idler_(o.seed % 3 == 0) {}
    Report play();

  private:
    // ---- the game ----
    CityGame& game() { return run_->game; }
    CityEconomy& economy() { return run_->game.state.economy; }
    Bot& bot() { return *bot_; }
    // A new run on the folder, not yet stepped; then its first frame and the intro put away.
    void start_game();
    void first_frame();
    // Leaves the game one of three ways (or, with `kill`, ended from outside; with `close`,
    // by the window's close button) and starts it again on the same folder.
    void restart(bool mid_job, bool kill = false, bool close = false);
    // What is under way, as a restart in its middle is counted: "" when nothing is.
    std::string under_way();
    // Restarts in the middle of what is under way: surely while it has not yet been left
    // both by a quit and by a kill, otherwise now and then. True when it restarted.
    bool maybe_restart_under_way(double p);

    // ---- randomness ----
    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }
    // The draw lies in [0, 1), so a probability of 0 never comes true and 1 does always.
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }

    // ---- turns ----
    void turn();
    void choose();
    void settle_screen();
    bool travel(const std::string& place);
    bool reach_point(Vec2 point, double within);
    bool open_phone();
    void close_panel();
    // The market page at a company picked at random, on `tab`, with a quantity picked:
    // which company, or -1 when the phone does not open.
    int open_company(const char* tab);
    void food_turn();
    void taxi_turn();
    void errand_turn();
    void car_turn();
    void room_turn();
    void activity_turn();
    void side_trip();
    void toggle_careful();
    void take_offer(const char* kind);
    void wash();
    void trade();
    void order();
    void cancel();
    void repay();
    void upgrade();
    void shop();
    void use_pack(bool fuel);
    void home(bool overnight);
    void start_activity(const char* place, const char* button);
    void scrap();
    void sell_scrap();
    void stamp();
    void clue();
    void bus();
    void riverside();
    void idle();
    void atlas();
    void settings();

    // ---- checks ----
    void expect(bool ok, const char* invariant, const std::string& detail = {});
    void check_turn();
    void check_fresh_load();
    void check_pay(const Seen& before, const std::string& label, int64_t amount, bool exact_label);
    void round_trip();
    void day_end();

    Options options_;
    std::mt19937_64 random_;
    bool idler_;  // every third seed
    TempFolder copies_;
    // The bot keeps a reference to this run. It must go before the run does, both where the two
    // are reset by hand and at destruction, which is why it is declared after it.
    std::unique_ptr<GameRun> run_;
    std::unique_ptr<Bot> bot_;
    Report report_;
    // The state at the end of the last check, or right after a start or restart; check_turn
    // explains every change from here by the new ledger entries.
    Seen seen_;
    // A new run counts its frames from its own start, so each ended run's count is added here
    // before it is destroyed.
    int64_t frames_before_ = 0;  // of the runs already ended
    int64_t turns_today_ = 0;
};

// ---- the game ----

void Player::start_game() {
    // The game already starts inside GameRun's constructor, but no frame is stepped here. Restart
    // uses that gap to save and compare before time can change anything.
    run_ = std::make_unique<GameRun>(options_.data_dir, std::vector<std::string>{}, options_.seed);
    bot_ = std::make_unique<Bot>(*run_);
}

// The title is looked at because a game continued from a save may open without the intro or with
// another panel, and then nothing is pressed.
void Player::first_frame() {
    bot().step();
    if (bot().panel_title() == "四十二岁，从头开始") bot().press("出门，先挣一笔钱");
}

// Ends the game, starts it again on the same folder and compares the two. The order matters: note
// what is under way, leave, flush, remember the state, destroy, read the file, start, save again,
// compare, and only then step the first frame.
void Player::restart(bool mid_job, bool kill, bool close) {
    CityGame& g = game();
    std::string what = under_way();
    // The back key closes an open panel and leaves the sink, so it is used to ask for the quit
    // dialog only when nothing else is there to take it.
    bool idle_now = !g.hud().panel_open && g.transition() == nullptr && g.wash() == nullptr &&
                    (g.state.leisure.mode == Activity::none);
    // Through the game's own dialog, the window's close button, or ended from outside once
    // the queued saves are written (the system killing a paused app).
    const char* how = "killed";
    // 0 is the game's dialog, 1 the window's close button, 2 the kill. The word in `how` starts as
    // killed and changes only when the chosen way was really taken: way 0 with a panel open, or
    // without its button, is treated and counted as a kill.
    size_t way = kill ? 2 : close ? 1 : pick(3);
    if (way == 0 && idle_now) {
        bot().key(SDL_SCANCODE_ESCAPE);
        if (bot().press("保存并退出")) how = "quit";
    } else if (way == 1) {
        run_->backend.request_close();
        bot().step();
        how = "closed";
    }
    // All three ways pass here, so even a kill finds the saves that were already queued on disk.
    // What it may lose is what happened after the last of them.
    g.store().flush();
    Seen before = seen_of(g);
    frames_before_ += static_cast<int64_t>(run_->app.frame());
    bot_.reset();
    run_.reset();
    // Read before the new game starts, because that game writes to the same file.
    std::optional<json> file = read_save(fs::path(options_.data_dir) / CitySave::FILE_NAME);
    start_game();
    ++report_.restarts[how];
    if (mid_job) ++report_.mid_job_quits;
    // Closing the window counts as a quit here, so a stage has been left in both ways once it has
    // one kill and one quit of either sort.
    if (!what.empty()) ++report_.under_way[what][std::string(how) == "killed" ? "killed" : "quit"];

    CityGame& fresh = game();
    // Nothing has been stepped since loading, so saving at once must give back the file that was
    // read. A difference means a value that is not restored, or is restored as something else.
    expect(!fresh.store().blocked, STORE, "refused after a restart");
    expect(fresh.saving().save_now(), STORE, "the restarted game could not save");
    std::optional<json> again = read_save(fs::path(options_.data_dir) / CitySave::FILE_NAME);
    if (file && again) {
        expect(*file == *again, ROUND_TRIP, "after a restart:" + differences(*file, *again));
    } else {
        expect(false, ROUND_TRIP, "no save file to compare after a restart");
    }
    Seen after = seen_of(fresh);
    // A quit must keep cash, debt, day, ledger and holdings exactly. A kill may fall back to the
    // last save, so a changed ledger there is only noted and is not a failure.
    if (std::string(how) != "killed") {
        expect(after.cash == before.cash && after.debt == before.debt && after.day == before.day &&
                   after.ledger == before.ledger && after.holdings == before.holdings,
               QUIT_KEEPS,
               strf("%s: cash %s -> %s, debt %s -> %s, day %lld -> %lld", how,
                    money(before.cash).c_str(), money(after.cash).c_str(),
                    money(before.debt).c_str(), money(after.debt).c_str(),
                    static_cast<long long>(before.day), static_cast<long long>(after.day)));
    } else if (after.ledger != before.ledger) {
        // Not a rule: what moved since the last save (quotes, fills, the night) comes back
        // as it was then.
        auto n = added_entries(after.ledger, before.ledger);
        // The loaded ledger is the older list here, so it goes first: 12 entries loaded against 14
        // before the kill give 2 lost, the two at the front. When the lists don't fit together,
        // the note says "rewritten" instead of a number.
        std::string lost;
        for (size_t i = 0; n && i < *n; ++i)
            lost += strf(" %s %s %s;", before.ledger[i].time.c_str(),
                         before.ledger[i].label.c_str(), money(before.ledger[i].amount).c_str());
        report_.notes.push_back(
            strf("seed %llu day %lld: a kill lost %s ledger entries written since the last save:%s",
                 static_cast<unsigned long long>(options_.seed), static_cast<long long>(before.day),
                 n ? std::to_string(*n).c_str() : "rewritten", lost.c_str()));
    }
    // The first frame comes only after the comparisons, since it may already change the state. The
    // baseline is then taken anew; otherwise a kill that brought back an earlier day or a shorter
    // ledger would fail the next check.
    first_frame();
    seen_ = seen_of(fresh);  // money moves are compared from here on
}

// The tests run from the most passing thing to the most general, since several can hold at once: a
// scene plays while its job is still set, and a trip also has a taxi stage. The bare taxi stage
// further down therefore means a car in hand without a passenger. The texts are the keys of the
// report's tally.
std::string Player::under_way() {
    CityGame& g = game();
    if (g.transition() != nullptr) return "scene " + g.transition()->kind;
    if (g.wash() != nullptr) return "wash";
    const CityJobs& jobs = g.state.jobs;
    const Activity mode = g.state.leisure.mode;
    if (mode != Activity::none) return "activity " + std::string(activity_name(mode));
    if (jobs.food)
        return g.state.room ? "delivery, in the kitchen"
               : jobs.food->stops.size() > 1 && jobs.food->step == 0
                   ? "delivery, first of two stops"
                   : "delivery";
    if (jobs.trip) return "taxi " + std::string(taxi_stage_name(g.state.taxi_stage));
    if (jobs.errand) return "errand, " + jobs.errand->stage;
    if (g.state.taxi_stage != TaxiStage::none)
        return "taxi " + std::string(taxi_stage_name(g.state.taxi_stage));
    if (ends_with(bot().panel_title(), "结算")) return "settlement page";
    return "";
}

// Once this returns true the game has been replaced, so the caller must return or fetch its
// references again.
bool Player::maybe_restart_under_way(double p) {
    std::string what = under_way();
    if (what.empty()) return false;
    const auto& ways = report_.under_way[what];
    bool no_kill = ways.find("killed") == ways.end();
    bool no_quit = ways.find("quit") == ways.end();
    if (!(no_kill || no_quit || chance(p))) return false;
    // A stage never killed is killed first. One that was killed but never quit is closed by the
    // window, a way that needs no idle screen. When both have happened, half of the restarts are
    // kills outright and the other half let restart draw one of its three ways, so at least two in
    // three end as kills.
    bool kill = no_kill || (!no_quit && chance(0.5));
    restart(true, kill, !kill && no_quit);
    return true;
}

// ---- turns ----

void Player::settle_screen() {
    // Each round clears one thing and looks again, because the end of a scene may bring up a page
    // and a closed page may uncover another. Twelve rounds bound it, so a screen that won't go
    // away can't hang the run.
    for (int guard = 0; guard < 12; ++guard) {
        CityGame& g = game();  // a restart replaces the game
        if (g.transition() != nullptr) {
            // Going 0 to 39 frames into the scene first makes the restarts fall at different
            // moments of it.
            bot().step(static_cast<int>(pick(40)));
            if (!maybe_restart_under_way(0.02)) bot().watch_scene();
            continue;
        }
        if (g.wash() != nullptr) {
            bot().wash_dishes();
            bot().step();
            continue;
        }
        if (!g.hud().panel_open) return;
        std::string title = bot().panel_title();
        if (title == "四十二岁，从头开始") {
            bot().press("出门，先挣一笔钱");
            continue;
        }
        // The settlement page is a stage worth leaving the game on, so that is tried before it is
        // closed. Either button may be the one on it; when neither can be pressed, the back key
        // below closes it.
        if (ends_with(title, "结算")) {
            if (maybe_restart_under_way(0.02)) continue;
            if (bot().press("继续游戏") || bot().press("回到街区")) continue;
        }
        bot().key(SDL_SCANCODE_ESCAPE);
    }
}

// Follows the guidance to a place; when the route does not bring the player there, puts
// him on it (counted as a jump).
bool Player::travel(const std::string& place) {
    // Answers whether the player stands at the place with it as the nearest one. A target without
    // a positive x is taken as no such place and is given up without a jump.
    CityGame& g = game();
    Vec2 target = g.world().target_point(place);
    if (target.x <= 0) return false;
    // This also fails when the body arrived but another place is nearer, and the jump to the exact
    // point then gets a second chance.
    if (bot().go_to(place, 90)) return true;
    ++report_.jumps;
    g.player().jump_to(target);
    // The frames after the jump let the game work out anew which place is nearest before that is
    // read.
    bot().step(2);
    return g.state.nearest == place;
}

// For points that are not named places. There is no nearest place to compare with, so after a jump
// it counts as reached.
bool Player::reach_point(Vec2 point, double within) {
    if (bot().go_to_point(point, within, 60)) return true;
    ++report_.jumps;
    game().player().jump_to(point);
    bot().step(2);
    return true;
}

bool Player::open_phone() {
    if (!bot().press("手机")) return false;
    return game().hud().panel_open;
}

void Player::close_panel() {
    // A panel without a close button gets the back key instead. Four tries bound the loop, and
    // settle_screen clears whatever is still open at the next turn.
    for (int guard = 0; guard < 4 && game().hud().panel_open; ++guard)
        if (!bot().press("关闭")) bot().key(SDL_SCANCODE_ESCAPE);
}

// One choice: clear the screen, perhaps restart, perhaps do something on the side, otherwise push
// on what is under way or pick something new. The game is fetched only after the screen is
// settled, since settling may have replaced it.
void Player::turn() {
    settle_screen();
    CityGame& g = game();
    bool busy = (g.state.leisure.mode != Activity::none) || g.state.jobs.food ||
                !g.state.delivery.empty() || g.state.jobs.trip || g.state.jobs.errand;
    if (maybe_restart_under_way(0.03)) return;
    // One busy turn in ten goes to something else. An empty taxi in hand counts too, though it is
    // no job yet.
    if ((busy || g.state.taxi_stage != TaxiStage::none) && chance(0.1)) {
        side_trip();
        return;
    }
    // The order decides where states overlap: a trip has a taxi stage as well, so it must come
    // before the bare stage, and an order collected in the kitchen belongs to food_turn, not to
    // room_turn.
    if (g.state.leisure.mode != Activity::none) {
        activity_turn();
    } else if (g.state.jobs.food || !g.state.delivery.empty()) {
        food_turn();
    } else if (g.state.jobs.trip) {
        taxi_turn();
    } else if (g.state.jobs.errand) {
        errand_turn();
    } else if (g.state.taxi_stage != TaxiStage::none) {
        car_turn();
    } else if (g.state.room) {
        room_turn();
    } else {
        choose();
    }
    settle_screen();
    bot().step();
}

// Gathers what is possible now with a weight for each, then draws one in proportion. A choice that
// isn't possible is left out, not drawn and refused, so each turn does something or at least
// tries.
void Player::choose() {
    CityGame& g = game();
    CityEconomy& e = economy();
    const CityLeisure& s = g.state.leisure;
    double minute = e.minute;
    // From 21:00 to 5:00, in minutes of the day: from 1260 on, or below 300.
    bool night = minute >= 21 * 60 || minute < 5 * 60;
    bool tired = e.energy < 20;
    struct Choice {
        double weight;
        std::function<void()> go;
    };
    std::vector<Choice> choices;
    // A weight of zero or less is dropped along with the choices that are not possible, so the
    // draw below works on positive weights only.
    auto add = [&](bool legal, double weight, std::function<void()> go) {
        if (legal && weight > 0) choices.push_back({weight, std::move(go)});
    };
    // The idler works little and spends on shares and gear: the nights' costs, the rent and
    // the installments then outrun the cash, so arrears, debt from shortfalls and the
    // cancelling of buy orders come into play.
    const double work = idler_ ? 0.06 : 1.0;
    const double spend = idler_ ? 2.0 : 1.0;
    int64_t packs = 0;
    for (const auto& [id, n] : e.supplies.inventory)
        if (id != "fuel") packs += n;
    bool any_scrap = false;
    for (size_t k = 0; k < SALVAGE.size(); ++k)
        any_scrap = any_scrap || std::find(s.picked.begin(), s.picked.end(), static_cast<int>(k)) ==
                                     s.picked.end();
    bool unstamped = s.stamps.size() < STAMPS.size();

    // By day this weighs 14 for a worker and 14 * 0.06 = 0.84 for an idler. The energy of 7 is the
    // same bound room_turn sets for taking an order, so the player does not enter the shop only to
    // leave it again.
    add(e.energy >= 7, (night ? 2 : 14) * work, [&] {
        if (travel("restaurant")) bot().interact();  // into the shop; the room's turn follows
    });
    add(e.energy >= 10, (night ? 2 : 10) * work, [&] { take_offer("taxi"); });
    add(true, (night ? 1 : 8) * work, [&] { take_offer("errand"); });
    // Trading at the market price needs an open market, while placing an order in the line below
    // is tried at any hour.
    add(e.open(), 20 * spend, [&] { trade(); });
    add(true, 8 * spend, [&] { order(); });
    add(!e.orders.empty(), 5, [&] { cancel(); });
    // 600 yuan of free cash, enough for the largest fixed repayment of 500 yuan that repay() may
    // choose.
    add(e.debt > 0 && e.free_cash() >= 60000, 3, [&] { repay(); });
    add(e.free_cash() >= 90000, 1, [&] { upgrade(); });
    add(true, e.supplies.satiety < 40 ? 25 : 3, [&] { shop(); });
    add(packs > 0, tired || e.supplies.satiety < 40 ? 10 : 1, [&] { use_pack(false); });
    add(true, tired ? 10 : 2, [&] { home(false); });
    // Sleep weighs 60 at night, 8 from 18:00, 4 when tired by day and 0.5 otherwise, so days
    // mostly end at night but can end at odd hours too.
    add(true, night ? 60 : minute >= 18 * 60 ? 8 : tired ? 4 : 0.5, [&] { home(true); });
    add(e.energy >= 8 && s.attempts.fish < CityLeisure::limit("fish"), (night ? 1 : 4) * work,
        [&] { start_activity("pier", "借竿开始"); });
    add(e.energy >= 8 && s.attempts.cargo < CityLeisure::limit("cargo"), (night ? 1 : 3) * work,
        [&] { start_activity("depot", "开工搬货"); });
    add(e.energy >= 8 && s.attempts.race < CityLeisure::limit("race"), (night ? 1 : 3) * work,
        [&] { start_activity("driving_school", "借车挑战"); });
    add(any_scrap, 3, [&] { scrap(); });
    add(s.scrap > 0, 2, [&] { sell_scrap(); });
    add(unstamped, 2, [&] { stamp(); });
    add(true, 2, [&] { clue(); });
    add(e.free_cash() >= 300, 2, [&] { bus(); });
    add(true, tired ? 4 : 1, [&] { riverside(); });
    add(true, 1.5, [&] { restart(false); });
    add(true, 3, [&] { idle(); });
    add(true, 1, [&] { atlas(); });
    add(true, 1, [&] { settings(); });

    // Walks down the list taking off each weight until the drawn number falls inside one. With
    // weights 20, 8 and 3 the draw is below 31; a draw of 25 passes the first, leaves 5 and lands
    // in the second.
    double total = 0;
    for (const Choice& c : choices) total += c.weight;
    double at = std::uniform_real_distribution<double>(0, total)(random_);
    for (const Choice& c : choices) {
        if (at < c.weight) {
            // The choice may have been a restart, and then the references taken at the top belong
            // to a destroyed game; so nothing follows but the return.
            c.go();
            return;
        }
        at -= c.weight;
    }
    // Reached only when rounding in the subtractions leaves the number just past the last weight.
    // The list is not empty, since several choices such as placing an order are added without a
    // condition.
    choices.back().go();
}

// Something else in the middle of a job or an activity: the phone, a snack, a rest at home
// with the order in hand, a clue, the careful mode.
void Player::side_trip() {
    // Offers only what fits the moment: the phone anywhere, the car's own things at the wheel
    // outside an activity, and errands on foot only outdoors with no activity running.
    CityGame& g = game();
    std::vector<std::function<void()>> options;
    if (economy().open()) options.push_back([&] { trade(); });
    options.push_back([&] { order(); });
    bool activity = g.state.leisure.mode != Activity::none;
    if (g.player().driving()) {
        if (!activity) options.push_back([&] { toggle_careful(); });
        if (g.state.economy.supplies.inventory["fuel"] > 0 && !activity)
            options.push_back([&] { use_pack(true); });
    } else if (!g.state.room && !activity) {
        options.push_back([&] { shop(); });
        options.push_back([&] { home(false); });
        options.push_back([&] { clue(); });
        options.push_back([&] { use_pack(false); });
        if (g.state.jobs.food && g.state.jobs.food->id == 1)
            options.push_back([&] { toggle_careful(); });
    }
    ++report_.moves["side trip"];
    // Placing an order is on the list in every case, so pick() gets at least 1; with 0 its upper
    // bound would wrap around.
    options[pick(options.size())]();
}

void Player::toggle_careful() {
    // The captions carry more text after these words, so only their beginning is compared. The
    // second is tried only when the first is not on screen, so one call presses at most one
    // switch.
    if (bot().press_starting("平稳慢行") || bot().press_starting("护汤慢走"))
        ++report_.moves["careful mode"];
}

// Opens a stand's offers (the counter inside, the taxi stand, the notice board, or the
// taxi's dispatch when driving), turns a page or two, and takes one of the cards.
void Player::take_offer(const char* kind) {
    // Takes "food", "taxi" or "errand"; any word but the first two leads to the notice board. At
    // the wheel the taxi's dispatch opens where the car stands, without a trip to the stand.
    CityGame& g = game();
    std::string k = kind;
    if (k == "taxi" && g.player().driving()) {
        if (!bot().press("出租车接单")) return;
    } else {
        const char* place = k == "food" ? "counter" : k == "taxi" ? "taxi" : "board";
        if (!travel(place)) return;
        bot().interact();
    }
    if (!g.hud().panel_open) return;
    // Turns 0 to 2 pages; without such a button the press simply does nothing.
    for (size_t pages = pick(3); pages > 0; --pages) bot().press("下一批订单");
    // Keeps positions, not buttons, because press_nth looks the list up again. No frame passes in
    // between, so a position still means the same card.
    std::vector<size_t> open;
    std::vector<engine::Button*> cards = bot().buttons("接这单");
    for (size_t i = 0; i < cards.size(); ++i)
        if (!cards[i]->disabled()) open.push_back(i);
    if (open.empty() || chance(0.08)) {  // looked, and left it
        close_panel();
        return;
    }
    bot().press_nth("接这单", open[pick(open.size())]);
    ++report_.moves["accept " + k];
    bot().watch_scene();
}

void Player::food_turn() {
    // In the kitchen with an order in hand this turn only walks out; the walk to the customer is
    // left to a later turn.
    CityGame& g = game();
    if (g.state.room) {
        if (travel("exit")) bot().interact();
        return;
    }
    // A copy, since handing over the food changes the state's own text.
    std::string stop = g.state.delivery;
    if (!travel(stop)) return;
    if (g.hud().interact->caption == "联系顾客开门") {
        bot().interact();
        if (chance(0.3)) bot().interact();  // too soon: the customer is still on the way
        // Waits for the caption to change, 6 seconds at most; the handing over is then tried in
        // any case.
        bot().wait_for([&] { return g.hud().interact->caption == "把餐交给顾客"; }, 6);
    }
    // The order, its elapsed time and the ledger are copied before the key is pressed, because a
    // finished delivery is gone from the state by the time its pay is checked.
    std::optional<FoodOrder> order = g.state.jobs.food;
    Seen before = seen_of(g);
    bot().interact();
    // Without the delivery scene the order isn't finished, so there is nothing to count or check
    // yet.
    if (g.transition() == nullptr || g.transition()->kind != "delivery") return;
    ++report_.jobs["delivery"];
    if (order) {
        // Late means past the limit, not on it. The tip shrinks with the food's condition and is
        // lost when late: pay 1800 and tip 500 at 85 percent give 1800 + 425 = 2225 in time and
        // 1800 late.
        bool late = order->elapsed > order->seconds;
        int64_t pay = order->pay + (late ? 0 : std::llround(order->tip * order->integrity / 100.0));
        check_pay(before, order->name, pay, false);
    }
}

void Player::taxi_turn() {
    CityGame& g = game();
    // Copied because the trip is cleared when it ends and its name is still needed. The turn calls
    // this only while a trip is set, so there is one to read.
    TaxiTrip trip = *g.state.jobs.trip;
    if (g.state.taxi_stage == TaxiStage::pickup) {
        if (travel(trip.from)) bot().interact();
        return;
    }
    if (!travel(trip.to)) return;
    // Worked out before the key that ends the ride; afterwards the trip it is computed from is
    // gone.
    FareResult fare = g.state.jobs.fare();
    Seen before = seen_of(g);
    int64_t rides = economy().rides;
    bot().interact();
    // The count of rides tells whether the passenger was really set down; if it stands still, the
    // trip goes on in a later turn.
    if (economy().rides == rides) return;
    ++report_.jobs["taxi"];
    check_pay(before, trip.name, fare.total, true);
    // The settlement page offers the next passenger straight from the dispatch.
    if (ends_with(bot().panel_title(), "结算") && chance(0.3) && bot().press("继续接客") &&
        g.hud().panel_open) {
        std::vector<size_t> open;
        std::vector<engine::Button*> cards = bot().buttons("接这单");
        // Same choice among the enabled cards as in take_offer, with the energy bound of 10 that
        // choose() also sets for a fare.
        for (size_t i = 0; i < cards.size(); ++i)
            if (!cards[i]->disabled()) open.push_back(i);
        if (!open.empty() && economy().energy >= 10) {
            bot().press_nth("接这单", open[pick(open.size())]);
            ++report_.moves["accept taxi"];
        }
    }
}

void Player::errand_turn() {
    CityGame& g = game();
    Errand errand = *g.state.jobs.errand;
    // The target is where the errand has to go next, so the same code does both legs, one in each
    // turn: first the collecting, then the delivery.
    if (!travel(g.state.jobs.errand_target())) return;
    Seen before = seen_of(g);
    bot().interact();
    if (g.state.jobs.errand) return;  // collected; now to the target
    ++report_.jobs["errand"];
    check_pay(before, errand.name, errand.pay, true);
}

// The taxi in hand and no passenger: another fare, fuel, or the car back to the stand.
void Player::car_turn() {
    CityGame& g = game();
    double fuel = g.state.jobs.fuel;
    // Ten equal shares: 0 to 3 seek a fare, 6 refuels, 7 uses a can, 8 calls the rescue one time
    // in ten. What is left, and any share whose condition fails, drives the car back to the stand.
    size_t choice = pick(10);
    // On low fuel shares 0 to 4 turn into refuelling as well, so six turns in ten head for the
    // pump. Without the 3000 fen for it they fall through to bringing the car back.
    if (fuel < 35 && choice < 5) choice = 6;
    if (choice < 4 && economy().energy >= 10) {
        take_offer("taxi");
    } else if (choice == 6 && fuel < 99.9 && economy().free_cash() >= 3000) {
        if (!travel("gas")) return;
        bot().interact();
        if (bot().press("加油 30 元")) ++report_.moves["refuel"];
        close_panel();
    } else if (choice == 7 && g.state.economy.supplies.inventory["fuel"] > 0 && fuel < 99.99) {
        use_pack(true);
    } else if (choice == 8 && chance(0.1)) {
        // Road rescue: back to the stand for a fee, part of it owed when cash is short.
        if (bot().press("出租车接单") && bot().press("道路救援") && bot().press("救援回车站"))
            ++report_.moves["rescue"];
        close_panel();
    } else {
        if (travel("taxi")) bot().interact();
        // Being out of the car is the proof; the key alone may have done something else.
        if (!g.player().driving()) ++report_.moves["car returned"];
    }
}

void Player::room_turn() {
    CityEconomy& e = economy();
    // With energy 12 or more, four in ten wash dishes, five take an order and one leaves. Between
    // 7 and 12 the washing turns also take an order, and below 7 the player always heads for the
    // exit.
    size_t choice = pick(10);
    if (choice < 4 && e.energy >= 12) {
        wash();
    } else if (choice < 9 && e.energy >= 7) {
        take_offer("food");
    } else if (travel("exit")) {
        bot().interact();
    }
}

void Player::wash() {
    CityGame& g = game();
    if (!travel("wash")) return;
    bot().interact();
    if (g.wash() == nullptr) return;
    // Taken once the washing has begun and before any bowl is finished, so the pay must be among
    // the entries added after it.
    Seen before = seen_of(g);
    int64_t dishes = economy().dishes;
    // Up to 59 frames pass first, so that a restart doesn't always fall on the first moment of the
    // washing.
    bot().step(static_cast<int>(pick(60)));
    if (maybe_restart_under_way(0.02)) return;
    if (chance(0.05)) {
        // Walked away from the sink half-way (the back key), or the game ended there.
        bot().step(30);
        if (chance(0.5))
            bot().key(SDL_SCANCODE_ESCAPE);
        else
            restart(true);
        return;
    }
    bot().wash_dishes();
    bot().step();
    // An unchanged count means the washing did not come to its end, and then no pay is expected. A
    // finished one pays 9000 fen, 90 yuan.
    if (economy().dishes == dishes) return;
    ++report_.jobs["dishes"];
    check_pay(before, "后厨洗碗", 9000, true);
}

void Player::activity_turn() {
    // Ends the activity by its button in 6 of 100 turns, otherwise plays it with the bot for as
    // long as the time allows. One that isn't over yet is taken up again by a later turn.
    CityGame& g = game();
    CityLeisure& s = g.state.leisure;
    if (chance(0.06)) {
        if (bot().press("结束活动") && bot().press("结束并返回")) ++report_.moves["activity ended"];
        return;
    }
    // Copied, because the state says none once the activity is over and the tally still needs its
    // name.
    const Activity mode = s.mode;
    int64_t cash = economy().cash;
    if (mode == Activity::fish) {
        // The numbers are the reels to miss, counted from 0. The empty plan stands twice, so two
        // casts in five are played without a miss.
        std::vector<std::vector<int>> plans = {{}, {}, {0}, {1}, {0, 1}};
        bot().fish(plans[pick(plans.size())]);
    } else if (mode == Activity::cargo) {
        // Each pass is one leg, to the pile or to the drop, with a wider reach when loaded. A leg
        // that does not arrive within 25 seconds ends the turn, not the activity.
        for (int trip = 0; trip < 14 && s.mode == Activity::cargo; ++trip) {
            bool loaded = s.carrying >= 0;
            if (!bot().go_to_point(s.target(), loaded ? 50 : 30, 25)) break;
            bot().interact();
        }
    } else if (mode == Activity::race) {
        // The target is asked for in every frame, since it moves on to the next point as the
        // course is driven.
        bot().drive_toward([&] { return s.target(); }, [&] { return (s.mode == Activity::none); },
                           40);
    }
    if (s.mode == Activity::none)
        ++report_
              .jobs[std::string(activity_name(mode)) + (economy().cash > cash ? "" : " (unpaid)")];
}

int Player::open_company(const char* tab) {
    // Only the phone's opening is checked. A press that finds no button does nothing, so the
    // callers judge by what changes in the state.
    if (!open_phone()) return -1;
    bot().press("虚拟股票");
    int i = static_cast<int>(pick(CityEconomy::COMPANY_COUNT));
    bot().press_starting(CityEconomy::NAMES[i]);
    bot().press(tab);
    const char* quantities[] = {"1", "10", "50"};
    bot().press(quantities[pick(3)]);
    return i;
}

void Player::trade() {
    CityEconomy& e = economy();
    ++report_.moves["trade tried"];
    int i = open_company("行情");
    if (i < 0) return;
    // Shares promised to open sell or stop orders can't be sold again, so holding 50 with 50
    // reserved leaves only buying.
    bool sellable = e.holdings[static_cast<size_t>(i)] > e.reserved_shares(i);
    bool buying = !sellable || chance(0.5);
    if (bot().press(buying ? "市价买入" : "市价卖出")) {
        // The confirmation may be missing or disabled, for instance when the cash is short; the
        // player then backs out and no trade is counted.
        if (bot().press(buying ? "确认买入" : "确认卖出"))
            ++report_.trades;
        else
            bot().press("再想想");
    }
    close_panel();
}

void Player::order() {
    CityEconomy& e = economy();
    ++report_.moves["order tried"];
    if (open_company("委托") < 0) return;
    const char* moves[] = {"−0.10", "+0.10", "−5%", "现价", "+5%"};
    // Moves the order's price 0 to 3 times, so prices near, at and far from the current one all
    // occur.
    for (size_t n = pick(4); n > 0; --n) bot().press(moves[pick(5)]);
    const char* kinds[] = {"低价买", "高价卖", "止损卖"};
    // Counted by the list's growth and not by the press, since a confirmation can be refused.
    size_t orders = e.orders.size();
    if (bot().press(kinds[pick(3)]) && bot().press("确认委托") && e.orders.size() > orders)
        ++report_.orders;
    close_panel();
}

void Player::cancel() {
    CityEconomy& e = economy();
    if (!open_phone()) return;
    bot().press("虚拟股票");
    bot().press("委托");
    size_t rows = bot().buttons("撤单").size();
    size_t orders = e.orders.size();
    // The row is drawn from the buttons shown and the success is read from the state's list, so a
    // press without effect isn't counted as a cancel.
    if (rows > 0 && bot().press_nth("撤单", pick(rows)) && e.orders.size() < orders)
        ++report_.cancels;
    close_panel();
}

void Player::repay() {
    if (!open_phone()) return;
    bot().press("生活情况");
    const char* amounts[] = {"还100元", "还500元", "还清欠款"};
    int64_t debt = economy().debt;
    // The debt itself has to shrink; a disabled amount or a missing confirmation leaves it as it
    // was.
    if (bot().press(amounts[pick(3)]) && bot().press("确认还款") && economy().debt < debt)
        ++report_.moves["repay"];
    close_panel();
}

void Player::upgrade() {
    if (!open_phone()) return;
    bot().press("生活情况");
    int64_t cash = economy().cash;
    if (bot().press(chance(0.5) ? "添置保温箱" : "整修小院") && bot().press("确认购买") &&
        economy().cash < cash)
        ++report_.moves["upgrade"];
    close_panel();
}

void Player::shop() {
    CityGame& g = game();
    bool market = chance(0.3);
    if (!travel(market ? "market" : "shop")) return;
    bot().interact();
    if (market) bot().press("看看补给货架");
    if (!g.hud().panel_open) return;
    struct Item {
        const char* name;
        const char* caption;
        bool gear;
    };
    const Item items[] = {
        {"热包子", "买一份并吃掉", false},  {"家常便当", "买一份并吃掉", false},
        {"应急口粮", "购买一份", false},    {"能量饮料", "购买一份", false},
        {"便携油桶", "购买一份", false},    {"轻便跑鞋", "购买并装备", true},
        {"防洒餐架", "购买并装备", true},   {"减震坐垫", "购买并装备", true},
        {"送餐保温箱", "购买并装备", true},
    };
    // One to three purchases, ending early if something closed the panel.
    for (size_t n = 1 + pick(3); n > 0 && g.hud().panel_open; --n) {
        // The first five items are supplies and the last four gear, so a new item must keep that
        // split. Gear is chosen 40 times in 100 by the idler and 15 by the worker.
        const Item& item = items[chance(idler_ ? 0.4 : 0.15) ? 5 + pick(4) : pick(5)];
        bot().press_starting(item.gear ? "长期装备" : "日常补给");
        int64_t cash = economy().cash;
        if (!bot().press_beside(item.caption, item.name)) continue;
        // Gear asks once more before it is bought, supplies do not.
        if (item.gear) bot().press("确认购买");
        if (economy().cash < cash) ++report_.moves[std::string("buy ") + item.name];
    }
    close_panel();
}

void Player::use_pack(bool fuel) {
    CityEconomy& e = economy();
    if (!bot().press("背包")) return;
    const char* names[] = {"应急口粮", "能量饮料"};
    const char* name = fuel ? "便携油桶" : names[pick(2)];
    int64_t before = 0;
    // Counts the whole pack before and after, so whichever item was used shows up as a smaller
    // sum.
    for (const auto& [id, n] : e.supplies.inventory) before += n;
    bot().press_beside("使用一份", name);
    int64_t after = 0;
    for (const auto& [id, n] : e.supplies.inventory) after += n;
    if (after < before) ++report_.moves[std::string("use ") + name];
    close_panel();
}

void Player::home(bool overnight) {
    if (!travel("home")) return;
    bot().interact();
    double minutes = economy().total_minutes();
    // Counted only if the clock really moved on. When the button can't be pressed the panel stays
    // open, and the turn's closing settle_screen puts it away.
    if (bot().press(overnight ? "睡到早上 9 点" : "歇两个小时") &&
        economy().total_minutes() > minutes)
        ++report_.moves[overnight ? "sleep" : "rest"];
    bot().watch_scene();
}

void Player::start_activity(const char* place, const char* button) {
    if (!travel(place)) return;
    bot().interact();
    if (bot().press(button) && (game().state.leisure.mode != Activity::none))
        ++report_.moves[std::string("start ") + place];
    close_panel();
}

void Player::scrap() {
    const CityLeisure& s = game().state.leisure;
    std::vector<size_t> left;
    for (size_t k = 0; k < SALVAGE.size(); ++k)
        if (std::find(s.picked.begin(), s.picked.end(), static_cast<int>(k)) == s.picked.end())
            left.push_back(k);
    if (left.empty()) return;
    reach_point(SALVAGE[left[pick(left.size())]], 40);
    int64_t held = s.scrap;
    // The key acts on whatever is at hand, so the caption is read first; near another thing the
    // press would do that instead.
    if (game().hud().interact->caption == "拾取旧物") bot().interact();
    if (game().state.leisure.scrap > held) ++report_.moves["scrap"];
}

void Player::sell_scrap() {
    if (!travel("recycle")) return;
    bot().interact();
    if (bot().press("交售全部旧物")) ++report_.moves["scrap sold"];
    close_panel();
}

void Player::stamp() {
    const CityLeisure& s = game().state.leisure;
    std::vector<std::string_view> left;
    for (std::string_view id : STAMPS)
        if (std::find(s.stamps.begin(), s.stamps.end(), id) == s.stamps.end()) left.push_back(id);
    if (left.empty()) return;
    size_t before = s.stamps.size();
    // No key is pressed here: being at the place is enough, and the short wait gives the game
    // frames to notice it. The list's growth then tells whether it did.
    travel(std::string(left[pick(left.size())]));
    bot().wait(0.3);
    if (game().state.leisure.stamps.size() > before) ++report_.moves["stamp"];
}

void Player::clue() {
    const char* places[] = {"office", "newsstand", "park"};
    if (!travel(places[pick(3)])) return;
    bot().interact();
    if (bot().press("记下了，继续逛街")) ++report_.moves["clue"];
    close_panel();
}

void Player::bus() {
    CityGame& g = game();
    Vec2 at = g.player().position();
    std::string_view nearest = BUS_STOPS[0];
    // The nearest stop by straight distance is the one to start from. Each stop's id must be a
    // known place, as its position is read without a test.
    for (std::string_view id : BUS_STOPS)
        if (at.distance_to(city_places::find_place(id)->pos) <
            at.distance_to(city_places::find_place(nearest)->pos))
            nearest = id;
    if (!travel(std::string(nearest))) return;
    bot().interact();
    if (!g.hud().panel_open) return;
    // Drawn from all stops, the one he stands at included, so the ride counts only if a button
    // with that title can be pressed.
    std::string_view to = BUS_STOPS[pick(BUS_STOPS.size())];
    if (bot().press(std::string(city_places::title_of(to)))) ++report_.moves["bus"];
    close_panel();
    bot().watch_scene();
}

void Player::riverside() {
    if (!travel("riverside")) return;
    bot().interact();
    if (bot().press("坐一会儿")) ++report_.moves["riverside rest"];
    close_panel();
    bot().watch_scene();
}

// Stands about for a few seconds (quotes come and orders fill meanwhile), and now and then
// the game is ended right there, away from any save the player caused.
void Player::idle() {
    // One to eight seconds of standing still.
    bot().wait(1.0 + static_cast<double>(pick(8)));
    ++report_.moves["idle"];
    if (chance(0.15)) restart(false, true);
}

// The goals atlas: a place to be guided to, or back to the main line.
void Player::atlas() {
    if (!bot().press("目标")) return;
    if (chance(0.3)) {
        if (bot().press("跟随当前主线")) ++report_.moves["track main line"];
    } else {
        const auto& district = district_tables::DISTRICTS[pick(district_tables::DISTRICTS.size())];
        bot().press(std::string(district.name));
        std::string_view place = district.places[pick(district.places.size())];
        if (bot().press(std::string(city_places::title_of(place)))) ++report_.moves["track place"];
    }
    close_panel();
}

// The help dialog's switch of the transition scenes, and the life page's save button.
void Player::settings() {
    if (chance(0.5)) {
        if (bot().press("帮助") && bot().press_starting("过场："))
            ++report_.moves["motion toggled"];
    } else if (open_phone() && bot().press("生活情况") && bot().press("保存")) {
        // The words shown to the player are checked too, so a save that failed while the message
        // claims nothing of it is caught as a failure of the store.
        expect(game().last_toast() == "进度已保存", STORE,
               "the save button said: " + game().last_toast());
        ++report_.moves["saved by hand"];
    }
    close_panel();
}

// ---- checks ----

void Player::expect(bool ok, const char* invariant, const std::string& detail) {
    // A pass is only counted, a failure becomes a line with seed, day, clock and turn, enough to
    // play the same run again. Nothing is thrown, so the other checks of the round still run;
    // play() stops once there are enough failures.
    if (ok) {
        ++report_.checks;
        return;
    }
    CityEconomy& e = economy();
    std::string line =
        strf("seed %llu day %lld %s turn %lld: %s", static_cast<unsigned long long>(options_.seed),
             static_cast<long long>(e.day), e.clock_text().c_str(),
             static_cast<long long>(report_.turns), invariant);
    if (!detail.empty()) line += " — " + detail;
    report_.failures.push_back(line);
}

// The new ledger entries since `before` hold one with this label (or beginning with it)
// and amount.
void Player::check_pay(const Seen& before, const std::string& label, int64_t amount,
                       bool exact_label) {
    const auto& ledger = economy().ledger;
    // The baseline must come from just before the key that finished the job; taken later, the
    // entry would already be in it. If the ledger no longer fits the baseline, nothing counts as
    // found and the check fails.
    auto n = added_entries(before.ledger, ledger);
    bool found = false;
    for (size_t i = 0; n && i < *n; ++i) {
        const LedgerEntry& entry = ledger[i];
        bool named = exact_label ? entry.label == label : starts_with(entry.label, label);
        found = found || (named && entry.amount == amount);
    }
    expect(found, JOB_PAY, strf("%s should have paid %s", label.c_str(), money(amount).c_str()));
}

void Player::check_turn() {
    // Compares the state with the baseline of the last round and replaces the baseline at the very
    // end. Anything that must be measured against the previous turn therefore belongs before that
    // last line.
    ++report_.rounds;
    CityGame& g = game();
    CityEconomy& e = economy();
    const CityJobs& jobs = g.state.jobs;
    const CityLeisure& s = g.state.leisure;
    const CityRewardState& r = g.state.rewards;

    // No negative cash or counter.
    bool counters = e.cash >= 0 && e.debt >= 0 && e.wages >= 0 && e.expenses >= 0 &&
                    e.deliveries >= 0 && e.dishes >= 0 && e.rides >= 0 && e.dividends >= 0 &&
                    jobs.today_jobs >= 0 && jobs.errands_count >= 0;
    for (int i = 0; i < CityEconomy::COMPANY_COUNT; ++i)
        counters = counters && e.holdings[static_cast<size_t>(i)] >= 0 &&
                   e.costs[static_cast<size_t>(i)] >= 0;
    for (const auto& [id, n] : e.supplies.inventory)
        counters = counters && n >= 0 && n <= CitySupplies::MAX_STACK;
    expect(counters, NOT_NEGATIVE,
           strf("cash %s debt %s", money(e.cash).c_str(), money(e.debt).c_str()));
    expect(e.free_cash() >= 0, FREE_CASH,
           strf("cash %s reserved %s", money(e.cash).c_str(), money(e.reserved_cash()).c_str()));

    // Reservations.
    int64_t reserved = 0;
    CityEconomy::Prices shares{};
    std::vector<int64_t> ids;
    bool orders_ok = e.orders.size() <= CityEconomy::MAX_ORDERS;
    for (const StockOrder& o : e.orders) {
        // The sums are built again from the orders and compared with the game's own. A buy holds
        // price times quantity plus the fee on it: 10 shares at 1250 hold 12500 and the fee for
        // 12500. Sell and stop orders both hold shares, so they add up together.
        if (o.kind == "buy")
            reserved += o.price * o.qty + CityEconomy::fee(o.price * o.qty);
        else
            shares[static_cast<size_t>(std::clamp<int64_t>(o.stock, 0, 5))] += o.qty;
        // The index above is clamped only to stay inside the array; the stock's true range is
        // tested here. An order may still stand on its last day, and its id is looked up among the
        // earlier ones before it joins them, so a repeated id is found.
        orders_ok = orders_ok && o.id > 0 && o.id < e.next_order_id && o.expires >= e.day &&
                    o.stock >= 0 && o.stock < CityEconomy::COMPANY_COUNT && o.qty >= 1 &&
                    o.price >= CityEconomy::PRICE_FLOOR &&
                    (o.kind == "buy" || o.kind == "sell" || o.kind == "stop") &&
                    std::find(ids.begin(), ids.end(), o.id) == ids.end();
        ids.push_back(o.id);
    }
    expect(orders_ok, ORDERS, strf("%zu orders", e.orders.size()));
    expect(e.reserved_cash() == reserved, RESERVED_CASH,
           strf("%s reserved, the orders hold %s", money(e.reserved_cash()).c_str(),
                money(reserved).c_str()));
    bool shares_ok = true;
    for (int i = 0; i < CityEconomy::COMPANY_COUNT; ++i)
        shares_ok = shares_ok && e.reserved_shares(i) == shares[static_cast<size_t>(i)] &&
                    shares[static_cast<size_t>(i)] <= e.holdings[static_cast<size_t>(i)];
    expect(shares_ok, RESERVED_SHARES);

    // Ranges.
    bool fuel_ok = jobs.fuel >= 0 && jobs.fuel <= 100;
    Vec2 at = g.player().position();
    // Indoors the position is measured in the kitchen's own space, which has other bounds than the
    // city.
    Vec2 size = g.state.room ? city_places::KITCHEN_SIZE : city_places::SIZE;
    bool inside = at.x >= 0 && at.y >= 0 && at.x <= size.x && at.y <= size.y;
    expect(inside, BOUNDS, strf("the player at (%.0f, %.0f)", at.x, at.y));
    expect(e.energy >= 0 && e.energy <= 100 && e.supplies.satiety >= 0 &&
               e.supplies.satiety <= 100 && fuel_ok && e.minute >= 0 && e.minute < 1440,
           BOUNDS,
           strf("energy %.3f satiety %.3f fuel %.3f minute %.3f", e.energy, e.supplies.satiety,
                jobs.fuel, e.minute));
    expect(
        e.day >= seen_.day, DAY_GROWS,
        strf("%lld after %lld", static_cast<long long>(e.day), static_cast<long long>(seen_.day)));

    // One job at a time.
    int under_way = (jobs.food ? 1 : 0) + (jobs.trip ? 1 : 0) + (jobs.errand ? 1 : 0) +
                    ((s.mode == Activity::none) ? 0 : 1);
    // Three agreements: a trip exists exactly while the stage is pickup or passenger, a food
    // order's stop is the one the state points to, and any taxi stage means sitting at the wheel.
    // Driving without a stage is allowed, as the course does it.
    bool stage_ok = (g.state.taxi_stage == TaxiStage::pickup ||
                     g.state.taxi_stage == TaxiStage::passenger) == jobs.trip.has_value() &&
                    (!jobs.food || g.state.delivery == jobs.food_target()) &&
                    (g.state.taxi_stage == TaxiStage::none || g.player().driving());
    expect(
        under_way <= 1 && stage_ok, ONE_JOB,
        strf("food %d trip %d errand %d activity '%s' stage '%s' delivery '%s'", jobs.food ? 1 : 0,
             jobs.trip ? 1 : 0, jobs.errand ? 1 : 0, std::string(activity_name(s.mode)).c_str(),
             std::string(taxi_stage_name(g.state.taxi_stage)).c_str(), g.state.delivery.c_str()));
    if (s.mode != Activity::none)
        expect(!g.state.room && g.state.taxi_stage == TaxiStage::none && g.state.delivery.empty() &&
                   !jobs.errand && !jobs.food && g.player().driving() == (s.mode == Activity::race),
               ACTIVITY_ALONE, std::string(activity_name(s.mode)));

    // The ledger.
    bool shape = e.ledger.size() <= CityEconomy::MAX_LEDGER;
    std::string order_detail = strf("%zu entries", e.ledger.size());
    for (size_t i = 1; i < e.ledger.size(); ++i) {
        const LedgerEntry& newer = e.ledger[i - 1];
        const LedgerEntry& older = e.ledger[i];
        bool in_order =
            newer.day > older.day || (newer.day == older.day && newer.time >= older.time);
        // Only the first pair out of order is described, since after it the flag stays down. Times
        // are compared as text, which agrees with the clock as long as they are written at one
        // width.
        if (!in_order && shape)
            order_detail +=
                strf("; #%zu day %lld %s %s before #%zu day %lld %s %s", i - 1,
                     static_cast<long long>(newer.day), newer.time.c_str(), newer.label.c_str(), i,
                     static_cast<long long>(older.day), older.time.c_str(), older.label.c_str());
        shape = shape && in_order;
    }
    expect(shape, LEDGER_SHAPE, order_detail);

    auto added = added_entries(seen_.ledger, e.ledger);
    expect(added.has_value(), LEDGER_KEPT);
    // Without a count of new entries no amount can be put to this turn, so the money checks are
    // skipped and only the broken ledger is reported.
    if (added) {
        int64_t amounts = 0, debt_change = 0, costs = 0, income = 0, repaid = 0, dividends = 0;
        CityEconomy::Prices traded{};
        std::string labels;
        for (size_t i = 0; i < *added; ++i) {
            const LedgerEntry& entry = e.ledger[i];
            const std::string& l = entry.label;
            amounts += entry.amount;
            labels += " " + l + " " + money(entry.amount) + ";";
            ++report_.entries[entry_kind(l)];
            if (l == "生活费" || l == "生活费与房租") {
                // The entry shows what was paid, as a negative amount, and the rest becomes debt.
                // Due 53000 with -20000 paid adds 33000 to the debt and the full 53000 to the
                // expenses.
                int64_t due = l == "生活费" ? 3000 : 53000;
                debt_change += due + entry.amount;  // the shortfall is owed
                costs += due;
            } else if (l == "道路救援") {
                // Same rule with a fixed fee of 4000: paying 1500 of it leaves 2500 owed.
                debt_change += 4000 + entry.amount;
                costs += 4000;
            } else if (l == "到期欠款自动偿还" || l == "偿还欠款") {
                // A repayment is negative in the ledger, so -10000 lowers the debt by 10000 and
                // raises the total repaid by as much.
                debt_change += entry.amount;
                repaid -= entry.amount;
            } else if (starts_with(l, "购买") || l == "整修小院" || l == "出租车加油" ||
                       l == "跨区公交") {
                costs -= entry.amount;
            }
            // A second, separate sorting of the same entry. Sales and dividends are taken out
            // first, so any other positive amount counts as work income; a new kind of income that
            // isn't wages needs a branch of its own here.
            if (auto share = share_entry(l)) {
                traded[static_cast<size_t>(share->first)] += share->second;
            } else if (ends_with(l, " 周度游戏分红")) {
                dividends += entry.amount;
            } else if (entry.amount > 0) {
                income += entry.amount;
            }
        }
        expect(e.cash - seen_.cash == amounts, CASH_LEDGER,
               strf("cash %s -> %s, entries sum to %s:%s", money(seen_.cash).c_str(),
                    money(e.cash).c_str(), money(amounts).c_str(), labels.c_str()));
        expect(e.debt - seen_.debt == debt_change, DEBT_LEDGER,
               strf("debt %s -> %s, entries explain %s:%s", money(seen_.debt).c_str(),
                    money(e.debt).c_str(), money(debt_change).c_str(), labels.c_str()));
        expect(
            e.expenses - seen_.expenses == costs, EXPENSES_LEDGER,
            strf("expenses grew %s, entries explain %s:%s",
                 money(e.expenses - seen_.expenses).c_str(), money(costs).c_str(), labels.c_str()));
        expect(e.wages - seen_.wages == income, WAGES_LEDGER,
               strf("wages grew %s, entries explain %s:%s", money(e.wages - seen_.wages).c_str(),
                    money(income).c_str(), labels.c_str()));
        bool holdings_ok = true;
        for (size_t i = 0; i < traded.size(); ++i)
            holdings_ok = holdings_ok && e.holdings[i] - seen_.holdings[i] == traded[i];
        expect(holdings_ok, HOLDINGS_LEDGER, labels);
        expect(e.progress.repaid - seen_.repaid == repaid, REPAID_LEDGER,
               strf("repaid grew %s, entries explain %s:%s",
                    money(e.progress.repaid - seen_.repaid).c_str(), money(repaid).c_str(),
                    labels.c_str()));
        expect(e.dividends - seen_.dividends == dividends, DIVIDENDS_LEDGER, labels);
    }
    expect(e.deliveries >= seen_.deliveries && e.dishes >= seen_.dishes && e.rides >= seen_.rides &&
               jobs.errands_count >= seen_.errands,
           NOT_NEGATIVE, "a work counter went down");

    // The debt plan, as the next save sees it.
    CityEconomy copy = e;
    // Syncing may change the plan, so it is done on a copy of the economy; the check must not move
    // the game it looks at.
    copy.debt_plan.sync(copy);
    const CityDebtPlan& plan = copy.debt_plan;
    // Without debt all three figures are zero. With debt the next due time is set and at most one
    // period and an hour ahead, and the arrears are no more than the debt.
    bool plan_ok = copy.debt == 0
                       ? plan.next_due == 0 && plan.prepaid == 0 && plan.arrears == 0
                       : plan.next_due > 0 && plan.arrears <= copy.debt && plan.arrears >= 0 &&
                             plan.prepaid >= 0 &&
                             plan.next_due <= copy.total_minutes() + CityDebtPlan::PERIOD + 60;
    expect(plan_ok, DEBT_PLAN,
           strf("debt %s next_due %lld prepaid %s arrears %s", money(copy.debt).c_str(),
                static_cast<long long>(plan.next_due), money(plan.prepaid).c_str(),
                money(plan.arrears).c_str()));

    // The market.
    bool market_ok = true;
    for (int i = 0; i < CityEconomy::COMPANY_COUNT; ++i) {
        size_t k = static_cast<size_t>(i);
        market_ok = market_ok && e.prices[k] >= CityEconomy::PRICE_FLOOR &&
                    e.prices[k] >= e.daily_low(i) && e.prices[k] <= e.daily_high(i) &&
                    e.history[k].size() <= CityEconomy::MAX_QUOTES &&
                    e.candles[k].size() <= CityEconomy::MAX_QUOTES && !e.history[k].empty();
    }
    expect(market_ok, MARKET);

    // The day's counters of the jobs, the activities and the rewards.
    expect(jobs.day_stamp == e.day && (jobs.today_jobs < 3 || jobs.daily_bonus) &&
               jobs.completed_errands.size() <= CityJobs::ERRANDS.size(),
           JOB_DAY,
           strf("stamp %lld today %lld bonus %d", static_cast<long long>(jobs.day_stamp),
                static_cast<long long>(jobs.today_jobs), jobs.daily_bonus ? 1 : 0));
    // The day stamp must match today, or counters left from yesterday would pass as today's.
    expect(s.day == e.day && s.attempts.fish <= CityLeisure::limit("fish") &&
               s.attempts.cargo <= CityLeisure::limit("cargo") &&
               s.attempts.race <= CityLeisure::limit("race") && s.scrap >= 0 &&
               s.scrap <= CityLeisure::SCRAP_MAX,
           LEISURE);
    expect(
        r.claimed >= 0 && r.claimed <= CityRewardState::DAILY_LIMIT && r.settlement_claimed >= 0 &&
            r.settlement_claimed <= CityRewardState::SETTLEMENT_LIMIT && r.receipts.size() <= 100,
        REWARDS);
    expect(!g.store().blocked, STORE);
    // A line break at the front would mean an empty first line, the one that should name the goal.
    expect(!g.state.objective.empty() && g.state.objective.front() != '\n', GUIDANCE,
           g.state.objective);
    check_fresh_load();

    seen_ = seen_of(g);
}

// The file as the writer left it, read by the store of a new start and put through the same
// checks: what the game writes, the next start must take.
void Player::check_fresh_load() {
    CityGame& g = game();
    // Queued writes are finished first, so the file read below is the latest and not one half a
    // turn old.
    g.store().flush();
    CitySave fresh((fs::path(options_.data_dir) / CitySave::FILE_NAME).string());
    json data = fresh.load_data();
    ++report_.fresh_loads;
    // A refused file and a missing one are told apart in the detail, and the envelope check is
    // left out for both, as there is nothing to put through it.
    if (fresh.blocked || data.empty()) {
        expect(false, FRESH_LOAD, fresh.blocked ? "the store refused it" : "no save on disk");
        return;
    }
    expect(save_envelope::check(data).has_value(), FRESH_LOAD, "the envelope refused it");
}

// Writes the save now, starts a second game on a copy of the folder and has it save at once:
// both files must say the same.
void Player::round_trip() {
    CityGame& g = game();
    expect(g.saving().save_now(), STORE, "the save at the day's end was not written");
    fs::path original = fs::path(options_.data_dir) / CitySave::FILE_NAME;
    std::optional<json> before = read_save(original.string());
    std::error_code size_error;
    // Given an error code, a missing file fails the check below and doesn't throw. The size then
    // comes out as -1, which leaves the largest size as it was.
    auto bytes = static_cast<int64_t>(fs::file_size(original, size_error));
    report_.largest_save = std::max(report_.largest_save, bytes);
    expect(!size_error && bytes <= static_cast<int64_t>(CitySave::MAX_BYTES), SAVE_SIZE,
           strf("%lld bytes", static_cast<long long>(bytes)));
    fs::path dir = copies_.dir / "copy";
    std::error_code ec;
    // The last day's copy is removed first, because copying onto an existing file would throw.
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    fs::copy_file(original, dir / CitySave::FILE_NAME);
    std::optional<json> after;
    {
        // Another seed than the running game's, so a value drawn at the start where the save
        // should have given it shows up as a difference.
        GameRun copy(dir.string(), {}, options_.seed + 1);
        expect(!copy.game.store().blocked, STORE, "the copy of the save was refused");
        expect(copy.game.saving().save_now(), STORE, "the restored copy could not save");
        // The copy's writes have to be on disk before its file is read back.
        copy.game.store().flush();
        after = read_save((dir / CitySave::FILE_NAME).string());
    }
    ++report_.round_trips;
    if (!before || !after) {
        expect(false, ROUND_TRIP, "a save file could not be read");
        return;
    }
    expect(*before == *after, ROUND_TRIP, differences(*before, *after));
}

void Player::day_end() {
    round_trip();
    CityEconomy& e = economy();
    // The progress line is put together only when someone asked for it; an empty callback is
    // skipped.
    if (options_.on_day) {
        long long jobs = 0;
        for (const auto& [kind, n] : report_.jobs) jobs += n;
        options_.on_day(strf(
            "day %3lld %s · cash %s debt %s net %s · energy %3.0f satiety %3.0f · %lld jobs so "
            "far · %lld turns · %lld checks · %zu failures",
            static_cast<long long>(e.day), e.clock_text().c_str(), money(e.cash).c_str(),
            money(e.debt).c_str(), money(e.net()).c_str(), e.energy, e.supplies.satiety, jobs,
            static_cast<long long>(turns_today_), static_cast<long long>(report_.checks),
            report_.failures.size()));
    }
    turns_today_ = 0;
}

Report Player::play() {
    // Starts the game, takes the first baseline and then repeats turn, check and day's end. At
    // least one turn is played when days are asked for, and the loop also stops once the allowed
    // number of failures is reached.
    auto t0 = std::chrono::steady_clock::now();
    start_game();
    first_frame();
    seen_ = seen_of(game());
    int64_t last_day = economy().day;
    constexpr int64_t TURNS_PER_DAY = 3000;  // far beyond any day's: a day that never ends
    while (report_.days < options_.days && report_.failures.size() < options_.max_failures) {
        turn();
        ++report_.turns;
        ++turns_today_;
        check_turn();
        int64_t day = economy().day;
        if (day > last_day) {
            // A day passes in one step as a rule, but the difference is added so that a longer
            // jump still counts in full; the round trip then runs once.
            report_.days += day - last_day;
            last_day = day;
            day_end();
        } else if (day < last_day) {
            // Going from day 5 back to 4 only moves the mark. Reaching day 5 again then counts as
            // a day passed and runs the round trip once more.
            last_day = day;  // a kill brought back the day before
        }
        if (turns_today_ > TURNS_PER_DAY) {
            expect(false, DAY_GROWS, "the day did not end in 3000 turns");
            break;
        }
    }
    report_.idler = idler_;
    // Read while the last run still exists, and added to those of the runs ended before it.
    report_.frames = frames_before_ + static_cast<int64_t>(run_->app.frame());
    // Writes are finished and the bot goes before the run it refers to, as in restart.
    game().store().flush();
    bot_.reset();
    run_.reset();
    report_.wall_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return report_;
}

}  // namespace

// The sum over the ways of leaving, so the dialog, the window's button and the kills all count.
int64_t Report::restart_count() const {
    int64_t n = 0;
    for (const auto& [how, count] : restarts) n += count;
    return n;
}

std::string Report::summary() const {
    // Plain text, one topic to a line, with each failure and note on a line of its own at the end,
    // so the failures can be found by the word they begin with.
    std::string out =
        strf("%s · days %lld · turns %lld · frames %lld · wall %.1f s\n",
             idler ? "an idler who trades" : "a worker", static_cast<long long>(days),
             static_cast<long long>(turns), static_cast<long long>(frames), wall_seconds);
    out += "jobs:";
    for (const auto& [kind, n] : jobs)
        out += strf(" %s %lld;", kind.c_str(), static_cast<long long>(n));
    out += strf("\ntrades %lld · orders %lld · cancels %lld\n", static_cast<long long>(trades),
                static_cast<long long>(orders), static_cast<long long>(cancels));
    out += strf("restarts %lld (%lld with a job or activity under way):",
                static_cast<long long>(restart_count()), static_cast<long long>(mid_job_quits));
    for (const auto& [how, n] : restarts)
        out += strf(" %s %lld;", how.c_str(), static_cast<long long>(n));
    out += "\nrestarts in the middle of:";
    for (const auto& [what, ways] : under_way) {
        out += " " + what;
        for (const auto& [how, n] : ways)
            out += strf(" %s %lld", how.c_str(), static_cast<long long>(n));
        out += ";";
    }
    out += "\nledger entries:";
    for (const auto& [kind, n] : entries)
        out += strf(" %s %lld;", kind.c_str(), static_cast<long long>(n));
    out += "\nother choices:";
    for (const auto& [kind, n] : moves)
        out += strf(" %s %lld;", kind.c_str(), static_cast<long long>(n));
    out += strf(
        "\ninvariant checks passed %lld in %lld rounds · save round trips %lld · saves read by "
        "a new start %lld · jumps %lld · largest save %lld bytes · failures %zu\n",
        static_cast<long long>(checks), static_cast<long long>(rounds),
        static_cast<long long>(round_trips), static_cast<long long>(fresh_loads),
        static_cast<long long>(jumps), static_cast<long long>(largest_save), failures.size());
    for (const std::string& f : failures) out += "FAIL " + f + "\n";
    for (const std::string& n : notes) out += "note " + n + "\n";
    return out;
}

Report run(const Options& options) {
    // The player lives only for this call, and its folder of copies is deleted with it; the game's
    // own folder in the options is left in place.
    Player player(options);
    return player.play();
}

}  // namespace soak
