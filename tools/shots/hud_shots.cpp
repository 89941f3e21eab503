// The HUD: its permanent controls in each mode, the phone's ledger, the check panels, the
// help dialog and the toast.
#include <SDL.h>

#include <string>

#include "core/strf.h"
#include "engine/controls.h"
#include "model/city_jobs.h"
#include "model/economy.h"
#include "shots.h"

namespace {

void on_street(ShotRun& run) {
    run.press("出门，先挣一笔钱");
    run.play(0.5);
}

// At the wheel with a fare taken at the stand, slow mode on.
void drive(ShotRun& run) {
    on_street(run);
    run.interact_at("taxi");
    run.press("接这单");
    run.game.on_action("careful");
    run.play(0.5);
}

// Days of work in the book: dishes, deliveries, fares and a bun now and then, under the
// labels the jobs and the shop write.
void fill_ledger(CityEconomy& e, int entries) {
    for (int i = 0; i < entries; ++i) {
        e.day = 1 + i / 4;
        e.minute = 480 + 37 * (i % 4);
        if (i % 3 == 0)
            e.earn(9000, "后厨洗碗");
        else if (i % 3 == 1)
            e.earn(CityJobs::DELIVERY[size_t(i) % CityJobs::DELIVERY.size()].pay,
                   std::string(CityJobs::DELIVERY[size_t(i) % CityJobs::DELIVERY.size()].name));
        else {
            e.supplies.satiety = 50.0;  // hungry enough to buy a bun
            e.supplies.purchase(e, "bun");
        }
    }
}

engine::ScrollBox* scroll_named(engine::Control& c, const std::string& name) {
    if (auto* s = dynamic_cast<engine::ScrollBox*>(&c); s && c.name() == name) return s;
    for (const auto& ch : c.children())
        if (auto* s = scroll_named(*ch, name)) return s;
    return nullptr;
}

// The phone's market page at 远航机电 with `quantity` chosen, its trade check opened.
void open_trade(ShotRun& run, const char* quantity, bool buying, bool open_market) {
    on_street(run);
    CityEconomy& e = run.game.state.economy;
    if (open_market) e.minute = 600;  // day 1 is a workday; 10:00
    e.holdings[1] = 40;
    if (std::string(quantity) == "50") e.cash = 40000;  // more than the cash can buy
    run.press("手机");
    run.press_starting(CityEconomy::NAMES[1]);
    run.press(quantity);
    run.press(buying ? "市价买入" : "市价卖出");
    run.play(0.1);
}

// The orders tab at 星火科技, the trigger stepped from the price, the order's check opened.
void open_order(ShotRun& run, const char* kind, const char* step) {
    on_street(run);
    CityEconomy& e = run.game.state.economy;
    e.holdings[3] = 50;
    run.press("手机");
    run.press_starting(CityEconomy::NAMES[3]);
    run.press("委托");
    run.press("10");
    run.press(step);
    run.press(kind);
    run.play(0.1);
}

}  // namespace

HALFWAY_SHOT("hud-street", "the old street with every permanent control, the mouse on 手机") {
    on_street(run);
    run.interact_at("clinic");  // the nurse's word, as a toast
    run.hover("手机");
}

HALFWAY_SHOT("hud-inside", "inside the noodle shop: the mini-map only names the room") {
    on_street(run);
    run.enter_kitchen();
    run.play(0.5);
}

HALFWAY_SHOT("hud-driving", "at the wheel: brake, dispatch, car status and slow mode") {
    drive(run);
    run.hover("出租车接单");
}

HALFWAY_SHOT("hud-ledger", "the phone's ledger page with 30 entries, scrolled down") {
    on_street(run);
    fill_ledger(run.game.state.economy, 30);
    run.press("手机");
    run.press("收支账本");
    run.play(0.1);
    if (auto* s = scroll_named(*run.game.hud().root, "ledger")) s->set_scroll(900);
    run.play(0.1);
}

HALFWAY_SHOT("hud-trade-buy", "confirm_trade buying within max_buy") {
    open_trade(run, "10", true, true);
}

HALFWAY_SHOT("hud-trade-too-many", "confirm_trade buying more than max_buy") {
    open_trade(run, "50", true, true);
}

HALFWAY_SHOT("hud-trade-closed", "confirm_trade selling on a closed market") {
    open_trade(run, "10", false, false);
}

HALFWAY_SHOT("hud-order-buy", "confirm_order for a low-price buy") {
    open_order(run, "低价买", "−5%");
}

HALFWAY_SHOT("hud-order-sell", "confirm_order for a high-price sell") {
    open_order(run, "高价卖", "+5%");
}

HALFWAY_SHOT("hud-order-stop", "confirm_order for a stop-loss sell") {
    open_order(run, "止损卖", "−5%");
}

HALFWAY_SHOT("hud-help-end", "the help dialog scrolled to its last line") {
    on_street(run);
    run.press("帮助");
    run.play(0.1);
    if (auto* s = scroll_named(*run.game.hud().root, "dialog_body")) s->set_scroll(s->max_scroll());
    run.play(0.1);
}

HALFWAY_SHOT("hud-toast-over-panel", "a toast over the open phone: a fuel can used on foot") {
    on_street(run);
    run.game.state.economy.supplies.inventory["fuel"] = 1;
    run.press("手机");
    run.press("随身背包");
    run.press("使用一份");
    run.play(0.2);
}

HALFWAY_SHOT("hud-pressed", "the help button held down, the backpack disabled look elsewhere") {
    on_street(run);
    engine::Button* b = engine::find_button(*run.game.hud().root, "帮助");
    if (b == nullptr) return;
    SDL_Event ev{};
    Vec2 px = run.app.canvas().letterbox().to_pixels(b->global_rect().center());
    ev.type = SDL_MOUSEMOTION;
    ev.motion.x = static_cast<int>(px.x);
    ev.motion.y = static_cast<int>(px.y);
    SDL_PushEvent(&ev);
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.state = SDL_PRESSED;
    down.button.x = ev.motion.x;
    down.button.y = ev.motion.y;
    down.button.clicks = 1;
    SDL_PushEvent(&down);
    run.play(1.0 / 60.0);
}
