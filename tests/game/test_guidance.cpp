// Where the guidance points, the objective line and the interact caption, case by case.
#include "game/guidance.h"
#include "game_harness.h"
#include "model/city_places.h"

namespace {

// A new game past its intro, so the world runs. The order of the members matters: run needs the
// folder made by t, and g refers into run. They are destroyed in reverse, so the game is gone
// before its folder.
struct Fresh {
    TempFolder t;
    GameRun run{t.dir.string()};
    CityGame& g = run.game;
    Fresh() { run.dismiss_intro(); }
    void frame() { run.app.step(1.0 / 60.0); }
    // The objective's first line: the main line without the arrow line under it.
    std::string first_line() const {
        // Without a newline find gives npos, and substr then returns the whole objective.
        return g.state.objective.substr(0, g.state.objective.find('\n'));
    }
};

// The id has to be one that find_place knows, because the result is dereferenced at once.
Vec2 place(std::string_view id) {
    return city_places::find_place(id)->pos;
}

}  // namespace

TEST(Guidance, InsideTheShopTheWayOutComesFirstWhenThereIsSomewhereToGo) {
    struct Case {
        const char* tracked;
        bool first_job_done;
        bool delivering;
        const char* destination;
    };
    // The exit wins when the tracked place lies outside or a delivery is under way. Tracking the
    // shop itself changes nothing inside it: the way leads to the sink before the first job and to
    // the counter after it.
    const Case cases[] = {
        {"", false, false, "wash"},           {"", true, false, "counter"},
        {"restaurant", false, false, "wash"}, {"restaurant", true, false, "counter"},
        {"park", true, false, "exit"},        {"", true, true, "exit"},
    };
    for (const Case& c : cases) {
        Fresh f;
        f.g.job_flow().change_room(true);
        f.g.state.tracked_destination = c.tracked;
        if (c.first_job_done) f.g.state.economy.dishes = 1;
        if (c.delivering) {
            f.g.player().jump_to(city_places::find_inside("counter")->pos);
            f.g.on_action("food:0");
            f.run.play(2);
        }
        f.frame();
        EXPECT_EQ(f.g.state.destination, c.destination)
            << c.tracked << c.first_job_done << c.delivering;
        if (c.delivering) {
            // rfind with position 0 tests for a prefix. The seconds after it depend on the frames
            // played, so they are left out.
            EXPECT_EQ(f.first_line().rfind("外卖1/1 · 远航写字楼 · 余", 0), 0u)
                << f.g.state.objective;
        }
    }
}

TEST(Guidance, AtTheWheelTheTripLeadsAndATrackedPlaceIsIgnored) {
    Fresh f;
    f.g.state.tracked_destination = "park";
    f.g.player().set_driving(true);
    f.g.state.taxi_stage = TaxiStage::returning;
    f.frame();
    EXPECT_EQ(f.g.state.destination, "taxi");
    EXPECT_EQ(f.first_line(), "出租车待命 · 点接单继续 / 到加油点补给");
    f.g.state.jobs.accept_taxi(1);  // 老人去复诊: west_stop -> clinic
    f.g.state.taxi_stage = TaxiStage::pickup;
    f.frame();
    EXPECT_EQ(f.g.state.destination, "west_stop");
    EXPECT_EQ(f.first_line(), "老人去复诊 · 去西街路口接人");
    f.g.state.taxi_stage = TaxiStage::passenger;
    f.g.state.jobs.trip->elapsed = 65.0 - 0.5;  // half a second left already reads as none
    // Shown as 87: the figure is cut to a whole number, not rounded.
    f.g.state.jobs.trip->comfort = 87.9;
    f.frame();
    EXPECT_EQ(f.g.state.destination, "clinic");
    EXPECT_EQ(f.first_line(), "送往社区诊所 · 已超时 · 平稳87 · 慢行优先");
    // 65 - 10.2 leaves 54.8 seconds, and a little less after the frame, which reads as 54.
    f.g.state.jobs.trip->elapsed = 10.2;
    f.frame();
    EXPECT_EQ(f.first_line(), "送往社区诊所 · 余54秒 · 平稳87 · 慢行优先");
    f.g.state.jobs.trip->fragile = false;  // the ride's mark, not its number, asks for care
    f.frame();
    EXPECT_EQ(f.first_line(), "送往社区诊所 · 余54秒 · 平稳87");
}

