// The leisure activities in the running game, played through the keys, the stick and the
// buttons: stamps, scrap, fishing, the cargo shift, the cone course, bus rides and the
// riverside rest, their pay and saved state, and what a restart brings back.
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>

#include "bot.h"
#include "core/json_util.h"
#include "core/strf.h"
#include "engine/headless/recording_canvas.h"
#include "model/city_places.h"
#include "model/district_tables.h"
#include "ui/layout_check.h"

namespace {

using district_tables::BOXES;
using district_tables::CONES;
using district_tables::COURSE;
using district_tables::SALVAGE;
using district_tables::STAMPS;

// Street position of a place from the city's table. The id has to be a listed one, as the entry
// found is used directly.
Vec2 point(std::string_view id) {
    return city_places::find_place(id)->pos;
}

// A new game of its own, the intro put away.
struct Fresh {
    // The order of the members matters. Each is built from those above it, and they are destroyed
    // from the bottom up: the bot goes before the game it refers to, and the game before its
    // folder.
    TempFolder t;
    std::unique_ptr<GameRun> owner = std::make_unique<GameRun>(t.dir.string());
    // Shortcuts into the game held by owner. They are valid until restart(), which sets both
    // again; a reference taken from them earlier must not be used after it.
    GameRun* run = owner.get();
    CityGame* g = &run->game;
    std::unique_ptr<Bot> bot = std::make_unique<Bot>(*run);
    Fresh() { run->dismiss_intro(); }

    CityLeisure& s() { return g->state.leisure; }
    // Puts the player there without walking, then runs one frame so that the game notices the new
    // position before the test goes on.
    void stand_at(std::string_view id, Vec2 offset = {}) {
        g->player().jump_to(point(id) + offset);
        bot->step();
    }
    // Quits as the window's close button does, then starts the game again on the same folder.
    void restart() {
        // The close request is handled in the next frame. Then the bot is dropped, then the old
        // game, and only after that is the new one made, so two games don't hold the same save
        // folder at once. The pointers are renewed before the new bot is built.
        run->backend.request_close();
        bot->step();
        bot.reset();
        owner.reset();
        owner = std::make_unique<GameRun>(t.dir.string());
        run = owner.get();
        g = &run->game;
        bot = std::make_unique<Bot>(*run);
        bot->step();
    }
    // The file as the writer left it, once every save handed to it is written.
    json saved() const {
        // Without the flush the file could still be the one from an earlier save.
        g->store().flush();
        std::ifstream in(t.save_path());
        return json::parse(in);
    }
    // The texts of the open panel.
    std::vector<std::string> panel_texts() const {
        // Collects the label texts of the overlay from top to bottom of the control tree, and
        // stays empty when no panel is open. The walk is a std::function because it calls itself
        // by name.
        std::vector<std::string> out;
        std::function<void(const engine::Control&)> walk = [&](const engine::Control& c) {
            if (const auto* l = dynamic_cast<const engine::Label*>(&c)) out.push_back(l->text);
            for (const auto& child : c.children()) walk(*child);
        };
        if (g->hud().overlay != nullptr) walk(*g->hud().overlay);
        return out;
    }
    // Looks for the text inside single labels, so a piece is enough, but a sentence spread over
    // two labels is not found.
    bool panel_has(const std::string& text) const {
        for (const std::string& t : panel_texts())
            if (t.find(text) != std::string::npos) return true;
        return false;
    }
    // The newest entry stands first in the ledger. There has to be at least one, so call it after
    // something was paid or charged.
    const LedgerEntry& last_entry() const { return g->state.economy.ledger.front(); }
    // What of the controller's own shows overflows: the open panel, the strip, the button.
    std::vector<std::string> overflows() const {
        // Gathers the layout problems of the three controls in one list, so comparing it with an
        // empty list prints each of them on failure. The overlay is null without a panel and is
        // then skipped. The casts give the list's elements one common type.
        std::vector<std::string> out;
        const engine::Canvas& c = run->app.canvas();
        for (engine::Control* shown :
             {g->hud().overlay, static_cast<engine::Control*>(g->explore().strip),
              static_cast<engine::Control*>(g->explore().stop)})
            if (shown != nullptr)
                for (const std::string& p : layout_check::problems(*shown, c)) out.push_back(p);
        return out;
    }
};

// Walks to a place from a little way off and opens its dialog with the interact key.
void open_dialog(Fresh& f, const std::string& place, Vec2 from = {0, 220}) {
    // The default start is 220 to the south; places that can't be reached from there get another
    // offset. A failed ASSERT leaves just this helper and not the calling test, which goes on with
    // the failure noted.
    f.g->player().jump_to(point(place) + from);
    ASSERT_TRUE(f.bot->go_to(place)) << place;
    f.bot->interact();
    ASSERT_TRUE(f.g->hud().panel_open) << place;
}

// The expected pay in fen for a finished run, with both limits included: 12.0 seconds give 12000,
// 12.1 give 8000 and 20.1 give 4000. It is written out here so that the test does not ask the
// rules for their own answer.
int64_t course_tier(double clock) {
    return clock <= 12 ? 12000 : clock <= 20 ? 8000 : 4000;
}

}  // namespace

// ---- stamps ----

TEST(Explore, WalkingUpToAStampPlaceStampsIt) {
    Fresh f;
    int64_t cash = f.g->state.economy.cash;
    ASSERT_TRUE(f.bot->go_to("newsstand"));
    EXPECT_EQ(f.s().stamps, std::vector<std::string>{"newsstand"});
    EXPECT_EQ(f.g->last_toast(), "发现报刊亭 · 城市手账 1/8");
    EXPECT_EQ(f.g->state.economy.cash, cash);
}

