#pragma once
// The HUD's actions as typed commands. An action id ("repay_1000", "food:2", "bus_pier", …)
// is parsed once, where it arrives; the controllers only ever see the command. The ids keep
// their names in tests and logs.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

enum class Command {
    // The root's own.
    cont,  // a dialog's way on: nothing more to do
    interact,
    phone,
    life,
    pack,
    help,
    toggle_motion,
    careful,
    intro,
    save,
    quit,
    save_retry,
    quit_unsaved,
    account,
    settings,
    restart,          // asks first
    restart_confirm,  // a new game; the one it replaces is kept beside the save
    // Jobs and places.
    accept_job,  // job ("food", "taxi", "errand") and number
    rest,
    sleep,
    taxi_menu,
    recover_help,
    recover,
    refuel,
    track,  // name: a place, or "auto"
    // Money and things.
    repay,    // number: fen
    upgrade,  // name
    shop,
    shop_gear,
    buy,  // name: the item
    use,  // name: the item
    // Leisure.
    goals,
    activity_cancel,
    activity_stop,
    activity_start,  // name: "fish", "cargo" or "race"
    bus,             // name: the stop ridden to
    sell_scrap,
    riverside_rest,
    // Sponsor adverts.
    ad_watch,
    ad_double,
    ad_consent,
    ad_revoke,
    ad_retry_save,
    ad_board,
};

struct GameCommand {
    GameCommand() = default;
    GameCommand(Command k, std::string n = {}, int64_t num = 0)
        : kind(k), name(std::move(n)), number(num) {}

    Command kind = Command::cont;
    std::string name;    // the place, item, activity or job kind the id names
    int64_t number = 0;  // an amount of fen or an offer's number
    bool operator==(const GameCommand&) const = default;
};

// Nothing for an id that names no command, or names one with a malformed argument.
std::optional<GameCommand> parse_command(std::string_view id);