TEST(Guidance, TheSoupOrderCountsDownToItsFloorAndShowsItsIntegrity) {
    Fresh f;
    f.g.job_flow().change_room(true);
    f.g.player().jump_to(city_places::find_inside("counter")->pos);
    f.g.on_action("food:1");  // 诊所的热汤, 20 s
    f.run.play(2);
    f.g.job_flow().change_room(false);
    // Half a second is left of the 20, which reads as none, so the line names the minimum payout
    // and not a countdown.
    f.g.state.jobs.food->elapsed = 19.5;
    f.g.state.jobs.food->integrity = 76.4;
    f.frame();
    EXPECT_EQ(f.first_line(), "外卖1/1 · 社区诊所 · 保底结算 · 完整76");
    f.g.state.jobs.food->hot_soup = false;
    f.frame();
    EXPECT_EQ(f.first_line(), "外卖1/1 · 社区诊所 · 保底结算");
}

TEST(Guidance, AFastCarIsToldToStopFirstEvenAtItsGoal) {
    Fresh f;
    f.g.player().set_driving(true);
    f.g.state.jobs.accept_taxi(0);
    f.g.state.taxi_stage = TaxiStage::pickup;
    f.g.player().jump_to(place("pickup"));
    // No frame runs between here and the checks, so the velocity and the nearest place set by hand
    // stay as they are. A frame would work out the nearest place anew.
    f.g.player().velocity = {40, 0};
    f.g.state.nearest = "pickup";
    EXPECT_EQ(guidance::context(f.g.state, f.g.player(), f.g.explore()), "先松手停稳");
    f.g.on_action("interact");
    EXPECT_EQ(f.g.last_toast(), "松开摇杆或按刹车，等车辆停稳。");
    // The refused interaction must not let the passenger board.
    EXPECT_EQ(f.g.state.taxi_stage, TaxiStage::pickup);
    f.g.player().velocity = {};
    EXPECT_EQ(guidance::context(f.g.state, f.g.player(), f.g.explore()), "请乘客上车");
}

TEST(Guidance, TheMainLineOnceDoneIsTheGoalAndTheJobsOfTheDay) {
    Fresh f;
    CityEconomy& e = f.g.state.economy;
    e.dishes = 1;
    e.progress.market_read = true;
    f.frame();
    EXPECT_EQ(f.first_line(), "第一笔投资 · 手机查看行情，小额试一笔");
    e.progress.first_investment = true;
    // Five jobs are still shown as 3/3, because the count stops at the day's three.
    f.g.state.jobs.today_jobs = 5;
    f.frame();
    // The goal's text is taken from the economy, so a change of its wording doesn't break this
    // test. Only the start is compared, as an arrow line may follow.
    std::string want = e.progress.goal(e) + "\n手机生活页可还款 · 今日3/3单";
    EXPECT_EQ(f.g.state.objective.substr(0, want.size()), want);
}

TEST(Guidance, CaptionsFollowWhatIsAtHand) {
    struct Case {
        const char* at;
        const char* caption;
    };
    const Case cases[] = {
        {"home", "回家休息"},        {"restaurant", "走进面馆"}, {"shop", "购买补给装备"},
        {"office", "聊聊行业消息"},  {"taxi", "上车选订单"},     {"board", "查看街坊委托"},
        {"newsstand", "读报看消息"}, {"park", "找街坊聊聊"},     {"clinic", "问问值班护士"},
        {"gas", "查看加油点"},
    };
    Fresh f;
    // One game serves all the cases, so each caption must also replace the one before it.
    for (const Case& c : cases) {
        f.g.player().jump_to(place(c.at));
        f.frame();
        EXPECT_EQ(f.g.hud().interact->caption, c.caption) << c.at;
        EXPECT_FALSE(f.g.hud().interact->disabled()) << c.at;
    }
    f.g.player().jump_to({2300, 1000});  // nothing within reach
    f.frame();
    EXPECT_EQ(f.g.hud().interact->caption, "靠近地点交互");
    f.g.player().jump_to(place("sponsor"));  // without an advert service, only a picture
    f.frame();
    EXPECT_EQ(f.g.hud().interact->caption, "靠近地点交互");
    // The sponsor's place isn't even taken as the nearest one, which leaves the button with
    // nothing to do and disabled.
    EXPECT_EQ(f.g.state.nearest, "");
    EXPECT_TRUE(f.g.hud().interact->disabled());
}
