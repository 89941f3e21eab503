/*
 * Opens the city atlas panel on a HUD that draws to no window and reads the outcome from the
 * control tree, the recorded drawing calls and the actions that presses raise. Tests on the
 * fixture set up the leisure state first and then open the panel, opening it again after changing
 * that state. The picking and projection tests skip the panel and build the map control alone at
 * 590 × 370, so that distances on it can be worked out exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/headless/recording_canvas.h"
#include "model/city_places.h"
#include "model/district_tables.h"
#include "model/economy.h"
#include "model/leisure.h"
#include "panel_fixture.h"
#include "ui/city_atlas.h"
#include "ui/layout_check.h"

using engine::Canvas;

namespace {

struct AtlasTest : PanelFixture, testing::Test {
    CityEconomy economy{3};
    CityLeisure state;

    void open(int region, Vec2 where = {620, 1990}) {
        CityAtlas::open(hud, economy, state, where, region);
    }
    // Looks only at direct children of the panel, so a panel must be open. The tests call it again
    // after an open or a district press instead of keeping the pointer.
    CityAtlas* map() {
        for (const auto& c : hud.overlay->children().front()->children())
            if (auto* a = dynamic_cast<CityAtlas*>(c.get())) return a;
        return nullptr;
    }
    engine::ScrollBox* list() {
        for (const auto& c : hud.overlay->children().front()->children())
            if (auto* s = dynamic_cast<engine::ScrollBox*>(c.get())) return s;
        return nullptr;
    }
    std::vector<std::string> listed() {
        std::vector<std::string> out;
        for (engine::Button* b : buttons_under(*list())) out.push_back(b->caption);
        return out;
    }
    // Relies on the summary being the last text of size 20 built; another one added after it would
    // be returned instead.
    std::string summary() const { return texts_of_size(20).back(); }
};

Vec2 place(std::string_view id) {
    return city_places::find_place(id)->pos;
}

// One of the two points `ra` from a and `rb` from b.
Vec2 meeting(Vec2 a, double ra, Vec2 b, double rb) {
    // The circles must meet, or the square root gets a negative number. With ra 22, rb 10 and d
    // 24, the point lies 20 along the line from a to b and about 9.17 to one side of it.
    double d = a.distance_to(b);
    double along = (ra * ra - rb * rb + d * d) / (2 * d);
    double off = std::sqrt(ra * ra - along * along);
    Vec2 u = (b - a) / d;
    return a + u * along + Vec2{-u.y, u.x} * off;
}

}  // namespace

TEST_F(AtlasTest, NightMarketShowsItsDistrictAndPlaces) {
    state.stamps = {"park", "recycle"};
    open(city_places::NIGHT_MARKET);
    // The district buttons come first on the panel, after its close button.
    auto tabs = buttons_under(*hud.overlay);
    // One close button and four districts; stops the test before tabs[i + 1] could run past the
    // end.
    ASSERT_GE(tabs.size(), 5u);
    for (size_t i = 0; i < district_tables::DISTRICTS.size(); ++i) {
        engine::Button* b = tabs[i + 1];
        EXPECT_EQ(b->caption, district_tables::DISTRICTS[i].name);
        // Compares both ways: the chosen district has this fill and the others must not.
        EXPECT_EQ(b->looks.normal.fill == Color::hex("887844"), i == 2) << i;
    }
    EXPECT_EQ(map()->region, 2);
    EXPECT_EQ(map()->discovered, state.stamps);
    auto paragraphs = texts_of_size(22);
    EXPECT_EQ(paragraphs.at(0), district_tables::DISTRICTS[2].description);
    EXPECT_EQ(listed(),
              (std::vector<std::string>{"灯火夜市", "老周回收铺 · 已到访", "夜市公交站"}));

    // Switching district happens inside the panel, so the list changes and no action goes out.
    ASSERT_TRUE(press("河滨绿道"));
    EXPECT_EQ(map()->region, 1);
    EXPECT_EQ(listed(), (std::vector<std::string>{"河滨茶歇", "河湾钓鱼台", "河滨公交站"}));
    EXPECT_TRUE(actions.empty());
}

TEST_F(AtlasTest, TaxiStandIsListedButNeverADot) {
    open(city_places::OLD_TOWN, {470, 605});
    auto names = listed();
    ASSERT_EQ(names.size(), 11u);
    EXPECT_EQ(names[2], "出租车站");

    engine::RecordingCanvas canvas;
    canvas.begin_frame();
    hud.overlay->draw_tree(canvas);
    const Vec2 origin = map()->global_rect().position();
    // point() answers in the map's own coordinates, while the recorded circles are in canvas
    // coordinates, hence the added origin.
    const Vec2 taxi = origin + map()->point(place("taxi"));
    size_t dots = 0;
    for (const Canvas::Call& c : canvas.calls()) {
        // Dots are told from other circles by their width, 10 give or take 0.5.
        if (c.kind != Canvas::Kind::Circle || std::abs(c.bounds.w - 10) > 0.5) continue;
        ++dots;
        EXPECT_GT(c.bounds.center().distance_to(taxi), 1.0);
    }
    // Every titled place and the player's dot.
    EXPECT_EQ(dots, city_places::TITLES.size() + 1);
}

TEST_F(AtlasTest, PressesCloseThePanelThenTrack) {
    struct Case {
        std::string caption;
        std::string id;
    };
    // No stamps are set here, so the list caption comes without the visited suffix seen in the
    // night market test.
    for (const Case& c :
         {Case{"老周回收铺", "track_recycle"}, Case{"跟随当前主线", "track_auto"}}) {
        actions.clear();
        open_at_action.clear();
        open(city_places::NIGHT_MARKET);
        ASSERT_TRUE(press(c.caption));
        EXPECT_EQ(actions, std::vector<std::string>{c.id});
        // False means the panel had already closed when the action arrived, not merely by the end
        // of the press.
        EXPECT_EQ(open_at_action, std::vector<bool>{false});
    }
    // A tap on a place's dot on the map.
    actions.clear();
    open(city_places::NIGHT_MARKET);
    // About 3.6 off the dot's centre, since a tap need not be exact.
    Vec2 at = map()->global_rect().position() + map()->point(place("pier")) + Vec2{3, 2};
    EXPECT_TRUE(click(at));
    EXPECT_EQ(actions, std::vector<std::string>{"track_pier"});
    EXPECT_FALSE(hud.panel_open);
}

TEST(CityAtlas, PicksTheNearestPlaceWithinReach) {
    engine::Control screen{Rect{0, 0, 1280, 720}};
    // Placed at the screen's origin, so points from the map can be used directly as press
    // positions.
    auto* atlas = screen.add<CityAtlas>(Rect{0, 0, 590, 370});
    std::vector<std::string> picked;
    atlas->selected.connect([&](const std::string& id) { picked.push_back(id); });
    // Sends only the press, without a release, so a pick has to happen on the way down.
    auto press_at = [&](Vec2 at, int button = 1) {
        picked.clear();
        return screen.handle_pointer(PanelFixture::mouse(engine::PointerPhase::Down, at, button));
    };
    auto on_map = [&](std::string_view id) { return atlas->point(place(id)); };
    // Guards the cases below: if places move in the table, the assertion on this distance fails
    // before the picking is blamed.
    auto nearest_but = [&](Vec2 p, std::initializer_list<std::string_view> skip) {
        double best = 1e9;
        for (const auto& t : city_places::TITLES)
            if (std::find(skip.begin(), skip.end(), t.id) == skip.end())
                best = std::min(best, on_map(t.id).distance_to(p));
        return best;
    };

    // The pier stands alone on the map: 22 from it picks it, 23 or more picks nothing and
    // the press goes on to what lies below.
    const Vec2 pier = on_map("pier");
    ASSERT_GT(nearest_but(pier + Vec2{22, 0}, {"pier"}), 23);
    EXPECT_TRUE(press_at(pier + Vec2{22, 0}));
    EXPECT_EQ(picked, std::vector<std::string>{"pier"});
    // Adding d to the coordinate can round to a distance just under d, so x is nudged up until the
    // measured distance is at least d.
    for (double d : {23.0, 30.0}) {
        Vec2 far = pier + Vec2{d, 0};
        while (far.distance_to(pier) < d) far.x = std::nextafter(far.x, 1e9);
        ASSERT_GE(nearest_but(far, {}), 23);
        EXPECT_FALSE(press_at(far)) << d;
        EXPECT_TRUE(picked.empty()) << d;
    }
    // Only the primary button picks.
    EXPECT_FALSE(press_at(pier, 3));
    EXPECT_TRUE(picked.empty());

    // At half size the newsstand and the board lie close enough together for a tap 22 from
    // one and 10 from the other.
    atlas->set_rect({0, 0, 295, 185});
    // Computed after the resize because point() follows the current rect. Both places are within
    // reach, so the nearer one has to win.
    Vec2 tap = meeting(on_map("newsstand"), 22, on_map("board"), 10);
    ASSERT_GT(nearest_but(tap, {"newsstand", "board"}), 22);
    EXPECT_TRUE(press_at(tap));
    EXPECT_EQ(picked, std::vector<std::string>{"board"});

    // Exactly between the sponsor board and the bus stop below it: the earlier in the table.
    const Vec2 sponsor = on_map("sponsor"), bus = on_map("old_bus");
    // With equal x the distances are purely vertical, and a tie is just two equal gaps in y.
    ASSERT_EQ(sponsor.x, bus.x);
    Vec2 middle{sponsor.x, (sponsor.y + bus.y) / 2};
    // The average may be off by a rounding step, so it moves one representable value at a time
    // towards the wider gap until both are exactly equal.
    for (int i = 0; i < 64 && middle.y - sponsor.y != bus.y - middle.y; ++i)
        middle.y = std::nextafter(middle.y, middle.y - sponsor.y < bus.y - middle.y ? 1e9 : -1e9);
    ASSERT_EQ(middle.y - sponsor.y, bus.y - middle.y);
    ASSERT_GT(nearest_but(middle, {"sponsor", "old_bus"}), middle.y - sponsor.y);
    EXPECT_TRUE(press_at(middle));
    EXPECT_EQ(picked, std::vector<std::string>{"sponsor"});
}

TEST(CityAtlas, ProjectionKeepsAMarginOf12) {
    CityAtlas atlas(Rect{0, 0, 590, 370});
    EXPECT_EQ(atlas.point({0, 0}), (Vec2{12, 12}));
    EXPECT_EQ(atlas.point(city_places::SIZE), (Vec2{578, 358}));
    // Halfway across: 590 less two margins leaves 566, and 12 + 283 is 295; likewise 12 + 173 is
    // 185.
    EXPECT_EQ(atlas.point({2100, 1300}), (Vec2{295, 185}));
}

TEST_F(AtlasTest, SummaryCountsTheLeisureProgress) {
    state.stamps = {"park", "pier", "depot"};
    state.scrap = 7;
    state.fish_album = {"鲫鱼", "金鲤"};
    open(0);
    EXPECT_EQ(summary(),
              "手账 3/8 · 集齐奖励200元    旧物 7件 · 每件12元\n鱼种 2/3 · 绕桩纪录 尚未完成\n"
              "点地图或右侧地点导航；到公交站可跨区乘车。");
    // Tells rounding from cutting off: 13.26 must read 13.3, not 13.2.
    state.best_race = 13.26;
    open(0);
    EXPECT_NE(summary().find("绕桩纪录 13.3秒\n"), std::string::npos);
}

TEST_F(AtlasTest, RegionOutsideTheTableShowsTheOldStreet) {
    // Just below the table, just past its last index 3, and far beyond.
    for (int region : {-1, 4, 1000}) {
        open(region);
        EXPECT_EQ(map()->region, 0) << region;
        EXPECT_EQ(listed().size(), 11u) << region;
    }
}

TEST_F(AtlasTest, EveryDistrictFitsWithTheLongestTexts) {
    engine::RecordingCanvas& canvas = layout_check::measuring_canvas();
    // Stamping everything puts the visited suffix on the captions that can carry it, making them
    // their longest.
    state.stamps.assign(district_tables::STAMPS.begin(), district_tables::STAMPS.end());
    state.scrap = CityLeisure::SCRAP_MAX;
    state.fish_album = {"金鲤", "鲫鱼", "小白条"};
    for (int region = 0; region < 4; ++region) {
        open(region);
        for (const std::string& p : layout_check::problems(*hud.overlay, canvas))
            ADD_FAILURE() << "district " << region << ": " << p;
        // The district names on the map stay inside it.
        canvas.begin_frame();
        map()->draw_tree(canvas);
        // Drawing starts at the map itself, so its rect is compared without the panel's offset.
        const Rect bounds = map()->rect();
        for (const Canvas::Call& c : canvas.calls()) {
            if (c.kind == Canvas::Kind::Text) {
                EXPECT_TRUE(layout_check::detail::holds(bounds, c.bounds)) << c.text;
            }
        }
    }
}