// The rows cover both sides of the reach, the last stamp of the book and a place stamped before.
// 109.9 to the east still counts and 110.0 does not.
TEST(Explore, StampsCountStrictlyWithinReachAndTheEighthPaysTheBook) {
    struct Case {
        const char* about;
        int already;  // the first stamp places of the table already stamped
        const char* place;
        double east;
        bool stamped;
        int64_t pay;
        const char* toast;
    };
    // The rows lean on the order of STAMPS: the first seven must leave out the driving school and
    // the first three must contain the park. Reordering that table changes what the last two rows
    // test.
    const Case cases[] = {
        {"a first stamp", 0, "park", 109.9, true, 0, "发现街心公园 · 城市手账 1/8"},
        {"exactly 110 away", 0, "park", 110.0, false, 0, ""},
        {"the eighth", 7, "driving_school", 100, true, 20000,
         "发现老马练车场 · 城市手账 8/8，探索奖励 +200元！"},
        {"stamped before", 3, "park", 0, false, 0, ""},
    };
    for (const Case& c : cases) {
        Fresh f;
        for (int i = 0; i < c.already; ++i)
            f.s().stamps.emplace_back(STAMPS[static_cast<size_t>(i)]);
        size_t before = f.s().stamps.size();
        int64_t cash = f.g->state.economy.cash;
        // Emptied first, so a row that expects "" shows that no toast was raised and does not
        // merely find an older one missing.
        f.g->toast("");
        f.stand_at(c.place, {c.east, 0});
        f.bot->wait(0.3);
        EXPECT_EQ(f.s().stamps.size(), before + (c.stamped ? 1 : 0)) << c.about;
        EXPECT_EQ(f.g->state.economy.cash - cash, c.pay) << c.about;
        EXPECT_EQ(f.g->last_toast(), c.toast) << c.about;
        // 20000 fen are the 200 yuan of the toast. The ledger entry and the paid flag are checked
        // too, as the flag marks the reward as given.
        if (c.pay > 0) {
            EXPECT_EQ(f.last_entry().label, "走遍四区探索奖励");
            EXPECT_EQ(f.last_entry().amount, c.pay);
            EXPECT_TRUE(f.s().passport_paid);
        }
    }
}

// The shop and the street use the same range of coordinates, so a position alone does not tell
// where the player is. Standing at the newsstand's numbers in the kitchen must not stamp it.
TEST(Explore, NoStampsInsideTheShopAndTheFirstLookOutsideIsAtOnce) {
    Fresh f;
    f.g->job_flow().change_room(true);
    f.g->player().jump_to(point("newsstand"));  // the same numbers, but in the kitchen
    // A whole second inside, more than three times the wait that is enough for a stamp in the
    // street in the test above.
    f.bot->wait(1.0);
    EXPECT_TRUE(f.s().stamps.empty());
    f.g->job_flow().change_room(false);
    f.g->player().jump_to(point("newsstand"));
    f.bot->step();  // one frame: the clock grew all the while inside
    EXPECT_EQ(f.s().stamps, std::vector<std::string>{"newsstand"});
}

// ---- scrap ----

TEST(Explore, ScrapIsPickedUpInTheStreetAndSoldAtTheRecyclingShop) {
    Fresh f;
    // Any point within 40 of the spot will do; the caption checked next shows that this is near
    // enough to pick the piece up.
    ASSERT_TRUE(f.bot->go_to_point(SALVAGE[0], 40));
    EXPECT_EQ(f.g->hud().interact->caption, "拾取旧物");
    f.bot->interact();
    EXPECT_EQ(f.s().scrap, 1);
    // The list holds indexes into SALVAGE and not a number of pieces, so the 0 here means the
    // first spot.
    EXPECT_EQ(f.s().picked, std::vector<int>{0});
    EXPECT_EQ(f.g->last_toast(), "捡到可回收旧物 · 背包1件，夜市回收铺每件12元。");
    f.bot->step();
    EXPECT_NE(f.g->hud().interact->caption, "拾取旧物");  // one piece a day per spot

    ASSERT_TRUE(f.bot->go_to("recycle"));
    EXPECT_EQ(f.g->hud().interact->caption, "交售回收旧物");
    f.bot->interact();
    EXPECT_TRUE(f.panel_has("老周回收铺"));
    EXPECT_TRUE(f.panel_has("背包里现有1件，可卖12元。"));
    int64_t cash = f.g->state.economy.cash;
    ASSERT_TRUE(f.bot->press("交售全部旧物"));
    // One piece at 12 yuan, in fen.
    EXPECT_EQ(f.g->state.economy.cash - cash, 1200);
    EXPECT_EQ(f.last_entry().label, "夜市旧物回收");
    EXPECT_EQ(f.g->last_toast(), "交售1件旧物，收入12元。");
    EXPECT_EQ(f.s().scrap, 0);

    // Selling empties the bag but leaves the spot marked as picked. The saved file must keep both,
    // or a restart would bring the piece back on the same day.
    json saved = f.saved()["exploration"];
    EXPECT_EQ(saved["scrap"], 0);
    EXPECT_EQ(saved["picked"], json::array({0}));
}

// Both runs stand on the same point, near a stop and a piece of scrap. With a delivery for that
// stop the key pays out the order, without one it picks up the scrap; one press must not do both.
TEST(Explore, TheJobFlowTakesTheKeyAtItsStopEvenWithScrapNear) {
    // Beside the newsstand and within reach of the first scrap spot.
    const Vec2 both{770, 505};
    for (bool delivering : {true, false}) {
        Fresh f;
        if (delivering) f.g->state.delivery = "newsstand";  // an old order, paid flat
        f.g->player().jump_to(both);
        f.bot->step();
        // These two make sure that the point really is in reach of both. If a table is changed,
        // the test stops here instead of passing without any conflict to decide.
        ASSERT_EQ(f.g->state.nearest, "newsstand");
        ASSERT_EQ(f.s().nearby_scrap(both), 0);
        int64_t cash = f.g->state.economy.cash;
        f.bot->interact();
        if (delivering) {
            EXPECT_EQ(f.g->state.economy.cash - cash, 6500);
            EXPECT_EQ(f.s().scrap, 0);
        } else {
            EXPECT_EQ(f.g->state.economy.cash, cash);
            EXPECT_EQ(f.s().scrap, 1);
        }
    }
}

