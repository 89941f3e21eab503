/*
 * Turns an action id into a typed command, or into nothing if the id is unknown or its argument
 * malformed. Whole ids are compared first, then the repay amount, then job offers with a colon,
 * and last the prefixes followed by a name. That order matters, because some whole ids also begin
 * with a prefix.
 */
#include "game/commands.h"

#include <charconv>
#include <utility>

namespace {

// "fun_stop" and "fun_sell" also begin with the "fun_" prefix in NAMED. They get their own meaning
// only because this table is searched first.
constexpr std::pair<std::string_view, Command> PLAIN[] = {
    {"continue", Command::cont},
    {"interact", Command::interact},
    {"phone", Command::phone},
    {"life", Command::life},
    {"pack", Command::pack},
    {"help", Command::help},
    {"toggle_motion", Command::toggle_motion},
    {"careful", Command::careful},
    {"intro", Command::intro},
    {"save", Command::save},
    {"quit", Command::quit},
    {"save_retry", Command::save_retry},
    {"quit_unsaved", Command::quit_unsaved},
    {"account", Command::account},
    {"settings", Command::settings},
    {"restart", Command::restart},
    {"restart_confirm", Command::restart_confirm},
    {"rest", Command::rest},
    {"sleep", Command::sleep},
    {"taxi_menu", Command::taxi_menu},
    {"recover_help", Command::recover_help},
    {"recover", Command::recover},
    {"refuel", Command::refuel},
    {"shop", Command::shop},
    {"shop_gear", Command::shop_gear},
    {"goals", Command::goals},
    {"fun_cancel", Command::activity_cancel},
    {"fun_stop", Command::activity_stop},
    {"fun_sell", Command::sell_scrap},
    {"fun_rest", Command::riverside_rest},
    {"ad_watch", Command::ad_watch},
    {"ad_double", Command::ad_double},
    {"ad_consent", Command::ad_consent},
    {"ad_revoke", Command::ad_revoke},
    {"ad_retry_save", Command::ad_retry_save},
    {"ad_board", Command::ad_board},
};

// Ids of the form PREFIX + a name.
constexpr std::pair<std::string_view, Command> NAMED[] = {
    {"track_", Command::track}, {"upgrade_", Command::upgrade}, {"buy_", Command::buy},
    {"use_", Command::use},     {"bus_", Command::bus},         {"fun_", Command::activity_start},
};

// Digits only, at most 18 of them: no sign, no spaces, nothing that could wrap.
std::optional<int64_t> whole_number(std::string_view text) {
    // The largest 18-digit number, 999999999999999999, is below the int64_t limit of about
    // 9.22e18, so the conversion cannot overflow.
    if (text.empty() || text.size() > 18) return std::nullopt;
    int64_t v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars stops at the first character it cannot use: "12a" gives 12 with ptr on the "a",
    // and the comparison with the end refuses it.
    if (ec != std::errc{} || ptr != text.data() + text.size() || v < 0) return std::nullopt;
    return v;
}

}  // namespace

std::optional<GameCommand> parse_command(std::string_view id) {
    for (const auto& [text, kind] : PLAIN)
        if (id == text) return GameCommand{kind, {}, 0};
    if (id.rfind("repay_", 0) == 0) {
        auto fen = whole_number(id.substr(6));
        if (!fen) return std::nullopt;
        return GameCommand{Command::repay, {}, *fen};
    }
    // Any id with a colon is decided here. Only the first colon splits, so "food:2:3" leaves
    // "2:3", which is no number.
    if (size_t colon = id.find(':'); colon != std::string_view::npos) {
        std::string_view job = id.substr(0, colon);
        if (job != "food" && job != "taxi" && job != "errand") return std::nullopt;
        auto number = whole_number(id.substr(colon + 1));
        if (!number) return std::nullopt;
        return GameCommand{Command::accept_job, std::string(job), *number};
    }
    for (const auto& [prefix, kind] : NAMED) {
        if (id.rfind(prefix, 0) != 0) continue;
        std::string_view name = id.substr(prefix.size());
        if (name.empty()) return std::nullopt;
        // Activities are checked against a fixed list; the other names pass as they are, and their
        // receiver must check them, as dispatch does for track.
        if (kind == Command::activity_start && name != "fish" && name != "cargo" && name != "race")
            return std::nullopt;
        return GameCommand{kind, std::string(name), 0};
    }
    return std::nullopt;
}
