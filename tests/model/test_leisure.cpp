/*
 * Drives CityLeisure the way a game loop would and checks the exact texts, pay and state that come
 * back. An activity opens with start(), gets time and the player's position through tick(), takes
 * its steps through action() and closes by itself or through finish(). Only one can run at a time,
 * so the helpers below count on the previous one having ended. Money is in fen: a pay of 20000
 * reads as 200元 in the message. The save tests take one half-played state from played(), dump it,
 * and check which altered records restore() accepts and that a refused one leaves the object as it
 * was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "model/city_places.h"
#include "model/district_tables.h"
#include "model/leisure.h"
#include "model/messages.h"

using district_tables::BINS;
using district_tables::BOXES;
using district_tables::COURSE;
using district_tables::SALVAGE;

namespace {

// Dereferenced while the program's statics are set up, so the place table must hold an entry with
// the id "pier"; without it the binary fails before the first test runs.
const Vec2 PIER = city_places::find_place("pier")->pos;
// Must stay out of reach of each box, bin and gate: the tests use it to let time pass without
// touching anything.
const Vec2 NOWHERE{10, 10};

bool ends_with(const std::string& s, const std::string& tail) {
    // The length check comes first because the sizes are unsigned: with a tail longer than s the
    // subtraction would wrap to a huge offset.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Picks box i up and carries it to its own bin.
LeisureResult sort_box(CityLeisure& l, int i) {
    // The result of the pickup is dropped; a pickup that failed shows up in the second call, which
    // then has no box to unload. Neither call moves the shift clock, as only tick() adds time.
    l.action(BOXES[static_cast<size_t>(i)]);
    return l.action(BINS[static_cast<size_t>(l.cargo_kind(i))]);
}

// Drives the lap, one gate per second, and crosses the finish gate at `seconds`.
LeisureResult drive_lap(CityLeisure& l, double seconds) {
    // Five gates take one second each and the sixth tick carries the rest: a lap of 16.0 is 5 x
    // 1.0 plus 11.0. `seconds` must be above 5, since tick() ignores a delta of zero or less and
    // the last gate would never be crossed.
    for (size_t g = 0; g < 5; ++g) l.tick(1.0, COURSE[g]);
    return l.tick(seconds - 5.0, COURSE[5]);
}

// Casts, waits for the bite and strikes.
void hook_fish(CityLeisure& l) {
    // ASSERT macros leave the function they stand in, so this helper has to return void, and a
    // failure here does not stop the calling test by itself. No other activity may be running, and
    // the day must have a cast left.
    ASSERT_TRUE(l.start("fish").done());
    l.tick(l.wait_time, PIER);
    ASSERT_EQ(l.phase, "bite");
    l.action(PIER);
    ASSERT_EQ(l.phase, "reel");
}

// The clock that puts the reel cursor at 0.5 (inside the green zone) or at 0 (outside).
void reel(CityLeisure& l, bool good) {
    // Writes the clock directly, so call it right before action(); a tick in between would move
    // the cursor again. It replaces the reeling time counted so far as well.
    l.clock = good ? 0.5 / CityLeisure::FISH_CURSOR_RATE : 0.0;
}

// A JSON reader gives every number back as a real.
json as_reals(const json& v) {
    // Rebuilds the value from the leaves up. Booleans are not numbers to the JSON library, so they
    // pass through unchanged like the texts, and containers keep their keys and order because only
    // the elements of a copy are overwritten.
    if (v.is_number()) return json(v.get<double>());
    json out = v;
    if (v.is_object() || v.is_array())
        for (auto it = out.begin(); it != out.end(); ++it) *it = as_reals(*it);
    return out;
}

}  // namespace

TEST(LeisureStamps, EighthStampPaysTheRewardOnce) {
    CityLeisure l;
    // "home" is a place without a stamp, so it gives an empty result and does not count towards
    // the eight.
    EXPECT_TRUE(l.discover("home").empty());
    LeisureResult first = l.discover("newsstand");
    EXPECT_EQ(text(first.outcome), "发现报刊亭 · 城市手账 1/8");
    EXPECT_EQ(first.pay, 0);
    EXPECT_TRUE(l.discover("newsstand").empty());
    // Six more stamps bring the book to 7/8 without any pay; the reward hangs on the eighth alone.
    for (std::string_view id : {"park", "riverside", "pier", "market", "recycle", "depot"})
        EXPECT_EQ(l.discover(id).pay, 0) << id;
    LeisureResult last = l.discover("driving_school");
    EXPECT_EQ(text(last.outcome), "发现老马练车场 · 城市手账 8/8，探索奖励 +200元！");
    EXPECT_EQ(last.pay, 20000);
    EXPECT_EQ(last.name, "走遍四区探索奖励");
    EXPECT_TRUE(l.passport_paid);

    // A book completed again after a paid reward (a save edited back to seven) pays nothing.
    l.stamps.pop_back();
    LeisureResult again = l.discover("driving_school");
    EXPECT_EQ(again.pay, 0);
    EXPECT_EQ(text(again.outcome), "发现老马练车场 · 城市手账 8/8");
}

TEST(LeisureScrap, OnePiecePerSpotPerDayAndAFullBackpackLeavesIt) {
    CityLeisure l;
    // The reach is tested from both sides: 57 units from the spot collects, 58 finds nothing,
    // which nearby_scrap() reports as -1.
    const Vec2 near{SALVAGE[2].x + 57, SALVAGE[2].y};
    EXPECT_EQ(l.nearby_scrap({SALVAGE[2].x + 58, SALVAGE[2].y}), -1);
    EXPECT_EQ(text(l.collect(near).outcome), "捡到可回收旧物 · 背包1件，夜市回收铺每件12元。");
    EXPECT_TRUE(l.collect(near).empty());
    // A new object already stands on day 1, so syncing to the same day must not clear the picked
    // spots. Day 2 does clear them, and the same spot gives its second piece.
    l.sync_day(1);
    EXPECT_TRUE(l.collect(near).empty());
    l.sync_day(2);
    EXPECT_FALSE(l.collect(near).empty());
    EXPECT_EQ(l.scrap, 2);

    l.sync_day(3);
    // 999 is the most the backpack holds. The refused pickup must not mark the spot as picked:
    // after the sale the same spot still yields its piece on the same day.
    l.scrap = 999;
    EXPECT_TRUE(l.collect(near).empty());
    EXPECT_EQ(l.scrap, 999);
    LeisureResult sold = l.sell_scrap();
    EXPECT_EQ(text(sold.outcome), "交售999件旧物，收入11988元。");
    // Each piece brings 1200 fen, so 999 x 1200 = 1198800 fen, the 11988元 of the message.
    EXPECT_EQ(sold.pay, 999 * 1200);
    EXPECT_EQ(sold.name, "夜市旧物回收");
    EXPECT_FALSE(l.collect(near).empty());

    l.scrap = 0;
    LeisureResult none = l.sell_scrap();
    EXPECT_EQ(text(none.outcome), "背包还没有旧物。街上闪着金光的旧物可以拾取，每天刷新。");
    EXPECT_TRUE(none.outcome.refused());
    EXPECT_TRUE(sold.outcome.done());
    EXPECT_EQ(none.pay, 0);
    EXPECT_TRUE(none.name.empty());
}

TEST(LeisureLimits, SeventhCastRefusedUntilTheDayChanges) {
    CityLeisure l;
    for (int cast = 0; cast < 6; ++cast) {
        // The attempt is booked by start(), not by the end of the cast, so six casts that are
        // stopped at once use up the day just as well.
        ASSERT_TRUE(l.start("fish").done());
        EXPECT_EQ(text(l.start("race")), "先完成当前活动。");
        l.finish(false, Msg::activity_stopped);
    }
    EXPECT_EQ(text(l.start("fish")), "今天的次数已用完，明天再来。");
    EXPECT_EQ(l.attempts.count("fish"), 6);
    // An unknown kind gets the same text as a busy player although nothing is running here, and it
    // must not leave an attempt behind.
    EXPECT_EQ(text(l.start("swim")), "先完成当前活动。");
    EXPECT_EQ(l.attempts.count("swim"), 0);
    EXPECT_EQ(l.mode, Activity::none);
    // A later day sets the counters back to zero, so the next start counts as attempt 1.
    l.sync_day(2);
    EXPECT_EQ(l.attempts.fish, 0);
    EXPECT_TRUE(l.start("fish").done());
    EXPECT_EQ(l.attempts.fish, 1);
    // A day the save could not take back is ignored.
    l.sync_day(0);
    EXPECT_EQ(l.day, 2);
    EXPECT_EQ(l.attempts.fish, 1);
}

TEST(LeisureFishing, CursorIsATriangleWave) {
    struct Case {
        double u;  // clock x rate
        double cursor;
    };
    // The cursor climbs from 0 to 1 and falls back over a period of 2. At u = 1.7 it is on the way
    // down at 2 - 1.7 = 0.3; at u = 3.2 one full period drops out, leaving 1.2, and 2 - 1.2 = 0.8.
    const Case cases[] = {{0, 0}, {0.3, 0.3}, {1, 1}, {1.7, 0.3}, {2, 0}, {3.2, 0.8}};
    CityLeisure l;
    for (const Case& c : cases) {
        l.clock = c.u / CityLeisure::FISH_CURSOR_RATE;
        EXPECT_NEAR(l.fish_cursor(), c.cursor, 1e-9) << c.u;
    }
}

TEST(LeisureFishing, ReelsDecideTheCatch) {
    struct Case {
        int cast;  // of the day
        std::vector<bool> reels;
        bool landed;
        std::string species;
        int64_t pay;
    };
    // The second good reel lands the fish and the second bad one loses it. A landing with one miss
    // on the way gives the cheapest fish, 小白条. A clean landing depends on the cast: the first of
    // the day brings 鲫鱼, the third 金鲤.
    const Case cases[] = {
        {1, {true, false, false}, false, "", 0}, {1, {true, false, true}, true, "小白条", 2200},
        {1, {true, true}, true, "鲫鱼", 3800},   {3, {true, true}, true, "金鲤", 6500},
        {1, {false, false}, false, "", 0},
    };
    for (const Case& c : cases) {
        CityLeisure l;
        // Uses up the earlier casts of the day by starting and stopping them: for cast 3 the loop
        // runs twice, and hook_fish() then makes the third.
        for (int i = 1; i < c.cast; ++i) {
            l.start("fish");
            l.finish(false, Msg::activity_stopped);
        }
        hook_fish(l);
        LeisureResult r;
        for (bool good : c.reels) {
            // Checked before each reel, so a cast that ends too early fails here. The reel listed
            // last therefore has to be the one that decides.
            ASSERT_TRUE(r.ended == Activity::none);
            reel(l, good);
            r = l.action(PIER);
        }
        EXPECT_EQ(r.ended, Activity::fish);
        EXPECT_EQ(r.success, c.landed);
        EXPECT_EQ(r.pay, c.pay);
        if (c.landed) {
            EXPECT_EQ(r.name, "河滨钓鱼 · " + c.species);
            EXPECT_EQ(text(r.outcome), "鱼上岸了！ 钓到" + c.species + "，鱼铺已收购。 +" +
                                           std::to_string(c.pay / 100) + "元");
            EXPECT_EQ(l.fish_album, std::vector<std::string>{c.species});
        } else {
            EXPECT_EQ(text(r.outcome), "拉得太急，鱼跑掉了。绿色区再收线。");
            EXPECT_TRUE(l.fish_album.empty());
        }
        EXPECT_EQ(l.mode, Activity::none);
    }
}

TEST(LeisureFishing, ClocksAndTheSpotEndACast) {
    CityLeisure l;
    ASSERT_TRUE(l.start("fish").done());
    // The wait follows from the day and the attempt, not from chance: here 0.71 + 1.31 = 2.02
    // stays below 2.4, so the bite comes after 4.52 seconds.
    EXPECT_DOUBLE_EQ(l.wait_time, 2.5 + std::fmod(0.71 + 1.31, 2.4));
    EXPECT_EQ(l.target(), PIER);
    EXPECT_EQ(text(l.action(PIER).outcome), "浮漂还没下沉，稍等鱼咬钩。");
    EXPECT_TRUE(l.action(PIER).outcome.refused());  // nothing changed: nothing to save
    // Stops 0.01 short of the wait, then steps 0.01 past it, so the change to "bite" is pinned to
    // wait_time from both sides.
    l.tick(l.wait_time - 0.01, PIER);
    EXPECT_EQ(l.phase, "wait");
    l.tick(0.02, PIER);
    EXPECT_EQ(l.phase, "bite");
    // 1.65 seconds into the bite the fish is still there, and the next 0.01 loses it. That ends
    // the cast, which is why hook_fish() can start another one below.
    EXPECT_TRUE(l.tick(1.65, PIER).empty());
    EXPECT_EQ(text(l.tick(0.01, PIER).outcome), "鱼溜走了，下次看到浮漂下沉就提竿。");

    hook_fish(l);
    reel(l, true);
    l.action(PIER);
    // Exactly 18 seconds after the good reel is still in time; the limit is passed only by the
    // next 0.01.
    EXPECT_TRUE(l.tick(18.0, PIER).empty()) << "a good reel restarts the limit";
    EXPECT_EQ(text(l.tick(0.01, PIER).outcome), "收线太慢，鱼挣脱了。");

    hook_fish(l);
    // The player may drift 160 units from the pier; at 161 the cast ends as a failure, and with
    // nothing running target() has no place to point to.
    EXPECT_TRUE(l.tick(0.01, {PIER.x, PIER.y + 160}).empty());
    LeisureResult left = l.tick(0.01, {PIER.x, PIER.y + 161});
    EXPECT_EQ(text(left.outcome), "离开了钓位，这一竿结束。");
    EXPECT_FALSE(left.success);
    EXPECT_EQ(l.target(), CityLeisure::NO_TARGET);
}

TEST(LeisureFishing, DayChangeDuringACastCountsTheNewDay) {
    CityLeisure l;
    hook_fish(l);
    // The new day resets the fishing count to 0 but leaves the running cast alone. The catch is
    // chosen by the count at landing: 0 gives 金鲤, as a third cast does, and the two casts after
    // it, counted 1 and 2, give 鲫鱼.
    l.sync_day(2);
    reel(l, true);
    l.action(PIER);
    reel(l, true);
    EXPECT_EQ(l.action(PIER).name, "河滨钓鱼 · 金鲤");
    for (int cast = 0; cast < 2; ++cast) {
        hook_fish(l);
        reel(l, true);
        l.action(PIER);
        reel(l, true);
        EXPECT_EQ(l.action(PIER).name, "河滨钓鱼 · 鲫鱼");
    }
    // The album keeps each species once, in the order of the first catch, so the second 鲫鱼 adds no
    // entry.
    EXPECT_EQ(l.fish_album, (std::vector<std::string>{"金鲤", "鲫鱼"}));
}

TEST(LeisureCargo, PayPerBoxWithBonuses) {
    struct Case {
        int boxes;
        double seconds;  // shift clock when the last box is sorted
        bool player_ends;
        int64_t pay;
        bool success;
        std::string message_start;
    };
    // Each box pays 1800, a full shift adds 6000, and a quick one 3000 more. Six boxes at 48
    // seconds give 10800 + 6000 + 3000 = 19800, shown as 198元. At 50 seconds the quick bonus is
    // still paid, at 55 it is not. Running out of time with four boxes counts as a success, while
    // a player who stops with the same four gets the pay but no success.
    const Case cases[] = {
        {4, 30, false, 4 * 1800, true, "本班时间到了，已送货物照常结算。 完成4/6箱。 +72元"},
        {4, 30, true, 4 * 1800, false, "本次活动已结束。 完成4/6箱。 +72元"},
        {6, 48, false, 6 * 1800 + 6000 + 3000, true, "六箱全部分拣完成！ 完成6/6箱。 +198元"},
        {6, 50, false, 6 * 1800 + 6000 + 3000, true, "六箱全部分拣完成！"},
        {6, 55, false, 6 * 1800 + 6000, true, "六箱全部分拣完成！ 完成6/6箱。 +168元"},
        {0, 10, true, 0, false, "本次活动已结束。 完成0/6箱。"},
    };
    for (const Case& c : cases) {
        CityLeisure l;
        l.sync_day(5);
        ASSERT_TRUE(l.start("cargo").done());
        LeisureResult r;
        for (int i = 0; i < c.boxes; ++i) {
            // All the time passes in one tick before the last box, so that box is sorted with the
            // shift clock at c.seconds.
            if (i == c.boxes - 1) l.tick(c.seconds, NOWHERE);
            r = sort_box(l, i);
        }
        // A short shift is still open after its last box and has to be ended: by the player, or by
        // ticking to the 75 second limit. With the clock at 30 that tick is 45 seconds.
        if (c.boxes < 6) {
            ASSERT_TRUE(r.ended == Activity::none);
            r = c.player_ends ? l.finish(false, Msg::activity_stopped)
                              : l.tick(75.0 - l.clock, NOWHERE);
        }
        EXPECT_EQ(r.ended, Activity::cargo) << c.message_start;
        EXPECT_EQ(r.pay, c.pay) << c.message_start;
        EXPECT_EQ(r.success, c.success) << c.message_start;
        EXPECT_EQ(r.name, "货站搬货分拣");
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test.
        EXPECT_EQ(text(r.outcome).rfind(c.message_start, 0), 0u) << text(r.outcome);
    }
}

TEST(LeisureCargo, GoodsFollowTheDayAndAWrongBinKeepsTheBox) {
    CityLeisure l;
    l.sync_day(4);  // seed 1: box 0 holds toys, bound for bin 1
    ASSERT_TRUE(l.start("cargo").done());
    EXPECT_EQ(l.cargo_kind(0), 1);
    EXPECT_EQ(l.target(), BOXES[0]);
    EXPECT_EQ(text(l.action(NOWHERE).outcome), "靠近地面的纸箱，再点搬起。");
    EXPECT_EQ(text(l.action(BOXES[0]).outcome), "搬起玩具箱，送到同名卸货区。");
    EXPECT_EQ(l.target(), BINS[1]);
    EXPECT_EQ(text(l.action(BINS[0]).outcome), "这是另一类卸货区，看箱上的名称，沿金线继续走。");
    EXPECT_EQ(text(l.action(NOWHERE).outcome), "把货搬到金圈内再卸下。");
    // `carrying` holds the index of the box, so 0 means box 0 is still in hand after both failed
    // drops; empty hands are -1.
    EXPECT_EQ(l.carrying, 0);
    // 84 units off the centre still counts as inside the bin, and the next target is the first box
    // not yet sorted.
    EXPECT_EQ(text(l.action({BINS[1].x + 84, BINS[1].y}).outcome), "分拣正确 · 1/6箱。");
    EXPECT_EQ(l.target(), BOXES[1]);
    // A sorted box cannot be picked up again.
    EXPECT_EQ(text(l.action(BOXES[0]).outcome), "靠近地面的纸箱，再点搬起。");
}

TEST(LeisureCourse, TiersPayOnlyTheDifferenceOncePerDay) {
    struct Case {
        int64_t day;
        double seconds;
        int64_t pay;
        std::string tail;
    };
    // On day 1 the 16.0 lap earns the 8000 tier. The 11.5 lap is worth 12000 in total, so only
    // 12000 - 8000 = 4000 is added, and the 19.0 lap adds nothing. Each new day starts from zero
    // paid, and the laps at 20.0 and 12.0 show that both tiers include their limit.
    const Case cases[] = {
        {1, 16.0, 8000, "用时16.0秒 · 碰撞0次。当天只补发更高档奖励。 +80元"},
        {1, 11.5, 4000, "用时11.5秒 · 碰撞0次。当天只补发更高档奖励。 +40元"},
        {1, 19.0, 0, "用时19.0秒 · 碰撞0次。当天只补发更高档奖励。"},
        {2, 16.0, 8000, " +80元"},
        {2, 25.0, 0, "当天只补发更高档奖励。"},
        {3, 20.0, 8000, " +80元"},
        {3, 12.0, 4000, " +40元"},
    };
    // One object serves all cases, because what a lap pays depends on the laps before it; the
    // order of the table matters.
    CityLeisure l;
    for (const Case& c : cases) {
        l.sync_day(c.day);
        ASSERT_TRUE(l.start("race").done());
        LeisureResult r = drive_lap(l, c.seconds);
        EXPECT_EQ(r.ended, Activity::race);
        EXPECT_TRUE(r.success);
        EXPECT_EQ(r.pay, c.pay) << c.seconds;
        EXPECT_EQ(r.name, "绕桩挑战奖励");
        EXPECT_TRUE(ends_with(text(r.outcome), c.tail)) << text(r.outcome);
    }
    // The best time outlives the change of day, while race_paid holds only day 3: 8000 + 4000.
    EXPECT_DOUBLE_EQ(l.best_race, 11.5);
    EXPECT_EQ(l.race_paid, 12000);
}

TEST(LeisureCourse, GatesBumpsAndTimeout) {
    CityLeisure l;
    ASSERT_TRUE(l.start("race").done());
    EXPECT_EQ(l.target(), COURSE[0]);
    // 66 units beside the gate is a miss, yet its second still runs on the clock.
    EXPECT_TRUE(l.tick(1.0, {COURSE[0].x + 66, COURSE[0].y}).empty());
    EXPECT_EQ(text(l.tick(1.0, COURSE[0]).outcome), "通过路标 1/6，前往下一个金色圈。");
    // Standing on a gate passes only that one per frame.
    EXPECT_EQ(text(l.tick(1.0, COURSE[0]).outcome), "");
    l.bump();
    l.bump();
    // Three ticks of one second plus two bumps make 9.0, so each bump costs 3 seconds. The next
    // tick of 26 brings the clock to 35 and the lap times out.
    EXPECT_DOUBLE_EQ(l.clock, 9.0);
    EXPECT_EQ(l.mistakes, 2);
    LeisureResult out = l.tick(26.0, NOWHERE);
    EXPECT_EQ(text(out.outcome), "挑战超时。转弯提前松手，重来更容易。");
    EXPECT_FALSE(out.success);
    EXPECT_EQ(out.pay, 0);
    EXPECT_TRUE(out.name.empty());
    l.bump();
    EXPECT_EQ(l.mistakes, 2) << "no bump penalty outside a course";
    // With the lap already over, finish() does nothing, even when told it was a success; otherwise
    // a lap could be closed and paid twice.
    EXPECT_TRUE(l.finish(true, Msg::course_done).empty());
}

TEST(LeisureTick, IgnoresIdleAndBadDeltas) {
    CityLeisure l;
    EXPECT_TRUE(l.tick(1.0, PIER).empty());
    ASSERT_TRUE(l.start("cargo").done());
    // Zero, negative, NaN and infinite deltas must leave the clock at 0. A NaN let in once would
    // stay there, and each later comparison with a limit would be false.
    for (double d : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity()})
        EXPECT_TRUE(l.tick(d, NOWHERE).empty()) << d;
    EXPECT_EQ(l.clock, 0.0);
    // One absurd frame ends the shift but leaves a record the save takes back.
    l.tick(1e12, NOWHERE);
    CityLeisure back;
    EXPECT_TRUE(back.restore(l.dump()));
}

namespace {

// Mid-day, mid-shift: scrap picked, stamps, a fish and a course behind, a box in hand.
CityLeisure played() {
    CityLeisure l;
    // The day is set first, since a later change of day would clear the picked spots and the
    // attempts gathered below.
    l.sync_day(7);
    l.collect(SALVAGE[4]);
    l.collect(SALVAGE[9]);
    l.discover("pier");
    l.discover("depot");
    hook_fish(l);
    reel(l, true);
    l.action(PIER);
    reel(l, true);
    l.action(PIER);
    l.start("race");
    drive_lap(l, 15.25);
    l.start("cargo");
    // Box 2 goes before box 0, so the delivered list reads {2, 0} and the save tests can tell that
    // it keeps its order. Box 4 is then picked up and stays in hand.
    sort_box(l, 2);
    sort_box(l, 0);
    l.action(BOXES[4]);
    l.tick(0.375, NOWHERE);
    return l;
}

}  // namespace

TEST(LeisureSave, PlayedStateSurvivesJsonTextWithRealNumbers) {
    CityLeisure original = played();
    ASSERT_EQ(original.mode, Activity::cargo);
    ASSERT_EQ(original.carrying, 4);
    json record = original.dump();
    // Pins the number of saved keys. A new field has to be added to dump() and restore() together,
    // and this count changes with it.
    EXPECT_EQ(record.size(), 19u);

    json parsed = as_reals(json::parse(record.dump()));
    // Guards the test itself: if the numbers were still integers here, the restore below would
    // prove nothing about reals.
    ASSERT_TRUE(parsed["day"].is_number_float());
    CityLeisure restored;
    ASSERT_TRUE(restored.restore(parsed));
    EXPECT_EQ(restored.dump(), record);
    EXPECT_EQ(restored.picked, original.picked);
    EXPECT_EQ(restored.delivered, (std::vector<int>{2, 0}));
    EXPECT_EQ(restored.attempts, original.attempts);
    EXPECT_EQ(restored.target(), original.target());

    // Play goes on from the same point, and the next save loads again.
    EXPECT_TRUE(restored.collect(SALVAGE[4]).empty());
    EXPECT_EQ(text(restored.action(BINS[static_cast<size_t>(restored.cargo_kind(4))]).outcome),
              "分拣正确 · 3/6箱。");
    CityLeisure again;
    EXPECT_TRUE(again.restore(json::parse(restored.dump().dump())));
}

TEST(LeisureSave, EmptyRecordIsAFreshStateAndWholeRealsAreIntegers) {
    CityLeisure l = played();
    // A record without any keys is valid and resets the object, even one in mid-play. A record
    // that lacks just one key is refused, as the next test shows.
    ASSERT_TRUE(l.restore(json::object()));
    EXPECT_EQ(l.dump(), CityLeisure{}.dump());

    json record = played().dump();
    record["scrap"] = 2.0;
    record["picked"] = json::array({4.0, 9.0});
    record["attempts"]["fish"] = 1.0;
    ASSERT_TRUE(l.restore(record));
    EXPECT_EQ(l.scrap, 2);
    EXPECT_EQ(l.picked, (std::vector<int>{4, 9}));
    EXPECT_EQ(l.attempts.fish, 1);
    // A fraction is no count the record ever held.
    for (const char* key : {"scrap", "day", "hits"}) {
        json fraction = record;
        fraction[key] = 1.5;
        EXPECT_FALSE(l.restore(fraction)) << key;
    }
    record["picked"] = json::array({4.5});
    EXPECT_FALSE(l.restore(record));
}

TEST(LeisureSave, RefusedRecordsChangeNothing) {
    const json base = played().dump();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        json record;
    };
    std::vector<Case> cases;
    // Removes one key at a time from the good record, so each saved field gets its own case
    // without being listed here.
    for (auto it = base.begin(); it != base.end(); ++it) {
        json r = base;
        r.erase(it.key());
        cases.push_back({"missing key", r});
    }
    auto with = [&](const char* key, json value) {
        json r = base;
        r[key] = std::move(value);
        return r;
    };
    auto with2 = [&](const char* k1, json v1, const char* k2, json v2) {
        json r = with(k1, std::move(v1));
        r[k2] = std::move(v2);
        return r;
    };
    // Empty hands, so that only the rule under test can refuse.
    auto idle_hands = [&](const char* k1, json v1, const char* k2, json v2) {
        json r = with2(k1, std::move(v1), k2, std::move(v2));
        r["carrying"] = -1;
        return r;
    };
    // These two change a key inside the attempts map, which the helpers above cannot reach as they
    // replace whole top-level values.
    json three_tries = base;
    three_tries["attempts"]["cargo"] = 3;
    json no_race_tries = base;
    no_race_tries["attempts"].erase("race");
    // Most entries sit just past a limit, such as scrap 1000 against a maximum of 999. Others
    // break a rule between fields: box 2 is already delivered in the base and cannot be in hand
    // too, a lap has gates 0 to 5 and so cannot be at step 6, and each mode admits only its own
    // phases.
    const Case more[] = {
        {"not a map", json::array()},
        {"day 0", with("day", 0)},
        {"day too late", with("day", 10000001)},
        {"day as text", with("day", "7")},
        {"scrap over", with("scrap", 1000)},
        {"race_paid over", with("race_paid", 12001)},
        {"best_race over", with("best_race", 65.5)},
        {"clock infinite", with("clock", inf)},
        {"clock negative", with("clock", -0.5)},
        {"step over", with("step", 7)},
        {"hits over", with("hits", 3)},
        {"mistakes negative", with("mistakes", -1)},
        {"carrying below", with("carrying", -2)},
        {"carrying over", with("carrying", 6)},
        {"wait_time short", with("wait_time", 1.9)},
        {"cargo_seed over", with("cargo_seed", 3)},
        {"mode unknown", with("mode", "swim")},
        {"phase unknown", with("phase", "dive")},
        {"passport as number", with("passport_paid", 1)},
        {"attempts not a map", with("attempts", json::array({0, 0, 0}))},
        {"attempts over limit", three_tries},
        {"attempts lack a kind", no_race_tries},
        {"picked out of range", with("picked", json::array({12}))},
        {"picked repeats after truncation", with("picked", json::array({3, 3.5}))},
        {"picked not a list", with("picked", 3)},
        {"stamp not a stamp place", with("stamps", json::array({"home"}))},
        {"stamp repeated", with("stamps", json::array({"pier", "pier"}))},
        {"unknown species", with("fish_album", json::array({"鲨鱼"}))},
        {"species not text", with("fish_album", json::array({1}))},
        {"delivered out of range", with("delivered", json::array({6}))},
        {"carrying a sorted box", with("carrying", 2)},
        {"course at step 6", idle_hands("mode", "race", "step", 6)},
        {"cargo waiting", with("phase", "wait")},
        {"fishing idle", idle_hands("mode", "fish", "phase", "")},
        {"course reeling", idle_hands("mode", "race", "phase", "reel")},
        {"fishing active", idle_hands("mode", "fish", "phase", "active")},
        {"idle with a box", with2("mode", "", "phase", "")},
    };
    cases.insert(cases.end(), std::begin(more), std::end(more));
    // The base and its empty-handed variant load, so each refusal comes from its own fault.
    ASSERT_TRUE(CityLeisure{}.restore(base));
    ASSERT_TRUE(CityLeisure{}.restore(idle_hands("mode", "race", "step", 5)));

    for (const Case& c : cases) {
        // Starts from a played state, not a fresh one, so that a restore which assigned some
        // fields before finding the bad one would show up in the second dump.
        CityLeisure l = played();
        const json before = l.dump();
        EXPECT_FALSE(l.restore(c.record)) << c.what;
        EXPECT_EQ(l.dump(), before) << c.what;
    }
}