// ---- fishing ----

TEST(Explore, AFishCaughtOnTheStripIsSoldAndEntersTheAlbum) {
    Fresh f;
    open_dialog(f, "pier", {-220, 0});
    EXPECT_TRUE(f.panel_has("河湾钓鱼台"));
    EXPECT_TRUE(f.panel_has("今天还能钓6竿"));
    // Read after the walk and just before the button, so the difference of 8 is the price of the
    // cast alone.
    double energy = f.g->state.economy.energy;
    ASSERT_TRUE(f.bot->press("借竿开始"));
    EXPECT_EQ(f.s().mode, Activity::fish);
    EXPECT_DOUBLE_EQ(f.g->state.economy.energy, energy - 8);
    EXPECT_EQ(f.g->last_toast(), "活动开始，按左上方提示操作。");
    f.bot->step();
    EXPECT_TRUE(f.g->explore().strip->visible());
    EXPECT_TRUE(f.bot->button("结束活动"));
    EXPECT_EQ(f.g->hud().quest->text, "河边钓鱼 · 今日第1/6竿 · 可随时走开");
    EXPECT_EQ(f.g->hud().interact->caption, "等待咬钩");

    // A clean first cast lands a crucian carp.
    int64_t cash = f.g->state.economy.cash;
    // The bot plays this cast without a slip, which pays 3800 fen, the 38 yuan of the toast. The
    // slip in the second cast brings the smaller fish for 2200, so the two sums show that mistakes
    // lower the catch.
    ASSERT_TRUE(f.bot->fish());
    EXPECT_EQ(f.g->state.economy.cash - cash, 3800);
    EXPECT_EQ(f.last_entry().label, "河滨钓鱼 · 鲫鱼");
    EXPECT_EQ(f.g->last_toast(), "鱼上岸了！ 钓到鲫鱼，鱼铺已收购。 +38元");
    EXPECT_FALSE(f.g->explore().strip->visible());
    EXPECT_FALSE(f.bot->button("结束活动"));

    // One slip on the second cast: a small one.
    f.bot->interact();
    ASSERT_TRUE(f.bot->press("借竿开始"));
    cash = f.g->state.economy.cash;
    ASSERT_TRUE(f.bot->fish({0}));
    EXPECT_EQ(f.g->state.economy.cash - cash, 2200);
    // The album keeps the order in which the kinds were caught, and the save is compared in that
    // same order.
    EXPECT_EQ(f.s().fish_album, (std::vector<std::string>{"鲫鱼", "小白条"}));
    EXPECT_EQ(f.saved()["exploration"]["fish_album"], json::array({"鲫鱼", "小白条"}));
}

// Sets each phase by hand and then reads the rectangles that were really drawn, as the meter has
// no texts to compare. Each phase has its own set of colours over the common dark bar.
TEST(Explore, TheStripTellsThePhaseAndTheMeterShowsIt) {
    Fresh f;
    f.stand_at("pier");
    f.g->on_action("fun_fish");
    ASSERT_EQ(f.s().mode, Activity::fish);
    auto& rec = f.run->backend.recording();
    // The meter in canvas units: the strip's place plus the meter's within it.
    const Rect strip = f.g->explore().strip->rect();
    // The meter's rectangle counts from the corner of the strip, so both offsets are added to get
    // the place on the canvas where the drawing was recorded.
    const Rect meter = f.g->explore().meter->rect();
    const double x0 = strip.x + meter.x, y0 = strip.y + meter.y;
    // Finds the parts of the meter by their fill colour in the recorded calls. The counts checked
    // below are for the whole canvas, so another control drawing a rectangle in one of these
    // colours would upset them.
    auto rects_of = [&](const char* hex) {
        std::vector<Rect> out;
        for (const auto& call : rec.calls())
            if (call.kind == engine::Canvas::Kind::Rect &&
                engine::same_color(call.color, Color::hex(hex)))
                out.push_back(call.bounds);
        return out;
    };
    struct Case {
        const char* phase;
        double clock;
        const char* line;
    };
    const Case cases[] = {
        {"wait", 0.0, "静候咬钩 · 看河面的浮漂"},
        {"bite", 0.8, "浮漂下沉了 · 现在提竿！"},
        {"reel", 0.7, "指针在绿色区时收线 · 1/2次 · 失误1/2"},
    };
    for (const Case& c : cases) {
        // The phase is put in directly and one frame is run. That frame moves the clock on, so the
        // expectations below ask for the clock and the cursor afterwards and don't use the numbers
        // of the table.
        f.s().phase = c.phase;
        f.s().clock = c.clock;
        f.s().hits = 1;
        f.s().mistakes = 1;
        f.bot->step();
        EXPECT_EQ(f.g->explore().strip_label->text, c.line);
        auto bar = rects_of("10271f");
        // An ASSERT, because the first element is used right after it.
        ASSERT_EQ(bar.size(), 1u) << c.phase;
        EXPECT_NEAR(bar[0].x, x0, 0.01);
        EXPECT_NEAR(bar[0].w, 550, 0.01);
        EXPECT_NEAR(bar[0].h, 24, 0.01);
        auto green = rects_of("93bd83");
        auto cursor = rects_of("ffe5a1");
        auto amber = rects_of("eac078");
        EXPECT_EQ(green.size(), c.phase == std::string("reel") ? 1u : 0u) << c.phase;
        EXPECT_EQ(cursor.size(), green.size()) << c.phase;
        EXPECT_EQ(amber.size(), c.phase == std::string("bite") ? 1u : 0u) << c.phase;
        if (!green.empty()) {
            // The green zone starts at 0.38 of the width and is 0.30 wide: 209 units in and 165
            // long on a bar of 550, so it ends at 0.68.
            EXPECT_NEAR(green[0].x, x0 + 0.38 * 550, 0.01);
            EXPECT_NEAR(green[0].w, 0.30 * 550, 0.01);
            // The cursor is placed by its middle, hence the half width. It is 30 high on a bar of
            // 24 and starts 3 above, so it stands out by 3 at both edges.
            EXPECT_NEAR(cursor[0].x + cursor[0].w / 2, x0 + f.s().fish_cursor() * 550, 0.01);
            EXPECT_NEAR(cursor[0].y, y0 - 3, 0.01);
            EXPECT_NEAR(cursor[0].h, 30, 0.01);
            EXPECT_NEAR(cursor[0].w, 5, 0.01);
        }
        if (!amber.empty()) {
            EXPECT_NEAR(amber[0].x, x0, 0.01);
            // The amber bar shrinks from the right as the time to strike runs out. At 0.8 of 1.65
            // seconds a little over half is left, about 283 of the 550 units.
            EXPECT_NEAR(amber[0].w, 550 * (1 - f.s().clock / 1.65), 0.01);
        }
    }
}

