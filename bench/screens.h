/*
 * Builds a table of named screens, each a setup callback for a started game plus an optional
 * callback to run ahead of its frames. A caller takes an entry from all(), runs its setup once,
 * then calls the frame callback, when there is one, before stepping the game. Every setup but that
 * of dialog-intro begins with street, directly or through played, which also fills the economy.
 * The callbacks receive the game as an argument and keep nothing of it, so the same table serves
 * one game after another.
 */
#pragma once
// The game's screens, each put on a freshly started game: walking and driving, the phone's
// pages, the shop, the kitchen, every scene between moments and the dialogs over the veil.
// The frame benchmarks and the frame-time tool (tools/perf) step them frame by frame.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/app.h"
#include "game/game_parts.h"
#include "model/city_places.h"
#include "ui/city_atlas.h"
#include "ui/supplies_panel.h"
#include "ui/work_panel.h"

struct Screen {
    std::string name;
    // Puts the started game (intro put away) into the screen.
    std::function<void(CityGame&)> setup;
    // Before each frame, with the frame's number from 0; may be empty (a still screen).
    std::function<void(CityGame&, int)> frame = {};
};

namespace screens {

// Comes first in a setup that opens a panel of its own, since closing afterwards would take that
// panel away again.
inline void street(CityGame& g) {
    g.hud().close_panel();
    g.state.intro_seen = true;
}

// Day 3 at 10:00, money in the pocket, shares and orders on the book: the phone has
// something to show on every page.
inline CityEconomy& played(CityGame& g) {
    street(g);
    CityEconomy& e = g.state.economy;
    e.earn(420000, "外卖收入");
    e.advance_minutes(120.0);
    e.trade(0, 60, true);
    e.trade(3, 20, true);
    for (int d = 0; d < 2; ++d) {
        e.collect_clue("market");
        e.advance_minutes(1440.0);
    }
    // Placed after the two days have run and priced off the quote of that moment: the buy 40 under
    // it, the sell 150 over it, so neither limit is already met. The sell covers 10 of the 20
    // shares bought above.
    e.place_order(0, 10, e.prices[0] - 40, "buy");
    e.place_order(3, 10, e.prices[3] + 150, "sell");
    for (int i = 0; i < 24; ++i) {
        // The clock is assigned, not advanced. The 24 entries run from 480 (08:00) to 700 (11:40)
        // in steps of 20, twice over, which would leave the minute at 700 if it were not set to
        // 600 after the loop.
        e.minute = 480 + 20 * (i % 12);
        e.add_entry(i % 2 ? "便利店 · 热包子和矿泉水" : "送餐 · 老陈面馆到远航写字楼",
                    i % 2 ? -900 : 2350);
    }
    e.minute = 600;
    e.supplies.inventory["ration"] = 2;
    e.supplies.inventory["fuel"] = 1;
    return e;
}

inline void stock_page(CityGame& g, const char* tab, int selected) {
    CityEconomy& e = played(g);
    // Tab and stock are chosen before the phone opens, because the call itself names only the
    // page.
    g.hud().stock_tab = tab;
    g.hud().selected_stock = selected;
    g.hud().phone(e, "stocks");
}

// The stick pushed one way, then the other, as a player walks to and fro.
inline void to_and_fro(CityGame& g, int frame, int period) {
    // Integer division numbers the stretches and the low bit picks the side: with a period of 120,
    // frames 0 to 119 push +x, 120 to 239 push -x, and 240 starts over. The period must not be
    // zero.
    g.hud().stick.vector = ((frame / period) & 1) ? Vec2{-1, 0} : Vec2{1, 0};
}

// A scene, played again each time it ends.
inline std::function<void(CityGame&, int)> scene(const std::string& kind,
                                                 const std::string& title,
                                                 const std::string& detail, bool clock) {
    // Captures by value, since the strings come in by reference and the callback outlives this
    // call.
    return [=](CityGame& g, int) {
        // A running transition is left alone; without this check the scene would be started again
        // on every frame.
        if (g.transition() != nullptr) return;
        // With clock set, the scene gets the current day and a minute two hours back, so 600 gives
        // 480; otherwise both are -1.
        g.scenes().play({kind, title, detail, clock ? g.state.economy.day : -1,
                         clock ? g.state.economy.minute - 120 : -1});
    };
}

inline const std::vector<Screen>& all() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<Screen> list = [] {
        std::vector<Screen> s;
        s.push_back({"walking", street, [](CityGame& g, int f) { to_and_fro(g, f, 120); }});
        s.push_back({"standing", street});
        s.push_back({"driving-night",
                     [](CityGame& g) {
                         street(g);
                         // 1290 is 21:30, assigned directly rather than reached by playing the day
                         // through.
                         g.state.economy.minute = 1290;
                         g.player().jump_to({1080, 740});
                         g.player().set_driving(true);
                         g.state.taxi_stage = TaxiStage::returning;
                     },
                     [](CityGame& g, int f) {
                         // Pushes -y first and turns every 90 frames, giving each direction equal
                         // time.
                         g.hud().stick.vector = ((f / 90) & 1) ? Vec2{0, 1} : Vec2{0, -1};
                     }});
        s.push_back({"kitchen", [](CityGame& g) {
                         street(g);
                         g.world().switch_room(true);
                         g.player().set_bounds(true);
                         g.player().jump_to({500, 560});
                     }});
        s.push_back({"kitchen-walking",
                     [](CityGame& g) {
                         street(g);
                         g.world().switch_room(true);
                         g.player().set_bounds(true);
                         g.player().jump_to({500, 560});
                     },
                     [](CityGame& g, int f) { to_and_fro(g, f, 60); }});
        s.push_back({"wash", [](CityGame& g) {
                         street(g);
                         // Enters through the job flow, not the world's own room switch as the
                         // kitchen screens do. The jump to the wash place precedes the action,
                         // which is given no target.
                         g.job_flow().change_room(true);
                         g.player().jump_to(city_places::find_inside("wash")->pos);
                         g.on_action("interact");
                     }});
        s.push_back({"phone-market", [](CityGame& g) { stock_page(g, "行情", 0); }});
        s.push_back({"phone-quote", [](CityGame& g) { stock_page(g, "行情", 3); }});
        s.push_back({"phone-company", [](CityGame& g) { stock_page(g, "公司", 3); }});
        s.push_back({"phone-orders", [](CityGame& g) { stock_page(g, "委托", 3); }});
        s.push_back({"phone-news", [](CityGame& g) { stock_page(g, "消息", 3); }});
        // played is evaluated as an argument, so its close_panel runs before the phone opens and
        // cannot shut the page.
        s.push_back({"phone-life", [](CityGame& g) { g.hud().phone(played(g), "life"); }});
        s.push_back({"phone-pack", [](CityGame& g) { g.hud().phone(played(g), "pack"); }});
        s.push_back({"phone-ledger", [](CityGame& g) { g.hud().phone(played(g), "book"); }});
        s.push_back({"shop-daily",
                     [](CityGame& g) { CitySuppliesPanel::shop(g.hud(), played(g), false); }});
        s.push_back({"shop-gear",
                     [](CityGame& g) { CitySuppliesPanel::shop(g.hud(), played(g), true); }});
        s.push_back({"work-offers", [](CityGame& g) {
                         street(g);
                         CityWorkPanel::offers(g.hud(), g.state.economy, g.state.jobs, "food");
                     }});
        s.push_back({"atlas", [](CityGame& g) {
                         street(g);
                         CityAtlas::open(g.hud(), g.state.economy, g.state.leisure,
                                         g.player().position(), 0);
                     }});
        // Skips street on purpose of the screen: the panel and intro_seen stay as the started game
        // has them.
        s.push_back({"dialog-intro", [](CityGame&) {}});
        s.push_back({"dialog-back", [](CityGame& g) {
                         street(g);
                         g.app().back_requested.emit();
                     }});
        s.push_back({"dialog-help", [](CityGame& g) {
                         street(g);
                         g.on_action("help");
                     }});
        s.push_back({"dialog-trade", [](CityGame& g) {
                         CityEconomy& e = played(g);
                         g.hud().quantity = 10;
                         g.hud().confirm_trade(e, 1, true);
                     }});
        s.push_back({"dialog-order", [](CityGame& g) {
                         CityEconomy& e = played(g);
                         // confirm_order is passed only the kind of order, so stock, quantity and
                         // price are put on the HUD first.
                         g.hud().selected_stock = 3;
                         g.hud().quantity = 20;
                         g.hud().limit_price = 3200;
                         g.hud().confirm_order(e, "stop");
                     }});
        // Setup only prepares the street; the scene itself starts from the callback at frame 0.
        s.push_back({"scene-pickup", street,
                     scene("pickup", "取餐：牛肉面", "拿到外卖，送往 街坊公告栏，限时 3 分钟。",
                           false)});
        s.push_back({"scene-delivery", street,
                     scene("delivery", "送达", "准时送达，收入 +18 元，小费 +3 元。", false)});
        s.push_back({"scene-delivery-stop", street,
                     scene("delivery_stop", "第一站送达", "还有一份，送往 报刊亭。", false)});
        s.push_back({"scene-rest", street,
                     scene("rest", "在家休息", "休息了 2 小时，体力 +40。", true)});
        s.push_back({"scene-night", street,
                     scene("night", "睡一晚", "新的一天。生活费 -60 元。", true)});
        s.push_back({"scene-bus", street,
                     scene("bus", "乘公交前往 滨河区", "到站了：滨河区。车费 -2 元。", true)});
        return s;
    }();
    return list;
}

}  // namespace screens
