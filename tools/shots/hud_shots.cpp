// The HUD: its permanent controls in each mode, the phone's ledger, the check panels, the
// help dialog and the toast.
#include <SDL.h>

#include <string>

#include "core/strf.h"
#include "engine/controls.h"
#include "model/economy.h"
#include "shots.h"

namespace {

void on_street(ShotRun& run) {
    run.press("出门，先挣一笔钱");
    run.play(0.5);
}

// At the wheel a little way from the stand, slow mode on.
void drive(ShotRun& run) {
    on_street(run);
    CityGame& g = run.game;
    g.player->jump_to({1080, 740});
    g.player->set_driving(true);
    g.taxi_stage = "return";
    g.careful_mode = true;
    run.play(0.5);
}

void fill_ledger(CityEconomy& e, int entries) {
    for (int i = 0; i < entries; ++i) {
        e.day = 1 + i / 4;
        e.minute = 480 + 37 * (i % 4);
        if (i % 3 == 0)
            e.add_entry("送餐 · 老陈面馆到远航写字楼", 2350 + 17 * i);
        else if (i % 3 == 1)
            e.add_entry("便利店 · 热包子和矿泉水", -(900 + 11 * i));
        else
            e.add_entry("出租车 · 南站货运站到河滨茶歇", 4800 + i);
    }
    e.wages = 123456;
}

engine::ScrollBox* scroll_named(engine::Control& c, const std::string& name) {
    if (auto* s = dynamic_cast<engine::ScrollBox*>(&c); s && c.name() == name) return s;
    for (const auto& ch : c.children())
        if (auto* s = scroll_named(*ch, name)) return s;
    return nullptr;
}

void open_trade(ShotRun& run, int quantity, bool buying, bool open_market) {
    on_street(run);
    CityEconomy& e = *run.game.economy;
    if (open_market) e.minute = 600;  // day 1 is a workday; 10:00
    e.holdings[1] = 40;
    run.game.hud->quantity = quantity;
    run.game.hud->confirm_trade(e, 1, buying);
    run.play(0.1);
}

void open_order(ShotRun& run, const std::string& kind) {
    on_street(run);
    CityEconomy& e = *run.game.economy;
    e.holdings[3] = 50;
    CityHUD& hud = *run.game.hud;
    hud.selected_stock = 3;
    hud.quantity = 20;
    hud.limit_price = kind == "buy" ? 3350 : kind == "sell" ? 3980 : 3200;
    hud.confirm_order(e, kind);
    run.play(0.1);
}

}  // namespace

HALFWAY_SHOT("hud-street", "the old street with every permanent control, the mouse on 手机") {
    on_street(run);
    run.game.toast("第1天 08:00 · 街坊们都出门了，先去老陈面馆看看有没有活。");
    run.hover("手机");
}

HALFWAY_SHOT("hud-inside", "inside the noodle shop: the mini-map only names the room") {
    on_street(run);
    run.game._change_room(true);
    run.play(0.5);
}

HALFWAY_SHOT("hud-driving", "at the wheel: brake, dispatch, car status and slow mode") {
    drive(run);
    run.hover("出租车接单");
}

HALFWAY_SHOT("hud-ledger", "the phone's ledger page with 30 entries, scrolled down") {
    on_street(run);
    fill_ledger(*run.game.economy, 30);
    run.game.hud->phone(*run.game.economy, "book");
    run.play(0.1);
    if (auto* s = scroll_named(*run.game.hud->root, "ledger")) s->set_scroll(900);
    run.play(0.1);
}

HALFWAY_SHOT("hud-trade-buy", "confirm_trade buying within max_buy") {
    open_trade(run, 10, true, true);
}

HALFWAY_SHOT("hud-trade-too-many", "confirm_trade buying more than max_buy") {
    open_trade(run, 5000, true, true);
}

HALFWAY_SHOT("hud-trade-closed", "confirm_trade selling on a closed market") {
    open_trade(run, 10, false, false);
}

HALFWAY_SHOT("hud-order-buy", "confirm_order for a low-price buy") {
    open_order(run, "buy");
}

HALFWAY_SHOT("hud-order-sell", "confirm_order for a high-price sell") {
    open_order(run, "sell");
}

HALFWAY_SHOT("hud-order-stop", "confirm_order for a stop-loss sell") {
    open_order(run, "stop");
}

HALFWAY_SHOT("hud-help-end", "the help dialog scrolled to its last line") {
    on_street(run);
    run.press("帮助");
    run.play(0.1);
    if (auto* s = scroll_named(*run.game.hud->root, "dialog_body")) s->set_scroll(s->max_scroll());
    run.play(0.1);
}

HALFWAY_SHOT("hud-toast-over-panel", "a long toast over the open phone") {
    on_street(run);
    run.game.hud->phone(*run.game.economy, "book");
    run.game.toast(
        "请步行到便利店或夜市，再购买补给和装备。背包里的干粮、饮料和油桶可以随时使用；"
        "夜市在灯火夜市区，跨区坐公交 3 元。");
    run.play(0.2);
}

HALFWAY_SHOT("hud-pressed", "the help button held down, the backpack disabled look elsewhere") {
    on_street(run);
    engine::Button* b = engine::find_button(*run.game.hud->root, "帮助");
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
