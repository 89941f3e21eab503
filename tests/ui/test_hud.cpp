/*
 * Runs the HUD on a screen of its own with a real economy, then checks what it shows and what it
 * raises. Tests feed it through update, driving_ui and the panel methods, and press buttons
 * through the root's pointer handling, so stacking, veils and disabled buttons all take part.
 * Raised actions, trades and orders land in lists that the tests compare. Text has to be measured
 * before its size counts, so a test calls frame or draw before it reads a rectangle that depends
 * on text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "engine/controls.h"
#include "model/city_places.h"
#include "model/economy.h"
#include "ui/hud.h"
#include "ui/layout_check.h"
#include "ui/theme.h"

using engine::Button;
using engine::Canvas;
using engine::Control;
using engine::PointerEvent;
using engine::PointerKind;
using engine::PointerPhase;

namespace {

// The HUD on a screen of its own, measured and drawn with the game font.
struct Screen {
    // The root comes before the HUD because the HUD is built on it; members are initialised in the
    // order of their declaration.
    Control root{Rect(0, 0, 1280, 720)};
    CityHUD hud{root};
    CityEconomy e{7};
    // Borrowed, not owned: the Screen only keeps a reference, so draw starts a new frame before it
    // records anything.
    engine::RecordingCanvas& canvas = layout_check::measuring_canvas();
    std::vector<std::string> actions;
    // Company index, quantity, and true for a purchase.
    std::vector<std::tuple<int, int, bool>> trades;
    // Company index, quantity, trigger price in cents, and the kind of order.
    std::vector<std::tuple<int, int, int64_t, std::string>> orders;

    Screen() {
        root.set_mouse_filter(engine::MouseFilter::Ignore);
        // The handlers capture this, so a Screen must stay where it was built: a copy's HUD would
        // not fill the copy's own lists.
        hud.action.connect([this](const std::string& id) { actions.push_back(id); });
        hud.trade.connect([this](int i, int q, bool b) { trades.emplace_back(i, q, b); });
        hud.order.connect([this](int i, int q, int64_t p, std::string k) {
            orders.emplace_back(i, q, p, std::move(k));
        });
    }
    // What a frame does before drawing.
    void frame() {
        hud.layout(canvas);
        root.fit_tree(canvas);
    }
    void draw() {
        frame();
        canvas.begin_frame();
        root.draw_tree(canvas);
    }
    void click(Vec2 at) {
        PointerEvent p;
        // One event serves for both halves of the click, so the press and the release happen at
        // the same point.
        p.kind = PointerKind::Mouse;
        p.button = 1;
        p.pos = at;
        p.phase = PointerPhase::Down;
        root.handle_pointer(p);
        p.phase = PointerPhase::Up;
        root.handle_pointer(p);
    }
    Button* button(const std::string& caption) { return engine::find_button(root, caption); }
    // Clicks the button by its caption; false when there is none to see.
    bool press(const std::string& caption) {
        Button* b = button(caption);
        // A disabled button still gets its click and yields true. Whether the press had any effect
        // shows only in the recorded lists.
        if (b == nullptr || !b->visible_in_tree()) return false;
        click(b->global_rect().center());
        return true;
    }
};

// Searches depth first and returns the first label that contains the piece, or null. Only the
// label's own visibility is asked, so a label inside a hidden parent can still be found.
const engine::Label* label_with(const Control& c, const std::string& piece) {
    if (auto* l = dynamic_cast<const engine::Label*>(&c);
        l && c.visible() && l->text.find(piece) != std::string::npos)
        return l;
    for (const auto& ch : c.children())
        if (const auto* l = label_with(*ch, piece)) return l;
    return nullptr;
}

}  // namespace

TEST(HudToast, GrowsUpwardFromTheBottomEdgeWithinItsBounds) {
    Screen s;
    // The line height is measured, not written down, so the two-line case follows the font.
    const double line = s.canvas.measure_text("进", 23).y;
    ASSERT_GT(line, 23.0);
    const std::string sentence = "请步行到便利店或夜市，再购买补给和装备。";  // 20 characters
    struct Case {
        std::string message;
        bool shown;
        double height;
    };
    // 40 characters make two lines plus 20 units of margin. 120 characters would need more than
    // the cap, so the height stops at 124. The -1 is never compared, since the empty message shows
    // no toast.
    const Case cases[] = {
        {"进度已保存", true, 58.0},  // one line is under the floor
        {sentence + sentence, true, 2 * line + 20},
        {sentence + sentence + sentence + sentence + sentence + sentence, true, 124.0},
        {"", false, -1},
    };
    for (const Case& c : cases) {
        s.hud.toast(c.message);
        s.frame();
        const Rect r = s.hud.toast_panel->rect();
        EXPECT_EQ(s.hud.toast_panel->visible(), c.shown) << c.message;
        if (!c.shown) continue;
        EXPECT_NEAR(r.h, c.height, 0.01) << c.message;
        // The bottom edge is fixed, so extra height moves the top: a toast of 58 starts at 646,
        // one of 124 at 580.
        EXPECT_DOUBLE_EQ(r.bottom(), 704.0);
        EXPECT_DOUBLE_EQ(r.w, 680.0);
        EXPECT_DOUBLE_EQ(r.center().x, 640.0);
    }
}

TEST(HudToast, LivesSevenSecondsFromItsLastShowingAlsoUnderAPanel) {
    Screen s;
    s.hud.toast("碰到障碍，松手后调整方向。");
    s.hud.dialog("歇一会儿", "进度会保存。", {{"继续逛街", "continue"}});
    s.hud.process(6.0);
    s.hud.toast("汤洒了一点，完整度 −12。可开启护汤慢走。");  // starts afresh
    // 6.9 seconds after the second toast is 12.9 after the first, so it is visible only if the
    // second message restarted the clock. The next 0.2 bring it to 7.1, past its life.
    s.hud.process(6.9);
    EXPECT_TRUE(s.hud.toast_panel->visible());
    s.hud.process(0.2);
    EXPECT_FALSE(s.hud.toast_panel->visible());
    EXPECT_EQ(s.hud.toast_text(), "");
}

TEST(HudToast, PressesPassThroughItToWhatLiesUnderneath) {
    Screen s;
    s.hud.base_panel("核对交易");
    // Dialog choices keep clear of the toast; anything else under it still gets its press.
    CityHUD::button(
        "下面的按钮", {340, 640, 600, 56}, [&] { s.actions.push_back("under"); }, s.hud.overlay);
    s.hud.toast("请步行到便利店或夜市，再购买补给和装备。请步行到便利店或夜市，再购买补给和装备。");
    // A transition scene the root puts under the HUD later still lies under the toast.
    auto* scene = s.hud.root->add<Control>(Rect(0, 0, 1280, 720));
    // The scene covers the whole screen, so it has to let the mouse through for the press to reach
    // the button.
    scene->set_mouse_filter(engine::MouseFilter::Ignore);
    s.frame();
    const Rect under = s.button("下面的按钮")->global_rect();
    const Rect toast = s.hud.toast_panel->global_rect();
    // Without an overlap the click below would prove nothing about passing through the toast.
    ASSERT_TRUE(under.intersects(toast));
    // Drawn last, over the panel.
    EXPECT_EQ(s.hud.root->children().back()->name(), "toast");
    // The click goes to the button's centre, so the toast has to cover that very point and not
    // just an edge of the button.
    ASSERT_TRUE(toast.contains(under.center()));
    s.click(under.center());
    EXPECT_EQ(s.actions, (std::vector<std::string>{"under"}));
}

TEST(HudDialog, ChoicesStayClearOfTheTallestToast) {
    Screen s;
    s.hud.dialog("道路救援", "救援会取消当前订单。",
                 {{"救援回车站", "recover"}, {"继续开车", "continue"}});
    s.frame();
    // No toast is showing here. The room is kept for the tallest one, since a message may arrive
    // while the dialog is open.
    EXPECT_LE(s.button("继续开车")->global_rect().bottom(),
              CityHUD::TOAST_BOTTOM - CityHUD::TOAST_MAX_HEIGHT);
}

TEST(HudStatus, WarmColourByArrearsAnInstallmentUnderFourHoursOrHunger) {
    struct Case {
        const char* name;
        int64_t debt;
        int64_t due_in;  // game minutes from now
        int64_t arrears;
        double satiety;
        bool warn;
    };
    // Each limit is tried from both sides: 239 and 240 minutes, 19.9 and 20 satiety. An instalment
    // due in 10 minutes doesn't warn when the debt is zero.
    const Case cases[] = {
        {"installment in 239 minutes", 300000, 239, 0, 80, true},
        {"installment in exactly 240", 300000, 240, 0, 80, false},
        {"no debt, nothing falls due", 0, 10, 0, 80, false},
        {"arrears", 300000, 3000, 5000, 80, true},
        {"hungry", 300000, 3000, 0, 19.9, true},
        {"satiety exactly 20", 300000, 3000, 0, 20, false},
    };
    for (const Case& c : cases) {
        Screen s;
        s.e.debt = c.debt;
        // The due time is an absolute game minute, so the case's offset is added to the economy's
        // present time, cut to whole minutes.
        s.e.debt_plan.next_due = static_cast<int64_t>(s.e.total_minutes()) + c.due_in;
        s.e.debt_plan.arrears = c.arrears;
        s.e.supplies.satiety = c.satiety;
        s.hud.update(s.e, "", "", {470, 605}, false);
        EXPECT_EQ(s.hud.stats->color, c.warn ? theme::WARN : theme::CREAM) << c.name;
    }
}

TEST(HudStatus, TwoLinesWithTheDistrictOrTheShop) {
    Screen s;
    s.hud.update(s.e, "", "", {2700, 1810}, false);
    // The first line is compared in full, up to the line break. The second is checked only by its
    // beginning, the name of the place.
    EXPECT_EQ(s.hud.stats->text.substr(0, s.hud.stats->text.find('\n')),
              "第1天 08:00   ¥1500.00   体力100  饱食100");
    EXPECT_NE(s.hud.stats->text.find("\n南站货运区 · "), std::string::npos);
    // The position is the same as before; the last argument alone swaps the district for the shop.
    s.hud.update(s.e, "", "", {2700, 1810}, true);
    EXPECT_NE(s.hud.stats->text.find("\n面馆 · "), std::string::npos);
}

namespace {

// Relative luminance of an sRGB colour, and the contrast ratio of two (WCAG 2).
double luminance(Color c) {
    // Undoes the sRGB curve, since the weights below apply to linear light. Dark values up to
    // 0.04045 lie on the straight part of the curve.
    auto lin = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so white gives 1 and black gives 0.
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}
double contrast(Color a, Color b) {
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top whichever order the two come in, so the ratio is at least 1.
    // White and black give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// Blends one colour over another by the upper one's alpha. The lower colour's own alpha is
// ignored, so it has to be opaque.
Color over(Color top, Color under) {
    auto mix = [&](float t, float u) { return t * top.a + u * (1 - top.a); };
    return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), 1};
}

}  // namespace

TEST(HudStatus, PanelTextReadsOverTheBrightestWorldAndNoLabelShowsThrough) {
    Screen s;
    // White is the brightest the world can be under a panel (a lamp's glow at most reaches
    // it); cream is a world label's text, the dark ink its plate.
    const Color behind[] = {Color(1, 1, 1), theme::CREAM, Color::hex("1f2a26"), Color(0, 0, 0)};
    for (const engine::Panel* panel : {s.hud.status_panel, s.hud.quest_panel}) {
        const Color fill = panel->style.fill;
        for (Color world : behind) {
            const Color seen = over(fill, world);
            for (Color text : {theme::CREAM, theme::WARN})
                EXPECT_GE(contrast(text, seen), 4.5) << panel->global_rect().y;
            // A label under the panel would differ from the ground beside it by under a level.
            const Color plain = over(fill, Color(1, 1, 1));
            // This asks for a nearly opaque fill. Between black and white behind the panel each
            // channel differs by 1 - alpha, so three of them stay under 1/255 only if 1 - alpha is
            // below 1/765.
            EXPECT_LT(std::abs(seen.r - plain.r) + std::abs(seen.g - plain.g) +
                          std::abs(seen.b - plain.b),
                      1.0 / 255);
        }
    }
}

TEST(HudControls, InteractObjectiveAndStickFollowTheFrame) {
    Screen s;
    // An empty prompt means nothing is in reach: the button keeps its idle caption and can't be
    // pressed.
    s.hud.update(s.e, "", "", {470, 605}, false);
    EXPECT_EQ(s.hud.interact->caption, "靠近地点交互");
    EXPECT_TRUE(s.hud.interact->disabled());
    EXPECT_TRUE(s.hud.quest_panel->visible());  // even with no objective
    s.hud.update(s.e, "第一份工作 · 去老陈面馆洗碗", "走进面馆", {1610, 600}, true);
    EXPECT_EQ(s.hud.interact->caption, "走进面馆");
    EXPECT_FALSE(s.hud.interact->disabled());
    EXPECT_TRUE(s.hud.quest_panel->visible());
    EXPECT_EQ(s.hud.quest->text, "第一份工作 · 去老陈面馆洗碗");
    s.hud.dialog("帮助", "……", {});
    s.hud.update(s.e, "", "走进面馆", {1610, 600}, false);
    // The prompt is not empty this time, so it is the open dialog that holds the button disabled.
    EXPECT_TRUE(s.hud.interact->disabled());
    EXPECT_FALSE(s.hud.stick.active);
}

TEST(HudControls, DrivingControlsShowAndStandStillUnderAPanel) {
    Screen s;
    s.hud.driving_ui(true, 57.9);
    s.hud.careful_ui(true, true, true);
    EXPECT_TRUE(s.hud.brake.visible && s.hud.brake.active);
    EXPECT_TRUE(s.hud.dispatch->visible_in_tree());
    EXPECT_FALSE(s.hud.dispatch->disabled());
    // The fuel figure drops its fraction: 57.9 reads 57, not 58.
    EXPECT_EQ(s.hud.car_status->text, "油量 57%\n松手自动刹车");
    EXPECT_TRUE(s.hud.car_plate->visible());
    EXPECT_TRUE(s.press("出租车接单"));
    EXPECT_TRUE(s.press("平稳慢行：开"));
    EXPECT_EQ(s.actions, (std::vector<std::string>{"taxi_menu", "careful"}));

    s.hud.base_panel("核对交易");
    EXPECT_TRUE(s.hud.dispatch->disabled());
    EXPECT_TRUE(s.hud.careful->disabled());
    // The same update arrives again while the panel is open. It must not switch the controls
    // underneath back on.
    s.hud.driving_ui(true, 57.9);
    EXPECT_FALSE(s.hud.brake.active);
    EXPECT_TRUE(s.hud.dispatch->disabled());
    s.hud.close_panel();
    // Closing the panel is enough to free the button; no further driving_ui call comes in between.
    EXPECT_FALSE(s.hud.dispatch->disabled());

    s.hud.driving_ui(false, 57.9);
    s.hud.careful_ui(false, false, false);
    EXPECT_FALSE(s.hud.dispatch->visible() || s.hud.careful->visible() || s.hud.brake.visible);
    EXPECT_EQ(s.hud.car_status->text, "");
    EXPECT_FALSE(s.hud.car_plate->visible());
}

TEST(HudControls, SlowModeCaptionNamesTheModeAndItsState) {
    // The first argument picks on or off, the second picks which of the two modes is named.
    EXPECT_EQ(CityHUD::careful_caption(true, true), "平稳慢行：开");
    EXPECT_EQ(CityHUD::careful_caption(false, true), "平稳慢行：关");
    EXPECT_EQ(CityHUD::careful_caption(true, false), "护汤慢走：开");
    EXPECT_EQ(CityHUD::careful_caption(false, false), "护汤慢走：关");
}

TEST(HudMinimap, DotsForTitledPlacesRingForTheTarget) {
    struct Case {
        const char* target;
        bool ring;
        bool dot;
    };
    // The taxi stand has no title: a ring but no dot. Spots in the shop are no places.
    const Case cases[] = {
        {"taxi", true, false}, {"restaurant", true, true}, {"counter", false, false}};
    for (const Case& c : cases) {
        Screen s;
        s.hud.target = c.target;
        s.hud.update(s.e, "", "", {2000, 1000}, false);
        s.draw();
        const Vec2 box = CityHUD::MINIMAP_BOX.position();
        // The counter is not a city place, so the lookup gives null and a fixed point stands in.
        // No ring or dot may turn up there.
        const Vec2 at = box + CityHUD::minimap_point(city_places::find_place(c.target)
                                                         ? city_places::find_place(c.target)->pos
                                                         : Vec2{735, 265});
        int rings = 0, dots_here = 0, dots = 0, players = 0;
        for (const Canvas::Call& call : s.canvas.calls()) {
            const Vec2 centre = call.bounds.center();
            const double r = call.bounds.w / 2;
            // Every ring in the frame is checked, so one drawn anywhere but at the target fails
            // even if the count is right.
            if (call.kind == Canvas::Kind::Ring) {
                ++rings;
                EXPECT_LT(centre.distance_to(at), 0.3) << c.target;
                EXPECT_NEAR(r, 7.0, 0.2);
                EXPECT_DOUBLE_EQ(call.width, 2.0);
            }
            if (call.kind != Canvas::Kind::Circle) continue;
            // Circles are told apart by radius alone: 2.8 for a place's dot, 5 for the player.
            if (std::abs(r - 2.8) < 0.2) {
                ++dots;
                dots_here += centre.distance_to(at) < 0.5;
            }
            if (std::abs(r - 5.0) < 0.2) {
                ++players;
                EXPECT_LT(centre.distance_to(box + CityHUD::minimap_point({2000, 1000})), 0.3);
            }
        }
        EXPECT_EQ(rings, c.ring ? 1 : 0) << c.target;
        EXPECT_EQ(dots_here, c.dot ? 1 : 0) << c.target;
        // The full set of dots is drawn whatever the target is; the ring comes on top of it and
        // replaces none.
        EXPECT_EQ(dots, static_cast<int>(city_places::TITLES.size()));
        EXPECT_EQ(players, 1);
    }
}

TEST(HudMinimap, InsideTheShopOnlyItsName) {
    Screen s;
    s.hud.target = "restaurant";
    s.hud.update(s.e, "", "", {500, 600}, true);
    s.draw();
    EXPECT_TRUE(s.canvas.has_text("老陈面馆内"));
    const Rect box = CityHUD::MINIMAP_BOX;
    for (const Canvas::Call& call : s.canvas.calls()) {
        // Only calls centred in the minimap matter here; the rest of the HUD may draw what it
        // likes. Inside it, a ring or a dot would fail even though a target is set.
        if (!box.contains(call.bounds.center())) continue;
        EXPECT_TRUE(call.kind == Canvas::Kind::Text || call.kind == Canvas::Kind::RoundedBox)
            << static_cast<int>(call.kind);
    }
}

TEST(HudPanels, OpeningThePhoneOverADialogRaisesNoneOfItsChoices) {
    Screen s;
    s.hud.dialog("在街区里生活", "……",
                 {{"知道了，继续走", "continue"}, {"过场：完整 → 简短", "toggle_motion"}});
    // The choice has to exist first, or its absence after the phone opens would say nothing.
    ASSERT_TRUE(s.button("知道了，继续走"));
    s.hud.phone(s.e, "book");
    EXPECT_TRUE(s.actions.empty());
    EXPECT_EQ(s.button("知道了，继续走"), nullptr);
    EXPECT_TRUE(label_with(*s.hud.root, "我的手机"));
    EXPECT_TRUE(s.hud.panel_open);
}

TEST(HudPanels, DialogChoiceClosesFirstAndTheCloseButtonRaisesNothing) {
    Screen s;
    std::vector<bool> open_when_raised;
    // A second handler on the same signal notes whether the panel is still open at that moment. It
    // has to be closed already, so that a handler can open another panel without losing it to the
    // closing.
    s.hud.action.connect([&](const std::string&) { open_when_raised.push_back(s.hud.panel_open); });
    s.hud.dialog("歇一会儿", "进度会保存。", {{"保存并退出", "quit"}, {"继续逛街", "continue"}});
    EXPECT_FALSE(s.hud.stick.active);
    EXPECT_TRUE(s.press("保存并退出"));
    EXPECT_EQ(s.actions, (std::vector<std::string>{"quit"}));
    EXPECT_EQ(open_when_raised, (std::vector<bool>{false}));
    s.hud.dialog("歇一会儿", "进度会保存。", {{"保存并退出", "quit"}});
    EXPECT_TRUE(s.press("关闭"));
    // Still one action, the one from the first dialog: the close button added none.
    EXPECT_EQ(s.actions.size(), 1u);
    EXPECT_FALSE(s.hud.panel_open);
    EXPECT_TRUE(s.hud.stick.active);
}

// A dialog takes the height its text and choices need: the way out is a short panel, the
// help a tall one that scrolls; laid out as it opens, before any frame has measured, too.
TEST(HudPanels, DialogsAreAsTallAsTheirTextNeeds) {
    struct Case {
        const char* what;
        std::string body;
        size_t choices;
    };
    std::string long_body;
    for (int i = 0; i < 20; ++i)
        long_body += "背包按钮可以使用干粮、饮料和油桶，手机里有行情和账本。\n";
    const Case cases[] = {
        {"one line", "进度会保存，下次可以从这里继续。", 2},
        {"a few lines", "口袋里有现金 1500 元。\n每两天自动还款 1000 元。\n\n攒钱添置装备。", 1},
        {"longer than the screen", long_body, 2},
    };
    // Carried from case to case, so the cases must stay in order from the shortest text to the
    // longest.
    double last_height = 0.0;
    for (const Case& c : cases) {
        Screen s;
        CityHUD::Choices choices;
        for (size_t i = 0; i < c.choices; ++i) choices.push_back({"选项" + std::to_string(i), "x"});
        s.hud.dialog("标题", c.body, choices);
        // The panel is the overlay's first child. The reference is used again after the frame, so
        // the same panel is seen before and after measuring.
        const Control& panel = *s.hud.overlay->children().front();
        // Before the first frame: the choices already stand apart, below the text's box.
        const Control* box = nullptr;
        std::vector<Rect> buttons;
        for (const auto& ch : panel.children()) {
            if (ch->name() == "dialog_body") box = ch.get();
            // The close button is left out, since it isn't one of the choices and isn't counted
            // with them.
            if (auto* b = dynamic_cast<const Button*>(ch.get()); b && b->caption != "关闭")
                buttons.push_back(b->rect());
        }
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(buttons.size(), c.choices);
        for (size_t i = 0; i < buttons.size(); ++i) {
            EXPECT_GE(buttons[i].y, box->rect().bottom()) << c.what;
            if (i > 0) {
                EXPECT_GE(buttons[i].y, buttons[i - 1].bottom()) << c.what;
            }
        }
        s.frame();
        EXPECT_TRUE(layout_check::fits(*s.hud.overlay, s.canvas)) << c.what;
        EXPECT_GT(panel.rect().h, last_height) << c.what;
        last_height = panel.rect().h;
    }
    // The longest text would not fit on a screen 720 high, so the panel has to stop growing before
    // that and let its text scroll.
    EXPECT_LT(last_height, 720.0);
}

TEST(HudPanels, TheVeilCatchesEveryPressOutsideThePanel) {
    Screen s;
    s.hud.dialog("歇一会儿", "进度会保存。", {{"继续逛街", "continue"}});
    // The help button is still found by its caption under the veil, so the click is aimed at a
    // real button and has to be caught on the way.
    s.click(s.button("帮助")->global_rect().center());
    EXPECT_TRUE(s.actions.empty());
}

TEST(HudLayout, TheEdgeGroupsKeepTheirDistanceFromTheScreensEdgesAndPanelsStayInTheMiddle) {
    Screen s;
    // The driving and slow mode controls are switched on first, so that the whole set of edge
    // controls is on screen when it is measured.
    s.hud.driving_ui(true, 80);
    s.hud.careful_ui(true, false, true);
    // Every permanent control with the side it keeps to; the rest keeps to the middle.
    struct Part {
        const Control* control;
        bool left;
    };
    const std::vector<Part> parts = {
        {s.hud.status_panel, true}, {s.hud.quest_panel, true}, {s.hud.stick_caption, true},
        {s.button("手机"), false},  {s.button("目标"), false}, {s.button("帮助"), false},
        {s.button("背包"), false},  {s.hud.minimap, false},    {s.hud.car_plate, false},
        {s.hud.dispatch, false},    {s.hud.careful, false},    {s.hud.interact, false}};
    // The rectangles before any resize are the measure for all the sizes that follow.
    std::vector<Rect> home;
    for (const Part& p : parts) home.push_back(p.control->global_rect());

    // Back to 16:9 last: everything is where it started.
    for (auto [w, h] : {std::pair{2400, 1080},
                        {2340, 1080},
                        {1920, 1080},
                        {960, 540},
                        {1280, 1024},
                        {2400, 1080},
                        {1280, 720}}) {
        // Each size gets a canvas of its own, so the shared measuring canvas keeps its screen.
        engine::RecordingCanvas k;
        k.begin_frame(w, h);
        s.hud.layout(k);
        const Rect screen = k.screen();
        const std::string what = std::to_string(w) + "x" + std::to_string(h);
        for (size_t i = 0; i < parts.size(); ++i) {
            // Only x may change. A left part keeps its gap to the screen's left edge and a right
            // part its gap to the right edge, while size and height stay exactly the same.
            const Rect r = parts[i].control->global_rect();
            EXPECT_EQ(r.size(), home[i].size()) << what;
            EXPECT_EQ(r.y, home[i].y) << what;
            if (parts[i].left)
                EXPECT_DOUBLE_EQ(r.x - screen.x, home[i].x) << what << " " << i;
            else
                EXPECT_DOUBLE_EQ(screen.right() - r.right(), 1280 - home[i].right())
                    << what << " " << i;
        }
        EXPECT_EQ(s.hud.stick.center, Vec2(screen.x + 150, 560)) << what;
        // The brake starts 270 from the right edge and is 230 wide, which leaves a gap of 40 at
        // each size.
        EXPECT_EQ(s.hud.brake.area, Rect(screen.right() - 270, 427, 230, 82)) << what;
        // The toast and a dialog stay in the middle.
        s.hud.toast("一条提示");
        s.hud.dialog("标题", "正文", {{"好的", "ok"}});
        // The toast and the dialog were opened after the first layout, so it runs again before
        // their places are read.
        s.hud.layout(k);
        EXPECT_DOUBLE_EQ(s.hud.toast_panel->global_rect().center().x, 640) << what;
        EXPECT_DOUBLE_EQ(s.hud.overlay->children().front()->global_rect().center().x, 640) << what;
        // Closed again so that the next size starts without a panel.
        s.hud.close_panel();
    }
}

TEST(HudPhone, TabsPagesAndTheAccountButtonOnlyOnAndroid) {
    Screen s;
    s.hud.phone(s.e);
    EXPECT_EQ(s.button("账号"), nullptr);
    EXPECT_TRUE(s.press("收支账本"));
    EXPECT_TRUE(label_with(*s.hud.root, "今天的账本还是空的，出门接份活吧。"));
    EXPECT_TRUE(s.press("随身背包"));
    // The list holds just this one entry, so changing to the ledger tab before it raised no
    // action.
    EXPECT_EQ(s.actions, (std::vector<std::string>{"pack"}));
    s.hud.android = true;
    // The phone is opened again after the platform flag changes, and the account button appears in
    // the newly built page.
    s.hud.phone(s.e, "life");
    EXPECT_TRUE(s.press("账号"));
    EXPECT_EQ(s.actions.back(), "account");
}

TEST(HudPhone, LedgerListsEveryEntryNewestFirstAndScrolls) {
    Screen s;
    s.e.wages = 123456;
    for (int i = 1; i <= 30; ++i) {
        // Minute 480 is 08:00, so the thirty entries run from 08:01 to 08:30. Odd ones are income
        // of ¥23.50 and even ones cost ¥9.00, which is why the newest is an expense.
        s.e.minute = 480 + i;
        s.e.add_entry(i % 2 ? "送餐 · 老陈面馆" : "便利店 · 热包子", i % 2 ? 2350 : -900);
    }
    s.hud.phone(s.e, "book");
    s.frame();
    EXPECT_TRUE(label_with(*s.hud.root,
                           "净资产 " + CityEconomy::money(s.e.net()) + "   工作收入 ¥1234.56"));
    const engine::Label* newest =
        label_with(*s.hud.root, "第 1 天 08:30  便利店 · 热包子\n¥-9.00\n");
    const engine::Label* oldest =
        label_with(*s.hud.root, "第 1 天 08:01  送餐 · 老陈面馆\n¥23.50\n");
    ASSERT_TRUE(newest && oldest);
    EXPECT_LT(newest->global_rect().y, oldest->global_rect().y);
    // The label sits in a content control and that sits in the scroll box, hence two steps up. A
    // positive scroll range shows that the thirty entries overflow the box.
    auto* box = dynamic_cast<const engine::ScrollBox*>(newest->parent()->parent());
    ASSERT_TRUE(box);
    EXPECT_GT(box->max_scroll(), 0.0);
}

TEST(HudConfirm, TradeAllowedWithinItsLimitsAndOnlyWhileTheMarketIsOpen) {
    struct Case {
        const char* name;
        bool buying;
        int extra;  // added to the limit (max_buy or the free holding)
        double minute;
        const char* caption;
        const char* reason;
    };
    // Minute 600 is 10:00, within trading hours, and 480 is 08:00, before they begin. Each limit
    // is tried exactly and with one share more.
    const Case cases[] = {
        {"buy all it allows", true, 0, 600, "确认买入", "预留500元生活费后，最多可买 %lld 股。"},
        {"buy one more", true, 1, 600, "暂时无法买入",
         "预留500元生活费后，最多可买 %lld 股。\n本单资金不足，请减少股数。"},
        {"buy on a closed market", true, 0, 480, "暂时无法买入",
         "预留500元生活费后，最多可买 %lld 股。\n当前休市，工作日09:00—15:00可交易。"},
        {"sell the free holding", false, 0, 600, "确认卖出", "可卖 %lld 股，挂单持仓已扣除。"},
        {"sell a reserved share", false, 1, 600, "暂时无法卖出",
         "可卖 %lld 股，挂单持仓已扣除。\n可卖持仓不足，请减少股数。"},
    };
    for (const Case& c : cases) {
        Screen s;
        s.e.minute = c.minute;
        s.e.holdings[1] = 40;
        s.e.orders.push_back({1, 1, 15, 3000, "sell", 3});  // 15 shares held back
        // Of the 40 shares held, 15 are tied up in the sell order, so 25 are free to sell.
        const int64_t limit = c.buying ? s.e.max_buy(1) : 25;
        // With a limit of zero the case that buys all it allows would ask for no shares at all.
        ASSERT_GT(limit, 0);
        s.hud.quantity = static_cast<int>(limit) + c.extra;
        s.hud.confirm_trade(s.e, 1, c.buying);
        char reason[160];
        // Each reason holds exactly one %lld, and the cast makes the argument match it on
        // platforms where int64_t is a plain long.
        std::snprintf(reason, sizeof reason, c.reason, static_cast<long long>(limit));
        EXPECT_TRUE(label_with(*s.hud.root, reason)) << c.name;
        Button* go = s.button(c.caption);
        ASSERT_TRUE(go) << c.name;
        // The caption itself tells whether the trade is allowed: searching backwards from position
        // 0 matches only at the start of the text.
        const bool allowed = std::string(c.caption).rfind("确认", 0) == 0;
        EXPECT_EQ(go->disabled(), !allowed) << c.name;
        // Pressed in the refused cases too, to show that a disabled button raises no trade.
        s.press(c.caption);
        if (allowed)
            EXPECT_EQ(s.trades,
                      (std::vector<std::tuple<int, int, bool>>{{1, s.hud.quantity, c.buying}}));
        else
            EXPECT_TRUE(s.trades.empty()) << c.name;
        EXPECT_TRUE(s.hud.panel_open) << c.name;  // it waits for the handler
    }
}

TEST(HudConfirm, TradeShowsThePriceTheFeeAndTheTotal) {
    Screen s;
    s.hud.quantity = 10;
    s.hud.confirm_trade(s.e, 1, true);
    // Ten shares at ¥24.00 make ¥240.00, and the fee is ¥0.24. A purchase adds the fee, giving
    // ¥240.24; a sale takes it off, giving ¥239.76.
    EXPECT_TRUE(label_with(*s.hud.root,
                           "买入 远航机电  10 股\n\n报价 ¥24.00\n手续费 ¥0.24\n实际扣款 ¥240.24"));
    s.hud.confirm_trade(s.e, 1, false);
    EXPECT_TRUE(label_with(*s.hud.root,
                           "卖出 远航机电  10 股\n\n报价 ¥24.00\n手续费 ¥0.24\n实际到账 ¥239.76"));
    EXPECT_TRUE(s.press("再想想"));
    EXPECT_TRUE(label_with(*s.hud.root, "我的手机"));
    // No such company: nothing opens.
    s.hud.close_panel();
    // One index past each end of the list is tried.
    s.hud.confirm_trade(s.e, 6, true);
    s.hud.confirm_trade(s.e, -1, true);
    EXPECT_FALSE(s.hud.panel_open);
}

TEST(HudConfirm, OrderOfEachKindNamesItsNoteAndRaisesTheOrder) {
    struct Case {
        const char* kind;
        const char* name;
        const char* note;
    };
    const Case cases[] = {
        {"buy", "低价买入", "冻结资金 ¥670.67"},  // 20 x ¥33.50 and the fee of ¥0.67
        {"sell", "高价卖出", "冻结 20 股持仓"},
        {"stop", "止损卖出", "冻结 20 股持仓"},
    };
    for (const Case& c : cases) {
        Screen s;
        // An order placed on day 4 is good to the end of day 6, so the placing day counts as the
        // first of three.
        s.e.day = 4;
        s.hud.selected_stock = 3;
        s.hud.quantity = 20;
        s.hud.limit_price = 3350;
        s.hud.confirm_order(s.e, c.kind);
        const std::string text =
            std::string("星火科技 ") + c.name + " 20 股\n触发价 ¥33.50 · " + c.note +
            "\n\n有效至第 6 天结束。\n达到条件时按当时报价成交；止损可能低于触发价。\n"
            "打开手机时暂停，回到街区后行情继续。";
        EXPECT_TRUE(label_with(*s.hud.root, text)) << c.kind;
        EXPECT_TRUE(s.press("确认委托"));
        EXPECT_EQ(s.orders,
                  (std::vector<std::tuple<int, int, int64_t, std::string>>{{3, 20, 3350, c.kind}}));
        // The way back can still be pressed after confirming, so raising the order doesn't close
        // the panel by itself.
        EXPECT_TRUE(s.press("返回"));
        EXPECT_TRUE(label_with(*s.hud.root, "我的手机"));
    }
    Screen s;
    // A kind outside the three is turned down before any panel opens.
    s.hud.confirm_order(s.e, "hold");
    EXPECT_FALSE(s.hud.panel_open);
}
