// The HUD's screens in the running game: the help dialog scrolls to its end, and nothing the
// HUD can show sticks out of its place, even with the longest figures; on a 16:9 screen and
// on a 20:9 phone's.
#include <gtest/gtest.h>

#include <string>

#include "game/game_harness.h"
#include "model/city_places.h"
#include "ui/layout_check.h"
#include "ui/wash_game.h"

namespace {

engine::ScrollBox* scroll_named(engine::Control& c, const std::string& name) {
    if (auto* s = dynamic_cast<engine::ScrollBox*>(&c); s && c.name() == name) return s;
    for (const auto& ch : c.children())
        if (auto* s = scroll_named(*ch, name)) return s;
    return nullptr;
}

struct Screens : testing::TestWithParam<engine::PixelSize> {
    TempFolder tmp;
    GameRun run{GetParam(), tmp.dir.string()};
    CityHUD& hud = run.game.hud();
    CityEconomy& e = run.game.state.economy;

    void SetUp() override {
        run.dismiss_intro();
        run.play(0.1);
    }
    void frame() { run.play(1.0 / 60.0); }
    testing::AssertionResult fits() { return layout_check::fits(*hud.root, run.app.canvas()); }
    Vec2 pixel(Vec2 canvas) const { return run.pixel(canvas); }

