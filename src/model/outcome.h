#pragma once
// What an operation of the model did: done or refused, the message that tells the player, and
// the figures and names that message needs. Callers decide on the status (save, refresh, play
// a sound); the words are made from the message in one place, model/messages.cpp.
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

enum class Msg : uint8_t {
    none,  // nothing to tell
    // Repayments and upgrades.
    no_debt,
    repay_living_money,
    debt_cleared,
    repaid,  // paid, debt left (fen)
    upgrade_arrears,
    upgrade_unknown,
    upgrade_owned,
    home_needs_reserve,
    bag_needs_deliveries,
    upgrade_cash,
    home_improved,
    bag_fitted,
    // The stock market.
    market_closed,
    trade_invalid,
    trade_arrears,
    trade_cash,
    trade_shares,
    traded,
    order_arrears,
    order_invalid,
    order_limit,
    order_cash,
    order_shares,
    order_placed,
    order_cancelled,
    // The shop and the backpack.
    no_such_item,
    gear_owned,
    gear_arrears,
    stack_full,
    already_full,
    gear_cash,
    shop_cash,
    gear_fitted,  // name
    packed,       // name
    ate,          // name, satiety gained, energy gained
    not_in_pack,
    stop_first,
    fuel_needs_taxi,
    tank_full,
    refuelled,  // fuel gained (percent)
    ration_kept,
    drink_kept,
    // Jobs.
    taxi_accepted,      // the stop to pick up at
    delivery_accepted,  // the first stop
    errand_accepted,    // where to collect, what
    contact_called,
    contact_unneeded,
    customer_coming,
    customer_at_door,
    errand_collected,  // what
    errand_done,
    // The street's talk.
    clue_heard,      // each teller once a day
    clue_newsstand,  // today's title, its body
    clue_park,
    clue_market,     // the rumour's title
    clue_depot,      // the rumour's title
    clue_office,     // the rumour's title, its sector
    clue_delivery,   // the rumour's title
    clue_passenger,  // the rumour's title
    // Leisure.
    activity_busy,
    activity_spent,
    activity_started,
    stamp_found,   // the place, stamps held, stamps in all, the reward paid (fen)
    scrap_picked,  // pieces held
    no_scrap,
    scrap_sold,   // pieces, fen
    gate_passed,  // gates passed, gates in all
    float_still,
    fish_hooked,
    line_held,
    fish_slipped,
    box_lifted,  // the goods
    no_box_near,
    box_sorted,  // boxes sorted, boxes in all
    wrong_bin,
    bin_far,
    // An activity's end: the reason's message, the pay (fen), then what the kind tells:
    // "cargo", boxes sorted, boxes in all; "fish", the species; "race", the time, the bumps.
    activity_ended,
    // The reasons an activity ends for.
    activity_stopped,
    fish_left_spot,
    fish_got_away,
    reel_too_slow,
    fish_landed,
    fish_pulled_off,
    shift_over,
    boxes_all_sorted,
    race_timeout,
    course_done,

    count  // not a message: how many there are
};

struct Outcome {
    enum class Status : uint8_t { done, refused };
    // A real figure among the arguments: "用时16.0秒".
    struct Real {
        double value = 0.0;
        bool operator==(const Real&) const = default;
    };
    using Arg = std::variant<int64_t, std::string, Real>;

    Status status = Status::refused;
    Msg msg = Msg::none;
    std::vector<Arg> args;

    template <class... A>
    static Outcome success(Msg m, A&&... a) {
        return {Status::done, m, {Arg(std::forward<A>(a))...}};
    }
    template <class... A>
    static Outcome refusal(Msg m, A&&... a) {
        return {Status::refused, m, {Arg(std::forward<A>(a))...}};
    }

    bool done() const { return status == Status::done; }
    bool refused() const { return status == Status::refused; }
    explicit operator bool() const { return done(); }
    bool operator==(const Outcome&) const = default;
};
