// The atlas from the goals button: a place picked from the list and one tapped on the map;
// the guidance then leads there, the distance falling as the bot walks.
#include <regex>

#include "bot.h"
#include "model/city_places.h"
#include "ui/city_atlas.h"

namespace {

int metres_left(const std::string& objective) {
    std::smatch m;
    static const std::regex distance("距离(\\d+)米");
    return std::regex_search(objective, m, distance) ? std::stoi(m[1]) : -1;
}

CityAtlas* open_atlas(CityGame& g) {
    CityAtlas* found = nullptr;
    Bot::visit(*g.hud().root, [&](engine::Control& c) {
        if (auto* a = dynamic_cast<CityAtlas*>(&c)) found = a;
    });
    return found;
}

}  // namespace

TEST(AtlasPlay, APlacePickedInTheListOrOnTheMapIsWhereTheGuidanceLeads) {
    TempFolder t;
    GameRun run(t.dir.string());
    Bot bot(run);
    CityGame& g = run.game;
    ASSERT_TRUE(bot.press("出门，先挣一笔钱"));

    ASSERT_TRUE(bot.press("目标"));
    ASSERT_NE(open_atlas(g), nullptr);
    ASSERT_TRUE(bot.press("灯火夜市"));  // the district button
    ASSERT_TRUE(bot.press("老周回收铺"));
    EXPECT_FALSE(g.hud().panel_open);
    EXPECT_EQ(g.state.tracked_destination, "recycle");
    bot.step();
    EXPECT_EQ(g.state.objective.substr(0, g.state.objective.find('\n')),
              "自由探索 · 前往老周回收铺");
    int before = metres_left(g.state.objective);
    ASSERT_GT(before, 0);
    bot.go_to("recycle", 8.0);  // eight seconds of walking toward it, not the whole way
    EXPECT_LT(metres_left(g.state.objective), before - 50);

    // A tap on the map beside the park's dot.
    ASSERT_TRUE(bot.press("目标"));
    CityAtlas* atlas = open_atlas(g);
    ASSERT_NE(atlas, nullptr);
    Vec2 park =
        atlas->global_rect().position() + atlas->point(city_places::find_place("park")->pos);
    run.backend.click(park + Vec2{3, 2});
    bot.step();
    EXPECT_EQ(g.state.tracked_destination, "park");
    EXPECT_FALSE(g.hud().panel_open);
    ASSERT_TRUE(bot.go_to("park"));
    EXPECT_NE(g.state.objective.find("已到达 · 找街坊聊聊"), std::string::npos)
        << g.state.objective;

    // Back to the main line.
    ASSERT_TRUE(bot.press("目标"));
    ASSERT_TRUE(bot.press("跟随当前主线"));
    EXPECT_EQ(g.state.tracked_destination, "");
    EXPECT_EQ(g.state.destination, "restaurant");
}