    // Figures at their longest.
    void longest_figures() {
        e.cash = 9999999999;
        e.debt = 9999999999;
        e.day = 999;
        e.minute = 1439;
        e.wages = 9999999999;
        e.debt_plan.arrears = 9999999999;
        for (auto& p : e.prices) p = CityEconomy::MAX_TRIGGER;
        // A day's move stays inside its band of 10 %.
        for (auto& o : e.day_open) o = CityEconomy::MAX_TRIGGER * 10 / 11;
        for (auto& h : e.holdings) h = CityEconomy::MAX_QTY;
        e.ledger.clear();
        for (size_t i = 0; i < CityEconomy::MAX_LEDGER; ++i)
            e.ledger.push_back({999, "23:59",
                                "出租车 · 南站货运站到河滨茶歇 · 平稳加成 · 夜间附加 · 超时扣款",
                                i % 2 ? -9999999999 : 9999999999});
        hud.quantity = static_cast<int>(CityEconomy::MAX_QTY);
        hud.limit_price = CityEconomy::MAX_TRIGGER;
        hud.selected_stock = 5;
    }
};

std::string size_name(const testing::TestParamInfo<engine::PixelSize>& info) {
    return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(OnEachScreen, Screens,
                         testing::Values(engine::PixelSize{1280, 720},
                                         engine::PixelSize{2400, 1080}),
                         size_name);

TEST_P(Screens, HelpDialogScrollsToItsLastLineByWheelAndByDrag) {
    run.game.on_action("help");
    frame();
    engine::ScrollBox* box = scroll_named(*hud.root, "dialog_body");
    ASSERT_TRUE(box);
    const auto& body = *box->children().front();
    // The body is as tall as its wrapped text, so the box has something to scroll.
    ASSERT_GT(body.rect().h, box->rect().h);
    EXPECT_DOUBLE_EQ(box->max_scroll(), body.rect().h - box->rect().h);

    const Vec2 inside = box->global_rect().center();
    for (int i = 0; i < 30; ++i) run.backend.mouse_wheel(pixel(inside), {0, -1});
    frame();
    EXPECT_DOUBLE_EQ(box->scroll(), box->max_scroll());
    // The last line is drawn inside the box's clip.
    const auto* last = run.backend.recording().find_text_containing("捡废品都能挣点零花钱。");
    ASSERT_TRUE(last);
    EXPECT_LE(last->bounds.bottom(), box->global_rect().bottom() + 0.5);
    EXPECT_GE(last->bounds.bottom(), box->global_rect().bottom() - 2.0);

    // A finger dragging down brings the top back.
    run.backend.touch_down(0, pixel(inside));
    frame();
    run.backend.touch_move(0, pixel(inside + Vec2{0, 40}));
    frame();
    run.backend.touch_move(0, pixel(inside + Vec2{0, 1000}));
    frame();
    run.backend.touch_up(0, pixel(inside + Vec2{0, 1000}));
    frame();
    EXPECT_DOUBLE_EQ(box->scroll(), 0.0);
    EXPECT_TRUE(hud.panel_open);  // the drag pressed nothing
}

TEST_P(Screens, EveryPermanentControlFitsWithTheLongestFigures) {
    longest_figures();
    run.game.player().jump_to({2700, 1810});  // 南站货运区, the longest district name
    run.game.player().set_driving(true);
    frame();
    // What the root would hand over on its longest day; the check lays out as a frame would.
    hud.update(e,
               "送往南站货运站 · 余999秒 · 平稳100 · 慢行优先\n手机生活页可还款 · 今日3/3单\n→  "
               "沿路线绕行 · 距离9999米",
               "问问值班护士", run.game.player().position(), false);
    hud.driving_ui(true, 100);
    hud.careful_ui(true, false, false);
    hud.toast(
        "汤洒了一点，完整度 −12。可开启护汤慢走。请步行到便利店或夜市，再购买补给和装备。"
        "背包里的干粮、饮料和油桶可以随时使用。");
    hud.layout(run.app.canvas());
    EXPECT_TRUE(hud.dispatch->visible_in_tree() && hud.careful->visible_in_tree());
    EXPECT_TRUE(fits());
}

TEST_P(Screens, EveryDialogAndPanelOfTheHudFits) {
    longest_figures();
    hud.android = true;
    struct Screen {
        const char* name;
        std::function<void()> open;
    };
    const Screen screens[] = {
        {"help", [&] { run.game.on_action("help"); }},
        {"intro",
         [&] {
             run.game.state.intro_seen = false;
             run.game.show_intro();
         }},
        {"back", [&] { run.tap(SDL_SCANCODE_ESCAPE); }},
        {"phone stocks", [&] { hud.phone(e, "stocks"); }},
        {"phone book", [&] { hud.phone(e, "book"); }},
        {"phone life", [&] { hud.phone(e, "life"); }},
        {"phone pack", [&] { hud.phone(e, "pack"); }},
        {"empty book",
         [&] {
             e.ledger.clear();
             hud.phone(e, "book");
         }},
        {"buy", [&] { hud.confirm_trade(e, 5, true); }},
        {"sell", [&] { hud.confirm_trade(e, 5, false); }},
        {"buy when open",
         [&] {
             e.day = 1;
             e.minute = 600;
             hud.confirm_trade(e, 5, true);
         }},
        {"sell when open",
         [&] {
             e.day = 1;
             e.minute = 600;
             hud.confirm_trade(e, 5, false);
         }},
        {"order buy", [&] { hud.confirm_order(e, "buy"); }},
        {"order sell", [&] { hud.confirm_order(e, "sell"); }},
        {"order stop", [&] { hud.confirm_order(e, "stop"); }},
    };
    for (const Screen& s : screens) {
        hud.close_panel();
        s.open();
        frame();
        ASSERT_TRUE(hud.panel_open) << s.name;
        EXPECT_TRUE(fits()) << s.name;
    }
}

// On foot in the street, in the kitchen, and over the wash and a scene, which cover the HUD.
TEST_P(Screens, TheHudFitsInTheStreetTheKitchenTheWashAndAScene) {
    EXPECT_TRUE(fits()) << "street";
    run.game.job_flow().change_room(true);
    run.game.player().jump_to(city_places::find_inside("wash")->pos);
    frame();
    EXPECT_TRUE(fits()) << "kitchen";
    run.game.on_action("interact");
    frame();
    ASSERT_NE(run.game.wash(), nullptr);
    EXPECT_TRUE(fits()) << "wash";
    run.game.wash()->canceled.emit();
    frame();
    run.game.scenes().play({"pickup", "取餐：牛肉面", "拿到外卖，送往 街坊公告栏，限时 3 分钟。"});
    frame();
    ASSERT_NE(run.game.transition(), nullptr);
    EXPECT_TRUE(fits()) << "scene";
}