TEST(Explore, LeavingThePierEndsTheCastAndTheStripAndStopGoInTheSameFrame) {
    Fresh f;
    f.stand_at("pier");
    f.g->on_action("fun_fish");
    f.bot->step();
    ASSERT_TRUE(f.g->explore().strip->visible());
    // 160.5 to the west counts as having left the pier. A single frame follows, and in it the
    // mode, the toast, the strip and the button must all change; a strip that went a frame later
    // would fail.
    f.g->player().jump_to(point("pier") + Vec2{-160.5, 0});
    f.bot->step();
    EXPECT_EQ(f.s().mode, Activity::none);
    EXPECT_EQ(f.g->last_toast(), "离开了钓位，这一竿结束。");
    EXPECT_FALSE(f.g->explore().strip->visible());
    EXPECT_FALSE(f.g->explore().stop->visible());
}

// ---- cargo ----

TEST(Explore, ACargoShiftSortedByHandPaysTheWholeShiftAndLeavesTheDepotClue) {
    Fresh f;
    // The shoes lift the walking speed above 170. Without them the limit for a loaded player could
    // not be told from the ordinary speed.
    f.g->state.economy.supplies.equipment["shoes"] = true;
    open_dialog(f, "depot", {0, -200});
    EXPECT_TRUE(f.panel_has("货站临时工"));
    ASSERT_TRUE(f.bot->press("开工搬货"));
    ASSERT_EQ(f.s().mode, Activity::cargo);
    f.bot->step();
    EXPECT_GT(f.g->player().walking_speed, 170);  // the shoes, hands empty
    EXPECT_EQ(f.g->hud().interact->caption, "搬起货箱");
    int64_t cash = f.g->state.economy.cash;
    size_t notes = f.g->state.economy.street_notes.size();
    double fastest_loaded = 0;
    // Six boxes need two trips each, one to pick up and one to put down, which makes 12. The limit
    // also ends the loop if a key press achieves nothing.
    for (int trip = 0; trip < 12 && f.s().mode == Activity::cargo; ++trip) {
        // Asked before walking, because it decides how close to get: within 30 of a box, within 50
        // of an unloading area.
        bool loaded = f.s().carrying >= 0;
        Vec2 ring = f.s().target();  // the gold ring the guidance points at
        ASSERT_TRUE(f.bot->go_to_point(ring, loaded ? 50 : 30, 30)) << trip;
        f.bot->interact();
        // A number from 0 up is the box in hand, a negative one means empty hands. Checked after
        // the key, it is true just when this trip picked something up.
        if (f.s().carrying >= 0) {
            EXPECT_EQ(f.g->hud().quest->text.find("搬货分拣 · "), 0u);
            // Walk a little with it, the stick pushed all the way.
            const CityStick& stick = f.g->hud().stick;
            // The finger lands a full radius below the middle of the stick, which is the strongest
            // push. Whatever holds the player to 170 must then be the load and not a weak push.
            f.run->backend.touch_down(Bot::FINGER, stick.center + Vec2{0, stick.radius});
            for (int i = 0; i < 30; ++i) {
                f.bot->step();
                fastest_loaded = std::max(fastest_loaded, f.g->player().velocity.length());
            }
            f.run->backend.touch_up(Bot::FINGER, f.g->hud().stick.center);
            EXPECT_DOUBLE_EQ(f.g->player().walking_speed, 170);
        }
    }
    // The small surplus allows for rounding in the length of the velocity. The lower limit proves
    // that the player really walked at close to full speed, since standing still would also stay
    // below 170.
    EXPECT_LE(fastest_loaded, 170.001);
    EXPECT_GT(fastest_loaded, 150);
    ASSERT_EQ(f.s().mode, Activity::none);
    ASSERT_EQ(f.s().delivered.size(), 6u);
    // The bonus for speed needs the shift done within 50 seconds, so the sum below is right only
    // if this holds.
    ASSERT_LE(f.s().clock, 50);
    // 10800 for the boxes, 6000 for finishing all six and 3000 for the time make 19800 fen, the
    // 198 yuan of the toast.
    EXPECT_EQ(f.g->state.economy.cash - cash, 6 * 1800 + 6000 + 3000);
    EXPECT_EQ(f.last_entry().label, "货站搬货分拣");
    // With no advert service the receipt is a toast: no page, no offer.
    EXPECT_FALSE(f.g->hud().panel_open);
    EXPECT_EQ(f.g->last_toast(), "六箱全部分拣完成！ 完成6/6箱。 +198元");
    EXPECT_EQ(f.g->state.economy.street_notes.size(), notes + 1);
    EXPECT_NE(std::find(f.g->state.economy.visited_sources.begin(),
                        f.g->state.economy.visited_sources.end(), "depot"),
              f.g->state.economy.visited_sources.end());
}

TEST(Explore, EndingACargoShiftWithFourBoxesPaysPerBoxWithAToast) {
    Fresh f;
    f.stand_at("depot");
    f.g->on_action("fun_cargo");
    // The four boxes are entered by hand, as this is about the settlement. They pay 7200 fen, the
    // 72 yuan of the toast, without the extras for a full or a fast shift.
    f.s().delivered = {0, 1, 2, 3};
    f.bot->step();
    int64_t cash = f.g->state.economy.cash;
    ASSERT_TRUE(f.bot->press("结束活动"));
    EXPECT_TRUE(f.panel_has("结束这次活动？"));
    ASSERT_TRUE(f.bot->press("结束并返回"));
    EXPECT_EQ(f.s().mode, Activity::none);
    EXPECT_EQ(f.g->state.economy.cash - cash, 4 * 1800);
    EXPECT_EQ(f.g->last_toast(), "本次活动已结束。 完成4/6箱。 +72元");
    EXPECT_FALSE(f.g->hud().panel_open);
    EXPECT_TRUE(f.g->state.rewards.offer.empty());
}

// ---- the cone course ----

TEST(Explore, TheConeCourseInTheTrainingCarWithABumpCostingThreeSeconds) {
    Fresh f;
    open_dialog(f, "driving_school");
    EXPECT_TRUE(f.panel_has("老马的绕桩挑战"));
    double energy = f.g->state.economy.energy;
    ASSERT_TRUE(f.bot->press("借车挑战"));
    ASSERT_EQ(f.s().mode, Activity::race);
    EXPECT_TRUE(f.g->player().driving());
    // The car starts 150 north of the first gate. As y grows southward, a heading of half pi
    // points down at it, so driving straight ahead passes the gate.
    EXPECT_EQ(f.g->player().position(), (COURSE[0] + Vec2{0, -150}));
    EXPECT_DOUBLE_EQ(f.g->player().heading, std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(f.g->state.economy.energy, energy - 8);
    f.bot->step();
    EXPECT_TRUE(f.g->hud().interact->disabled());
    EXPECT_EQ(f.g->hud().car_status->text, "训练车 · 不耗油\n松手自动刹车");
    EXPECT_EQ(f.g->hud().quest->text.find("绕桩挑战 · 路标1/6 · "), 0u);
    // The dispatch button does not have to exist. Where it does, it is hidden during the run and
    // the stop button takes its exact place, so the two must not be visible together.
    if (f.g->hud().dispatch != nullptr) {
        EXPECT_FALSE(f.g->hud().dispatch->visible());
        EXPECT_EQ(f.g->explore().stop->rect(), f.g->hud().dispatch->rect());
    }

    // Straight at a cone, through the first gate.
    double driven = f.s().clock;
    // Counts how often the end condition is asked. It is asked once before the first frame, so the
    // car has driven one frame less than this number, which is where the frames - 1 below comes
    // from.
    int frames = 0;
    ASSERT_TRUE(f.bot->drive_toward([] { return CONES[4]; },
                                    [&] {
                                        ++frames;
                                        return f.s().mistakes > 0;
                                    },
                                    10, false));
    EXPECT_EQ(f.g->last_toast(), "碰到路桩，挑战时间 +3秒。提前松手再转弯。");
    // The clock must have grown by the driven time plus exactly one penalty of 3 seconds. A bump
    // counted again in the following frames would add another 3 and fail.
    EXPECT_NEAR(f.s().clock, driven + (frames - 1) * Bot::FRAME + 3, 0.05);

    // Round the rest of the gates by the guidance.
    ASSERT_TRUE(f.bot->drive_toward([&] { return f.s().target(); },
                                    [&] { return (f.s().mode == Activity::none); }, 30));
    // The clock keeps the final time after the activity has ended, penalties included. Pay, best
    // time and toast are all checked against this one value.
    double clock = f.s().clock;
    int64_t pay = course_tier(clock);
    EXPECT_EQ(f.last_entry().label, "绕桩挑战奖励");
    EXPECT_EQ(f.last_entry().amount, pay);
    EXPECT_DOUBLE_EQ(f.s().best_race, clock);
    EXPECT_EQ(f.g->last_toast(),
              strf("绕桩完成！ 用时%.1f秒 · 碰撞%lld次。当天只补发更高档奖励。 +%lld元", clock,
                   static_cast<long long>(f.s().mistakes), static_cast<long long>(pay / 100)));
    EXPECT_FALSE(f.g->player().driving());
}

// The three endings take different ways through the rules but have to leave the player in the same
// state: out of the car, on foot at one fixed point, with the camera there.
TEST(Explore, HoweverTheCourseEndsThePlayerWalksOnSouthOfTheYard) {
    enum class End { Finished, TimedOut, Stopped };
    for (End end : {End::Finished, End::TimedOut, End::Stopped}) {
        Fresh f;
        f.stand_at("driving_school");
        f.g->on_action("fun_race");
        ASSERT_TRUE(f.g->player().driving());
        if (end == End::Finished) {
            // Step 5 is the last of the six gates. The car is put 40 north of it, close enough for
            // the next frame to finish the course.
            f.s().step = 5;
            f.g->player().jump_to(COURSE[5] + Vec2{0, -40});
            f.bot->step();
        } else if (end == End::TimedOut) {
            // Just past the 35 seconds allowed for the course.
            f.bot->wait(35.1);
            EXPECT_EQ(f.g->last_toast(), "挑战超时。转弯提前松手，重来更容易。");
        } else {
            f.bot->step();
            ASSERT_TRUE(f.bot->press("结束活动"));
            ASSERT_TRUE(f.bot->press("结束并返回"));
        }
        EXPECT_EQ(f.s().mode, Activity::none) << static_cast<int>(end);
        EXPECT_FALSE(f.g->player().driving());
        EXPECT_EQ(f.g->player().position(), (point("driving_school") + Vec2{0, 65}));
        // Less than one unit away at once: the camera has to jump along with the player and not
        // glide over from the track.
        EXPECT_LT(f.run->app.world_layer().camera.position.distance_to(f.g->player().position()),
                  1.0);
    }
}

// ---- buses ----

TEST(Explore, ABusRideToAnotherDistrictChargesTheFareAndPassesTwelveMinutes) {
    Fresh f;
    ASSERT_TRUE(f.bot->go_to("old_bus"));
    EXPECT_EQ(f.g->hud().interact->caption, "乘坐跨区公交");
    f.bot->interact();
    ASSERT_TRUE(f.panel_has("跨区公交 · 每程3元 / 12分钟"));
    EXPECT_TRUE(f.panel_has("选择下车地点。乘车期间游戏时间与股市正常推进。"));
    ASSERT_TRUE(f.bot->button("老街公交站"));
    EXPECT_FALSE(f.bot->can_press("老街公交站"));  // the stop the player stands at
    for (const char* other : {"河滨公交站", "夜市公交站", "货运公交站"})
        EXPECT_TRUE(f.bot->can_press(other)) << other;
    // Read with the menu open, immediately before the press, so that the differences belong to the
    // ride and not to the walk to the stop.
    int64_t cash = f.g->state.economy.cash;
    int64_t day = f.g->state.economy.day;
    double minute = f.g->state.economy.minute;
    ASSERT_TRUE(f.bot->press("河滨公交站"));
    EXPECT_EQ(f.g->state.economy.cash, cash - 300);
    EXPECT_EQ(f.last_entry().label, "跨区公交");
    EXPECT_EQ(f.last_entry().amount, -300);
    EXPECT_DOUBLE_EQ(f.g->state.economy.minute, minute + 12);
    EXPECT_EQ(f.g->player().position(), (point("river_bus") + Vec2{0, 65}));
    EXPECT_EQ(district_tables::district_at(f.g->player().position()), city_places::RIVERSIDE);
    // An ASSERT, since the pointer is used below. Fare, clock and position were already final
    // before the scene is watched; the scene is given the old and the new minute to show, and the
    // toast is checked once it is over.
    ASSERT_NE(f.g->transition(), nullptr);
    EXPECT_EQ(f.g->transition()->kind, "bus");
    EXPECT_EQ(f.g->transition()->caption, "公交到站 · 河滨公交站");
    EXPECT_EQ(f.g->transition()->from_day, day);
    EXPECT_DOUBLE_EQ(f.g->transition()->from_minute, minute);
    EXPECT_DOUBLE_EQ(f.g->transition()->to_minute, minute + 12);
    ASSERT_TRUE(f.bot->watch_scene());
    EXPECT_EQ(f.g->last_toast(), "车费3元 · 12分钟后到达，继续逛逛新街区。");
}

TEST(Explore, BusRidesCheckTheStopTheFareAndTheWork) {
    // An action id is "bus_" followed by the id of the stop to ride to. In the toast column
    // nullptr means not checked, while "" means that nothing may be said.
    struct Case {
        const char* about;
        const char* at;
        const char* id;
        int64_t cash;
        bool errand;
        bool rides;
        const char* toast;
    };
    // The pairs sit on the edges: 300 fen are enough and 299 are not. The pier is a real place but
    // no bus stop, so the prefix alone must not be enough for a ride.
    const Case cases[] = {
        {"the stop one stands at", "old_bus", "bus_old_bus", 150000, false, false, ""},
        {"exactly three yuan", "old_bus", "bus_market_bus", 300, false, true, nullptr},
        {"a fen short", "old_bus", "bus_market_bus", 299, false, false,
         "可用现金不足3元，步行仍可到达所有街区。"},
        {"away from any stop", "home", "bus_market_bus", 150000, false, false, ""},
        {"not a bus stop", "old_bus", "bus_pier", 150000, false, false, ""},
        {"with an errand", "old_bus", "bus_market_bus", 150000, true, false, ""},
    };
    for (const Case& c : cases) {
        Fresh f;
        f.g->state.economy.cash = c.cash;
        if (c.errand) f.g->state.jobs.accept_errand(0);
        f.stand_at(c.at);
        // Cleared after arriving and not before, as coming to a place can raise a toast of its
        // own.
        f.g->toast("");
        f.g->on_action(c.id);
        EXPECT_EQ(f.g->transition() != nullptr, c.rides) << c.about;
        EXPECT_EQ(f.g->state.economy.cash, c.rides ? c.cash - 300 : c.cash) << c.about;
        if (c.toast) {
            EXPECT_EQ(f.g->last_toast(), c.toast) << c.about;
        }
    }
}

TEST(Explore, TheBusMenuWaitsForTheJobInHand) {
    Fresh f;
    f.g->state.jobs.accept_errand(0);
    f.stand_at("old_bus");
    f.bot->interact();
    EXPECT_FALSE(f.g->hud().panel_open);
    EXPECT_EQ(f.g->last_toast(), "手上有订单或活动，请先完成再坐公交。");
}

TEST(Explore, ARideAcrossMidnightPaysTheFareOnTheOldDay) {
    Fresh f;
    // 1435 is 23:55. Twelve minutes later it is seven past midnight, so the ride crosses into the
    // next day.
    f.g->state.economy.minute = 1435;
    f.stand_at("old_bus");
    int64_t day = f.g->state.economy.day;
    f.g->on_action("bus_freight_bus");
    ASSERT_NE(f.g->transition(), nullptr);
    EXPECT_EQ(f.g->state.economy.day, day + 1);
    const auto& ledger = f.g->state.economy.ledger;
    // Searched by its label, because the change of day may put other entries in front of it. Day
    // and time must be those of boarding, which means that the fare is charged before the clock is
    // moved.
    auto fare = std::find_if(ledger.begin(), ledger.end(),
                             [](const LedgerEntry& e) { return e.label == "跨区公交"; });
    ASSERT_NE(fare, ledger.end());
    EXPECT_EQ(fare->day, day);
    EXPECT_EQ(fare->time, "23:55");
}

// ---- the riverside rest ----

TEST(Explore, RestingByTheRiverGivesAnHourAndFifteenEnergy) {
    Fresh f;
    open_dialog(f, "riverside");
    EXPECT_TRUE(f.panel_has("河滨茶歇"));
    // With 90 the 15 points would lead to 105, so this also shows that energy stops at 100. The
    // toast still speaks of 15.
    f.g->state.economy.energy = 90;
    int64_t day = f.g->state.economy.day;
    double minute = f.g->state.economy.minute;
    int64_t cash = f.g->state.economy.cash;
    ASSERT_TRUE(f.bot->press("坐一会儿"));
    EXPECT_DOUBLE_EQ(f.g->state.economy.energy, 100);
    EXPECT_DOUBLE_EQ(f.g->state.economy.minute, minute + 60);
    EXPECT_EQ(f.g->state.economy.cash, cash);
    ASSERT_NE(f.g->transition(), nullptr);
    EXPECT_EQ(f.g->transition()->kind, "rest");
    EXPECT_EQ(f.g->transition()->caption, "在河边喘口气");
    EXPECT_EQ(f.g->transition()->from_day, day);
    EXPECT_DOUBLE_EQ(f.g->transition()->from_minute, minute);
    ASSERT_TRUE(f.bot->watch_scene());
    EXPECT_EQ(f.g->last_toast(), "一个小时过去了，体力恢复15。");

    // With a job in hand there is no sitting down.
    f.g->state.jobs.accept_errand(0);
    // The first scene has been watched to its end, so a null transition after this call means that
    // the refused rest did not begin a new one.
    f.g->on_action("fun_rest");
    EXPECT_EQ(f.g->last_toast(), "先完成手上的活，再坐下来休息。");
    EXPECT_EQ(f.g->transition(), nullptr);
}

// ---- dialogs and starting ----

TEST(Explore, EachLeisurePlaceOpensItsDialogWithItsLiveValues) {
    struct Case {
        const char* place;
        const char* title;
        const char* first;
        const char* second;
        // These follow from the values set in the loop: 6 casts less 2 leave 4, 2 shifts less 1
        // leave 1, 5 pieces at 12 yuan make 60, and two stamps give 2/8. The driving school row
        // keeps its full 3 tries.
        const char* live;  // a piece of the body that carries a live value
    };
    const Case cases[] = {
        {"pier", "河湾钓鱼台", "借竿开始", "继续散步", "今天还能钓4竿"},
        {"depot", "货站临时工", "开工搬货", "先看看场地", "今天还能上1班"},
        {"driving_school", "老马的绕桩挑战", "借车挑战", "再练练再来", "今天还能挑战3次"},
        {"recycle", "老周回收铺", "交售全部旧物", "继续寻找", "背包里现有5件，可卖60元。"},
        {"market", "灯火夜市", "看看补给货架", "继续逛街", "夜市摊主"},
        {"riverside", "河滨茶歇", "坐一会儿", "继续探索", "已集2/8"},
    };
    for (const Case& c : cases) {
        Fresh f;
        f.s().attempts.fish = 2;
        f.s().attempts.cargo = 1;
        f.s().scrap = 5;
        f.s().stamps = {"park", "pier"};
        f.stand_at(c.place);
        f.bot->interact();
        EXPECT_TRUE(f.panel_has(c.title)) << c.place;
        EXPECT_TRUE(f.bot->button(c.first)) << c.place;
        EXPECT_TRUE(f.bot->button(c.second)) << c.place;
        EXPECT_TRUE(f.panel_has(c.live)) << c.place;
        EXPECT_EQ(f.overflows(), std::vector<std::string>{}) << c.place;
        if (std::string(c.place) == "market") {
            // The clue went into the notes, and the file has it already.
            json sources = f.saved()["economy"]["visited_sources"];
            EXPECT_NE(std::find(sources.begin(), sources.end(), "market"), sources.end());
        }
        // The second button just closes the dialog in each row. The first ones start something or
        // spend something and are only looked for.
        ASSERT_TRUE(f.bot->press(c.second));
        EXPECT_FALSE(f.g->hud().panel_open) << c.place;
    }
}

TEST(Explore, StartingAnActivityIsRefusedWithoutChangingAnything) {
    struct Case {
        const char* about;
        const char* at;
        const char* id;
        bool errand;
        double energy;
        int cargo_attempts;
        const char* toast;
    };
    // 7.9 is just under the 8 that a start costs, and 2 uses up the shifts of a day. The last row
    // asks for the course while standing at the depot, and is dropped without a word.
    const Case cases[] = {
        {"a job in hand", "pier", "fun_fish", true, 50, 0, "先完成手上的订单或活动，再来参加。"},
        {"too tired", "depot", "fun_cargo", false, 7.9, 0, "需要8体力，回家或去河滨茶歇休息。"},
        {"no shifts left", "depot", "fun_cargo", false, 50, 2, "今天的次数已用完，明天再来。"},
        {"at another place", "depot", "fun_race", false, 50, 0, ""},
    };
    for (const Case& c : cases) {
        Fresh f;
        if (c.errand) f.g->state.jobs.accept_errand(0);
        f.g->state.economy.energy = c.energy;
        f.s().attempts.cargo = c.cargo_attempts;
        f.stand_at(c.at);
        f.g->toast("");
        f.g->on_action(c.id);
        // A refusal has to come before anything is charged: no mode, the same energy, the same
        // number of attempts, and no car under the player.
        EXPECT_EQ(f.s().mode, Activity::none) << c.about;
        EXPECT_DOUBLE_EQ(f.g->state.economy.energy, c.energy) << c.about;
        EXPECT_EQ(f.s().attempts.cargo, c.cargo_attempts) << c.about;
        EXPECT_EQ(f.g->last_toast(), c.toast) << c.about;
        EXPECT_FALSE(f.g->player().driving()) << c.about;
    }
}

TEST(Explore, TheBusMenuAndTheEndDialogFitTheirTexts) {
    Fresh f;
    f.stand_at("market_bus");
    f.bot->interact();
    ASSERT_TRUE(f.panel_has("跨区公交"));
    f.bot->step();
    EXPECT_EQ(f.overflows(), std::vector<std::string>{});
    // The panel is closed by hand before moving on, so the overflow check after the start looks at
    // the strip and the stop button and not at the old menu.
    f.g->hud().close_panel();
    f.stand_at("pier");
    f.g->on_action("fun_fish");
    f.s().phase = "reel";
    f.s().hits = 1;
    f.s().mistakes = 1;
    f.bot->step();
    EXPECT_EQ(f.overflows(), std::vector<std::string>{});
    ASSERT_TRUE(f.bot->press("结束活动"));
    ASSERT_TRUE(f.panel_has("结束这次活动？"));
    EXPECT_EQ(f.overflows(), std::vector<std::string>{});
    // Declining must leave the cast running; the escape key below then has an activity to ask
    // about.
    ASSERT_TRUE(f.bot->press("继续活动"));
    EXPECT_EQ(f.s().mode, Activity::fish);
    // The back key asks the same while an activity runs.
    f.bot->key(SDL_SCANCODE_ESCAPE);
    EXPECT_TRUE(f.panel_has("结束这次活动？"));
}

TEST(Explore, TheGoalsButtonOpensTheAtlasFromTheStreetAndFromTheKitchen) {
    for (bool inside : {false, true}) {
        Fresh f;
        if (inside) f.g->job_flow().change_room(true);
        f.bot->step();
        ASSERT_TRUE(f.bot->press("目标"));
        EXPECT_TRUE(f.g->hud().panel_open) << inside;
    }
}

// ---- a restart in the middle ----

TEST(Explore, AnActivityUnderWaySurvivesQuittingAndComingBack) {
    // Each kind is moved beyond its first step before quitting. A restart that merely began the
    // activity again would have zero hits, no boxes or gate 0, and the comparison would notice.
    for (const char* kind : {"fish", "cargo", "race"}) {
        Fresh f;
        const std::string id = std::string("fun_") + kind;
        f.stand_at(kind == std::string("fish")    ? "pier"
                   : kind == std::string("cargo") ? "depot"
                                                  : "driving_school");
        f.g->on_action(id);
        ASSERT_EQ(activity_name(f.s().mode), kind);
        if (f.s().mode == Activity::fish) {
            f.s().phase = "reel";
            f.s().hits = 1;
        } else if (f.s().mode == Activity::cargo) {
            f.s().delivered = {0, 2};
            f.s().carrying = 4;
        } else {
            f.s().step = 2;
        }
        f.bot->step();
        // Dumped after a frame, so it shows the state as it runs and not just the values typed in
        // above. It is a copy and stays usable when the old game is gone.
        json before = f.s().dump();
        f.restart();
        EXPECT_EQ(activity_name(f.s().mode), kind);
        json after = f.s().dump();
        for (const char* key : {"phase", "hits", "delivered", "carrying", "step", "mode"})
            EXPECT_EQ(after[key], before[key]) << kind << " " << key;
        // The clock alone gets some slack, because frames pass while the old game closes and the
        // new one starts. The other keys have to match exactly.
        EXPECT_NEAR(after["clock"].get<double>(), before["clock"].get<double>(), 0.05) << kind;
        // The car comes back with the course and the strip with the fishing, while the stop button
        // is there for all three. So the restart must rebuild what is shown and not just the saved
        // figures.
        EXPECT_EQ(f.g->player().driving(), kind == std::string("race")) << kind;
        EXPECT_TRUE(f.g->explore().stop->visible()) << kind;
        EXPECT_EQ(f.g->explore().strip->visible(), kind == std::string("fish")) << kind;
    }
}

// The boards' figures are made from the rules' constants; what the player reads stays put.
TEST(Explore, TheBoardsStateTheirFiguresInTheirWords) {
    struct Case {
        const char* place;
        // Where the walk to the place starts, measured from the place itself; the pier is entered
        // from the west.
        Vec2 from;
        const char* text;
    };
    // The figures are those of a first day: six casts, two shifts, three tries, an empty bag. One
    // changed constant in the rules changes a board and has to be changed here as well.
    const Case cases[] = {
        {"pier",
         {-220, 0},
         "鱼竿免费借用，每抛一竿消耗8体力，今天还能钓6竿。\n"
         "浮漂下沉时提竿，再趁指针进入绿色区收线两次。\n"
         "鱼铺按鱼种收购，每条22到65元；鱼类图鉴共3种，已收集0种。\n"
         "随时可以走开结束，没钓到不收任何费用。"},
        {"depot",
         {0, 220},
         "用摇杆搬运：走到纸箱旁点一下搬起，送到同名的卸货区。\n"
         "每班75秒，共6箱，每箱18元。\n"
         "六箱全部送完另加60元，50秒内送完再加30元。\n"
         "没做完也按已送箱数结算。\n"
         "开工消耗8体力，今天还能上2班。"},
        {"driving_school",
         {0, 220},
         "训练车免费借用，按顺序穿过6个金色路标。\n"
         "12秒内完成得120元，20秒内80元，35秒内40元；每次碰撞加3秒。\n"
         "同一天再挑战，只补发更高档奖励的差额。\n"
         "挑战消耗8体力，不耗出租车油，今天还能挑战3次。"},
        {"recycle",
         {0, 220},
         "街上的旧物每天刷新，每件收12元。\n"
         "背包里现有0件，可卖0元。\n"
         "旧物放在背包里不会坏，改天再来卖也行。"},
        {"riverside",
         {0, 220},
         "沿河往东走就是钓鱼台。\n"
         "走遍8个地点就能集齐城市手账（已集1/8），奖励200元。\n"  // stamped on the way in
         "街上捡到的旧物，可以拿到夜市的回收铺去卖。\n"
         "在这里坐一个小时，免费恢复15体力。"},
    };
    for (const Case& c : cases) {
        Fresh f;
        open_dialog(f, c.place, c.from);
        const std::vector<std::string> texts = f.panel_texts();
        // Compares whole labels and not pieces as panel_has does, so each figure, line break and
        // punctuation mark counts.
        EXPECT_NE(std::find(texts.begin(), texts.end(), c.text), texts.end()) << c.place;
    }
}
