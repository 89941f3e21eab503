/*
 * Checks the rules of CityJobs: offers, deliveries, taxi rides, errands, the daily count and
 * saving. A test typically builds its own CityJobs, accepts a job by row number, feeds it time and
 * motion through the tick, drive and handle calls, and compares the money and texts that the
 * closing call returns. Expected amounts are worked out by hand, with money in whole fen, so 8000
 * is 80 yuan. The save tests share busy_jobs, a state with a delivery, a ride and an errand open
 * at once, and compare whole dumps to show whether anything moved.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "model/city_jobs.h"
#include "model/economy.h"
#include "model/messages.h"

namespace {

// What a save file gives back: every number a real.
json as_reals(json v) {
    // Whole numbers become doubles, while booleans and strings pass through, since the JSON
    // library does not count a boolean as a number. That matters because restore refuses a 1 where
    // daily_bonus should be true or false.
    if (v.is_number()) return json(v.get<double>());
    // The argument is a copy, so overwriting the children in place leaves the caller's record
    // alone. Recursion is needed because numbers also sit inside nested values such as food, trip
    // and the completed_errands array.
    if (v.is_object() || v.is_array())
        for (auto& child : v) child = as_reals(child);
    return v;
}

// A state with one job of each kind under way, reached by play.
CityJobs busy_jobs() {
    // Leaves the day at 4, order 4 on its second stop, ride 1 partly driven and errand 2 picked
    // up. Tests that edit the saved record rely on these positions: a food step of 1, for
    // instance, is valid here only because order 4 has two stops.
    CityJobs j;
    j.sync_day(4);
    // Seven completed jobs raise the tip by 20 percent, from 3500 to 4200, and the insulated box
    // adds 15 seconds to the limit.
    EXPECT_TRUE(j.accept_delivery(4, 7, true));
    j.tick_food(3.25);
    // The first attempt at the office only calls the customer, so it is blocked however long the
    // food has been carried. The 3.0 seconds ticked next use up the wait, and the second attempt
    // hands the first portion over.
    EXPECT_EQ(j.deliver_food("office").blocked, true);
    j.tick_food(3.0);
    EXPECT_EQ(j.deliver_food("office").finished, false);  // first stop handed over
    EXPECT_EQ(j.food_target(), "newsstand");
    EXPECT_TRUE(j.accept_taxi(1, 4));
    j.bump(true);
    // One sixtieth has no exact binary form, so this elapsed time would reveal digits lost on the
    // way through JSON text. The 812.5 units burn 3.25 of fuel.
    j.drive(812.5, 1.0 / 60.0);
    // 260 is over the threshold of 240 and ride 1 is fragile, so 0.75 seconds take 3.75 comfort
    // points on top of the 10 from the cushioned bump, leaving 86.25.
    j.handle_taxi_speed(260.0, 0.75);
    EXPECT_TRUE(j.accept_errand(2));
    j.advance_errand("newsstand");
    // These fields are set by hand after the jobs are under way, so no later accept or day change
    // can alter them.
    j.completed_errands = {0, 5};
    j.errands_count = 9;
    j.today_jobs = 2;
    return j;
}

}  // namespace

// The expected windows follow one rule: start at (day - 1 + count) modulo the table length, take
// three rows and wrap at the end. Deliveries have 8 rows and rides 9, so day 10 with count 0 gives
// offset 9, which is row 1 for deliveries but row 0 for rides. The count of 1000000007 shows that
// a large value still lands inside the table.
TEST(CityJobsOffers, RotationWindowsShiftByDayCountAndPage) {
    struct Case {
        int64_t day, count;
        std::array<int64_t, 3> delivery, taxi;
    } cases[] = {
        {1, 0, {0, 1, 2}, {0, 1, 2}},     {2, 0, {1, 2, 3}, {1, 2, 3}},
        {1, 6, {6, 7, 0}, {6, 7, 8}},     {3, 5, {7, 0, 1}, {7, 8, 0}},
        {1, 0 + 3, {3, 4, 5}, {3, 4, 5}},  // the second page
        {10, 0, {1, 2, 3}, {0, 1, 2}},    {1, 1000000007, {7, 0, 1}, {8, 0, 1}},
    };
    for (const Case& c : cases) {
        auto d = CityJobs::delivery_offers(c.day, c.count);
        auto t = CityJobs::taxi_offers(c.day, c.count);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(d[i].id, c.delivery[i]) << "day " << c.day << " count " << c.count;
            EXPECT_EQ(t[i].id, c.taxi[i]) << "day " << c.day << " count " << c.count;
        }
    }
}

// The bonus rises to a tenth at 3 completed jobs and to two tenths at 6, then stays there; a
// negative count earns nothing. Accepting writes the raised tip into the live job: 2500 with 3
// completed becomes 2750, and 5000 with 6 becomes 6000, with the extra part also kept in
// tip_bonus.
TEST(CityJobsOffers, SkillBonusStepsAndRaisedTips) {
    struct Case {
        int64_t completed;
        double bonus;
    } cases[] = {{0, 0.0}, {2, 0.0}, {3, 0.1}, {5, 0.1}, {6, 0.2}, {100, 0.2}, {-4, 0.0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(CityJobs::skill_bonus(c.completed), c.bonus) << c.completed;

    CityJobs j;
    ASSERT_TRUE(j.accept_taxi(0, 3));
    EXPECT_EQ(j.trip->tip, 2750);
    EXPECT_EQ(j.trip->tip_bonus, 250);
    ASSERT_TRUE(j.accept_delivery(7, 6));
    EXPECT_EQ(j.food->tip, 6000);
    EXPECT_EQ(j.food->tip_bonus, 1000);
    // The tables themselves stay as they were.
    EXPECT_EQ(CityJobs::TAXI[0].tip, 2500);
    EXPECT_EQ(CityJobs::DELIVERY[7].tip, 5000);
}

// The ids 8, 9 and 6 are the first past the end of their tables. A delivery, a ride and an errand
// may run side by side, but a second job of the same kind is refused while the first is open.
TEST(CityJobsOffers, AcceptRefusesWhileBusyOrOutOfRange) {
    CityJobs j;
    EXPECT_FALSE(j.accept_delivery(8));
    EXPECT_FALSE(j.accept_delivery(-1));
    EXPECT_FALSE(j.accept_taxi(9));
    EXPECT_FALSE(j.accept_errand(6));
    ASSERT_TRUE(j.accept_delivery(3));
    ASSERT_TRUE(j.accept_taxi(2));
    ASSERT_TRUE(j.accept_errand(1));
    // Comparing the whole dump catches a refused accept that still touched some saved field, which
    // the returned false alone would not reveal.
    json before = j.dump();
    EXPECT_FALSE(j.accept_delivery(1));
    EXPECT_FALSE(j.accept_taxi(0));
    EXPECT_FALSE(j.accept_errand(0));
    EXPECT_EQ(j.dump(), before);
}

// Lateness costs the entire tip but not the base pay, and it starts strictly after the limit.
// Order 3 allows 35 seconds: 35.0 still pays 7500 + 2000, while 35.001 pays 7500. The insulated
// box moves that limit by 15, so 50.0 is on time and 50.5 is late.
TEST(CityJobsDelivery, InsulatedBoxAndTheTimeLimit) {
    struct Case {
        int64_t order;
        bool insulated;
        double elapsed;
        bool late;
        int64_t pay;
    } cases[] = {
        {3, false, 35.0, false, 7500 + 2000},  // exactly at the limit is on time
        {3, false, 35.001, true, 7500},       {3, true, 50.0, false, 7500 + 2000},
        {3, true, 50.5, true, 7500},          {6, true, 64.0, false, 12500 + 3000},
    };
    for (const Case& c : cases) {
        CityJobs j;
        ASSERT_TRUE(j.accept_delivery(c.order, 0, c.insulated));
        EXPECT_EQ(j.food->extra_seconds, c.insulated ? 15.0 : 0.0);
        j.tick_food(c.elapsed);
        // Orders 3 and 6 have a single stop that needs no call, so one hand-over at the current
        // target finishes them. A gated order such as 0 would come back blocked here.
        DeliveryResult r = j.deliver_food(j.food_target());
        EXPECT_TRUE(r.finished);
        EXPECT_EQ(r.late, c.late) << c.order << " at " << c.elapsed;
        EXPECT_EQ(r.pay, c.pay) << c.order << " at " << c.elapsed;
        EXPECT_EQ(r.tip, c.pay - CityJobs::DELIVERY[c.order].pay);
        // Finishing empties the food slot, which makes room for the next delivery.
        EXPECT_FALSE(j.food.has_value());
    }
    CityJobs soup;
    ASSERT_TRUE(soup.accept_delivery(1, 0, true));
    // The seconds of the live order already include the box's extension, so code that reads them
    // must not add extra_seconds again.
    EXPECT_EQ(soup.food->seconds, 35.0);
}

// A spill needs hot soup, enough speed (230 spills, 160 does not), a sharp turn away from the
// remembered direction (1.2 radians spills, 1.0 does not), no careful walking and a cooldown that
// has run out. Each spill costs 12 points of integrity, or 4 with the rack, so two spills leave 76
// or 92.
TEST(CityJobsDelivery, SpillRules) {
    struct Move {
        double wait;  // seconds ticked before this input
        Vec2 dir;
        double speed;
        bool careful;
    };
    // The rack holds for the whole case, while wait, speed and careful are set for each move.
    struct Case {
        const char* what;
        int64_t order;
        bool rack;
        std::vector<Move> moves;
        int spills;
        double integrity;
    };
    // none is an input without a direction. The "let go" case shows that it does not erase the
    // remembered way: pushing west after east and a pause still counts as a sharp turn.
    const Vec2 E{1, 0}, S{0, 1}, W{-1, 0}, none{0, 0};
    const Case cases[] = {
        {"two sharp turns",
         1,
         false,
         {{0, E, 230, false}, {0, S, 230, false}, {1, E, 230, false}},
         2,
         76},
        {"with the rack",
         1,
         true,
         {{0, E, 230, false}, {0, S, 230, false}, {1, E, 230, false}},
         2,
         92},
        {"within the cooldown",
         1,
         false,
         {{0, E, 230, false}, {0, S, 230, false}, {0.5, E, 230, false}},
         1,
         88},
        {"careful", 1, false, {{0, E, 230, false}, {0, W, 230, true}}, 0, 100},
        {"slow", 1, false, {{0, E, 160, false}, {0, W, 160, false}}, 0, 100},
        {"gentle turn",
         1,
         false,
         {{0, E, 230, false}, {0, Vec2::from_angle(1.0), 230, false}},
         0,
         100},
        {"sharp turn",
         1,
         false,
         {{0, E, 230, false}, {0, Vec2::from_angle(-1.2), 230, false}},
         1,
         88},
        {"let go and push back",
         1,
         false,
         {{0, E, 230, false}, {0, none, 230, false}, {0, W, 230, false}},
         1,
         88},
        {"tiny input ignored", 1, false, {{0, E, 230, false}, {0, S * 0.1, 230, false}}, 0, 100},
        {"first input only sets the way", 1, false, {{0, S, 230, false}}, 0, 100},
        {"no soup, no spill", 0, false, {{0, E, 230, false}, {0, W, 230, false}}, 0, 100},
    };
    for (const Case& c : cases) {
        CityJobs j;
        ASSERT_TRUE(j.accept_delivery(c.order));
        int spills = 0;
        for (const Move& m : c.moves) {
            // Time goes in before the input so that the wait can run down the cooldown left by the
            // previous spill: 1 second is enough, 0.5 is not.
            j.tick_food(m.wait);
            // The return value reports a spill caused by this very input, so it can be counted
            // move by move.
            if (j.handle_food_motion(m.dir, m.speed, m.careful, c.rack)) ++spills;
        }
        EXPECT_EQ(spills, c.spills) << c.what;
        EXPECT_DOUBLE_EQ(j.food->integrity, c.integrity) << c.what;
    }
}

// The base of 8500 is paid in full and only the tip shrinks with the food's integrity: two spills
// leave 76, and 76 percent of 3000 is 2280. The one-second tick is needed for the second spill;
// within the cooldown that turn would cost nothing and 88 would remain.
TEST(CityJobsDelivery, SpilledSoupPaysItsIntegrityShareOfTheTip) {
    CityJobs j;
    ASSERT_TRUE(j.accept_delivery(1));
    j.handle_food_motion({1, 0}, 230, false);
    EXPECT_TRUE(j.handle_food_motion({0, 1}, 230, false));
    j.tick_food(1.0);
    EXPECT_TRUE(j.handle_food_motion({1, 0}, 230, false));
    DeliveryResult r = j.deliver_food("clinic");
    EXPECT_EQ(r.integrity, 76);
    EXPECT_EQ(r.tip, 2280);
    EXPECT_EQ(r.pay, 8500 + 2280);
    EXPECT_EQ(r.name, "诊所的热汤");
}

// The customer at the office has to be called first. Attempt one makes the call and starts a 3
// second wait, attempt two comes too early, and attempt three, after 1.0 + 1.5 + 0.5 seconds,
// hands over and pays. contact_customer reports on the same wait without handing anything over.
TEST(CityJobsDelivery, GatedStopTakesThreeAttempts) {
    CityJobs j;
    ASSERT_TRUE(j.accept_delivery(0));
    // A hand-over away from the current target gives an empty result and does not start the call;
    // otherwise the next attempt could not report that the customer has just been contacted.
    EXPECT_TRUE(j.deliver_food("park").empty());
    DeliveryResult first = j.deliver_food("office");
    EXPECT_TRUE(first.blocked);
    EXPECT_FALSE(first.finished);
    EXPECT_EQ(first.pay, 0);
    EXPECT_EQ(text(first.outcome), "已联系顾客，对方正走到门口，约3秒。");
    // Blocked and refused are separate things. The first attempt is blocked, yet its outcome
    // counts as done because the call was made; the second achieves nothing and is refused.
    EXPECT_TRUE(first.outcome.done());
    j.tick_food(1.0);
    DeliveryResult second = j.deliver_food("office");
    EXPECT_TRUE(second.blocked);
    EXPECT_EQ(text(second.outcome), "顾客正走来，请稍等。");
    EXPECT_TRUE(second.outcome.refused());
    j.tick_food(1.5);
    EXPECT_EQ(text(j.contact_customer()), "顾客正走来，请稍等。");
    j.tick_food(0.5);
    EXPECT_EQ(text(j.contact_customer()), "顾客已到门口，可以交餐了。");
    DeliveryResult third = j.deliver_food("office");
    EXPECT_TRUE(third.finished);
    EXPECT_FALSE(third.blocked);
    EXPECT_EQ(third.pay, 6500 + 1500);
    // With the order finished no gated stop is left, so the answer is the one an ungated stop
    // gives.
    EXPECT_EQ(text(j.contact_customer()), "顾客就在交餐点。");
}

// Gating belongs to the stop and not to the order: needs_contact turns false as soon as the target
// moves from the office to the newsstand. The whole 15000 + 3500 is paid at the last stop, so the
// first result shows pay 0 although a portion was handed over.
TEST(CityJobsDelivery, TwoStopOrderGatedOnlyAtTheOffice) {
    CityJobs j;
    ASSERT_TRUE(j.accept_delivery(4));
    EXPECT_TRUE(j.needs_contact());
    // This attempt is made for its side effect of calling the customer; the tick after it uses up
    // the wait.
    j.deliver_food("office");
    j.tick_food(3.0);
    DeliveryResult first = j.deliver_food("office");
    EXPECT_FALSE(first.empty());
    EXPECT_FALSE(first.finished);
    EXPECT_FALSE(first.blocked);
    EXPECT_EQ(first.pay, 0);
    EXPECT_EQ(j.food_target(), "newsstand");
    EXPECT_FALSE(j.needs_contact());
    EXPECT_EQ(text(j.contact_customer()), "顾客就在交餐点。");
    // The office is no longer the target, so a repeated hand-over there does nothing and cannot
    // skip the second stop.
    EXPECT_TRUE(j.deliver_food("office").empty());
    DeliveryResult last = j.deliver_food("newsstand");
    EXPECT_TRUE(last.finished);
    EXPECT_EQ(last.pay, 15000 + 3500);
    EXPECT_EQ(j.food_target(), "");
}

// A bump costs 18 comfort points, or 10 with the cushion, and speeding costs a fragile passenger 5
// points per second, down to a floor of 0. The tip is scaled by the whole part of the comfort:
// 69.5 counts as 69, so 5000 becomes 3450. A late ride loses the tip and a fifth of the base,
// 18000 to 14400.
TEST(CityJobsTaxi, ComfortAndTip) {
    struct Case {
        const char* what;
        int64_t ride;
        int bumps;
        bool cushion;
        double speeding;  // seconds above 240 units per second
        double elapsed;
        double comfort;
        int64_t base, tip;
    } cases[] = {
        {"smooth", 1, 0, false, 0, 10, 100, 18000, 5000},
        {"one bump", 1, 1, false, 0, 10, 82, 18000, 4100},
        {"bump and speeding", 1, 1, false, 2.5, 10, 69.5, 18000, 3450},
        {"cushioned bump", 3, 1, true, 0, 55, 90, 19000, 3150},
        {"sturdy passenger", 0, 0, false, 5, 10, 100, 14000, 2500},
        {"late", 1, 0, false, 0, 65.5, 100, 14400, 0},
        {"comfort floors at zero", 2, 7, false, 0, 1, 0, 21000, 0},
    };
    for (const Case& c : cases) {
        CityJobs j;
        ASSERT_TRUE(j.accept_taxi(c.ride));
        for (int i = 0; i < c.bumps; ++i) j.bump(c.cushion);
        j.handle_taxi_speed(250.0, c.speeding);
        j.handle_taxi_speed(240.0, 10.0);  // at the threshold nothing is felt
        // Zero distance lets the ride's clock run without moving the car, so the case sets its
        // time directly.
        j.drive(0.0, c.elapsed);
        EXPECT_DOUBLE_EQ(j.trip->comfort, c.comfort) << c.what;
        FareResult f = j.fare();
        EXPECT_EQ(f.base, c.base) << c.what;
        EXPECT_EQ(f.tip, c.tip) << c.what;
        EXPECT_EQ(f.total, c.base + c.tip) << c.what;
        EXPECT_EQ(f.late, c.elapsed > CityJobs::TAXI[c.ride].seconds) << c.what;
        EXPECT_TRUE(j.trip.has_value()) << "the root empties the ride";
    }
    // Asking for a fare without a ride is allowed and gives an empty result.
    EXPECT_TRUE(CityJobs().fare().empty());
}

// Only the rows marked fragile or hot soup feel speed or sharp turns, and the live job's
// copy of the mark, not its row number, is what the rule reads.
TEST(CityJobsRows, TheRowsMarksNotTheirNumbersDriveTheRules) {
    // Puts a given ride straight into a fresh CityJobs, bypassing accept_taxi, so the result
    // depends on that copy alone. Two seconds at 300 cost 10 points when the mark is set.
    const auto comfort_after_speeding = [](const TaxiTrip& trip) {
        CityJobs j;
        j.trip = trip;
        j.handle_taxi_speed(300.0, 2.0);
        return j.trip->comfort;
    };
    // The first input only sets the direction and the second reverses it at speed, so the answer
    // hinges on the soup mark of the copy.
    const auto spills = [](const FoodOrder& order) {
        CityJobs j;
        j.food = order;
        j.handle_food_motion({1, 0}, 230, false);
        return j.handle_food_motion({-1, 0}, 230, false);
    };
    std::vector<std::string> fragile, soup;
    for (const TaxiOffer& row : CityJobs::TAXI) {
        CityJobs j;
        ASSERT_TRUE(j.accept_taxi(row.id));
        EXPECT_EQ(j.trip->fragile, row.fragile) << row.name;
        EXPECT_EQ(comfort_after_speeding(*j.trip), row.fragile ? 90.0 : 100.0) << row.name;
        if (row.fragile) fragile.emplace_back(row.name);
    }
    for (const DeliveryOffer& row : CityJobs::DELIVERY) {
        CityJobs j;
        ASSERT_TRUE(j.accept_delivery(row.id));
        EXPECT_EQ(j.food->hot_soup, row.hot_soup) << row.name;
        EXPECT_EQ(spills(*j.food), row.hot_soup) << row.name;
        if (row.hot_soup) soup.emplace_back(row.name);
    }
    // The loops above take their expected values from the same tables the rules use, so they would
    // still pass if a row gained or lost its mark. These lists pin which rows carry one.
    EXPECT_EQ(fragile, (std::vector<std::string>{"老人去复诊", "护士下班"}));
    EXPECT_EQ(soup, (std::vector<std::string>{"诊所的热汤"}));

    // The same number with the other mark plays by the mark.
    CityJobs j;
    ASSERT_TRUE(j.accept_taxi(0));
    // Row 0 has no fragile mark in the table and row 1 is the soup, so each live copy is flipped
    // to the opposite of its row.
    j.trip->fragile = true;
    EXPECT_EQ(comfort_after_speeding(*j.trip), 90.0);
    ASSERT_TRUE(j.accept_delivery(1));
    j.food->hot_soup = false;
    EXPECT_FALSE(spills(*j.food));

    // A restore takes the marks from the rows again: the file holds none.
    CityJobs saved;
    ASSERT_TRUE(saved.accept_taxi(3));
    ASSERT_TRUE(saved.accept_delivery(1));
    const json d = saved.dump();
    EXPECT_FALSE(d["trip"].contains("fragile"));
    CityJobs back;
    ASSERT_TRUE(back.restore(d));
    EXPECT_TRUE(back.trip->fragile);
    EXPECT_TRUE(back.food->hot_soup);
}

// Every 1000 units burn 4 of fuel, with or without a ride: 100 falls to 96, and 250 more units
// take it to 95. The third argument decides whether the ride's own clock and distance move too.
// The tank stops at 0, so 30000 units, worth 120 of fuel, leave it empty and not negative.
TEST(CityJobsTaxi, FuelUseAndTheEmptyTank) {
    CityJobs j;
    j.drive(1000.0, 0.5);
    EXPECT_DOUBLE_EQ(j.fuel, 96.0);
    ASSERT_TRUE(j.accept_taxi(0));
    j.drive(250.0, 0.5, false);  // on the way to the passenger: fuel only
    EXPECT_DOUBLE_EQ(j.fuel, 95.0);
    EXPECT_EQ(j.trip->elapsed, 0.0);
    EXPECT_EQ(j.trip->distance, 0.0);
    j.drive(0.0, 0.25);  // standing still, the clock runs
    j.drive(500.0, 0.25);
    EXPECT_DOUBLE_EQ(j.trip->elapsed, 0.5);
    EXPECT_DOUBLE_EQ(j.trip->distance, 500.0);
    j.drive(30000.0, 1.0);
    EXPECT_EQ(j.fuel, 0.0);
    j.drive(100.0, 1.0);
    EXPECT_EQ(j.fuel, 0.0);
    // Bad values never reach the saved record.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    j.drive(nan, nan);
    j.set_fuel(nan);
    j.handle_taxi_speed(300.0, nan);
    j.tick_food(std::numeric_limits<double>::infinity());
    CityJobs copy;
    // restore turns down a record whose fuel is NaN, so its success here shows that the calls
    // above dropped such a value.
    EXPECT_TRUE(copy.restore(j.dump()));
    // More than a full tank is cut to 100 and not refused.
    j.set_fuel(140.0);
    EXPECT_EQ(j.fuel, 100.0);
}

// The target is the pickup place until the goods are taken, then the delivery place, and pay comes
// only with the second stage. The finished id goes on the day's list, so the same errand is
// refused again that day even though none is open.
TEST(CityJobsErrands, PickupDeliverAndOncePerDay) {
    CityJobs j;
    ASSERT_TRUE(j.accept_errand(0));
    EXPECT_EQ(j.errand_target(), "shop");
    EXPECT_TRUE(j.advance_errand("park").empty());
    ErrandResult got = j.advance_errand("shop");
    EXPECT_EQ(text(got.outcome), "已取到一袋杂货，送到指定地点。");
    EXPECT_EQ(got.pay, 0);
    EXPECT_EQ(j.errand_target(), "park");
    ErrandResult done = j.advance_errand("park");
    EXPECT_EQ(text(done.outcome), "帮忙完成，酬劳已到账。");
    EXPECT_EQ(done.pay, 7000);
    EXPECT_EQ(done.name, "给老人捎杂货");
    EXPECT_EQ(j.errand_target(), "");
    EXPECT_EQ(j.errands_count, 1);

    EXPECT_FALSE(j.accept_errand(0));
    CityJobs restored;
    // Going through JSON text shows that the once-a-day rule is part of the save, so loading a
    // game does not reopen the errand.
    ASSERT_TRUE(restored.restore(json::parse(j.dump().dump())));
    EXPECT_FALSE(restored.accept_errand(0));
    // A new day clears the list of completed errands, which opens errand 0 again.
    restored.sync_day(2);
    EXPECT_TRUE(restored.accept_errand(0));
}

// register_job counts one finished job and returns text only when it pays the bonus, 8000 fen on
// the third job of a day. The fourth call shows that the bonus is not paid twice. Once the
// economy's day has moved on, count and flag are reset before the job is counted, so today_jobs is
// 1 and not 5.
TEST(CityJobsDay, ThirdJobOfADayPaysTheBonusOnce) {
    CityEconomy e(7);
    CityJobs j;
    const int64_t start = e.cash;
    EXPECT_EQ(j.register_job(e), "");
    EXPECT_EQ(j.register_job(e), "");
    EXPECT_EQ(j.register_job(e), " 今日完成三单，额外奖励 80 元。");
    EXPECT_EQ(e.cash, start + 8000);
    EXPECT_TRUE(j.daily_bonus);
    EXPECT_EQ(j.register_job(e), "");
    EXPECT_EQ(e.cash, start + 8000);
    EXPECT_EQ(j.today_jobs, 4);
    e.day += 1;
    EXPECT_EQ(j.register_job(e), "");
    EXPECT_EQ(j.today_jobs, 1);
    EXPECT_FALSE(j.daily_bonus);
    EXPECT_EQ(j.day_stamp, e.day);
}

// Each case spoils a record that is otherwise good, and restore has to refuse it whole, so no
// field may be changed before all checks have passed. Many values sit just past the accepted
// range, such as 15.5 extra seconds when the box gives 15, or comfort 101 when 100.9 still passes.
TEST(CityJobsSave, RestoreRefusesBadRecordsAndChangesNothing) {
    using Edit = std::function<void(json&)>;
    struct Case {
        const char* what;
        Edit edit;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"fuel above full", [](json& d) { d["fuel"] = 100.5; }},
        {"fuel below empty", [](json& d) { d["fuel"] = -0.5; }},
        {"fuel not a number", [nan](json& d) { d["fuel"] = nan; }},
        {"fuel as text", [](json& d) { d["fuel"] = "50"; }},
        {"no trip", [](json& d) { d.erase("trip"); }},
        {"errand a list", [](json& d) { d["errand"] = json::array(); }},
        {"seven completed errands",
         [](json& d) { d["completed_errands"] = {0, 1, 2, 3, 4, 5, 0}; }},
        {"completed errand 6", [](json& d) { d["completed_errands"] = {6}; }},
        {"negative day stamp", [](json& d) { d["day_stamp"] = -1; }},
        {"no today_jobs", [](json& d) { d.erase("today_jobs"); }},
        {"bonus as a number", [](json& d) { d["daily_bonus"] = 1; }},
        {"food a list", [](json& d) { d["food"] = json::array(); }},
        {"order 8", [](json& d) { d["food"]["id"] = 8; }},
        {"step past the last stop", [](json& d) { d["food"]["step"] = 2; }},
        {"one-stop order at step 1",
         [](json& d) {
             // Order 4 in the good record may stand at step 1 because it has two stops. Switching
             // to an order with a single stop makes the same step invalid.
             d["food"]["id"] = 3;
             d["food"]["step"] = 1;
         }},
        {"negative elapsed", [](json& d) { d["food"]["elapsed"] = -0.1; }},
        {"integrity above 100", [](json& d) { d["food"]["integrity"] = 100.5; }},
        {"extra seconds 15.5", [](json& d) { d["food"]["extra_seconds"] = 15.5; }},
        {"contact wait 3.5", [](json& d) { d["food"]["contact_wait"] = 3.5; }},
        {"food tip bonus too big", [](json& d) { d["food"]["tip_bonus"] = 10000.5; }},
        {"contact_called as text", [](json& d) { d["food"]["contact_called"] = "yes"; }},
        {"ride 9", [](json& d) { d["trip"]["id"] = 9; }},
        {"ride lacks distance", [](json& d) { d["trip"].erase("distance"); }},
        {"comfort 101", [](json& d) { d["trip"]["comfort"] = 101; }},
        {"negative ride tip bonus", [](json& d) { d["trip"]["tip_bonus"] = -1; }},
        {"errand stage unknown", [](json& d) { d["errand"]["stage"] = "done"; }},
        {"errand 6", [](json& d) { d["errand"]["id"] = 6; }},
        {"errand without id", [](json& d) { d["errand"].erase("id"); }},
        {"record a list", [](json& d) { d = json::array(); }},
    };
    const json good = busy_jobs().dump();
    for (const Case& c : cases) {
        json bad = good;
        c.edit(bad);
        // The target is a busy state and not an empty one, so a restore that cleared or overwrote
        // part of it before failing would show in the dump.
        CityJobs j = busy_jobs();
        const json before = j.dump();
        EXPECT_FALSE(j.restore(bad)) << c.what;
        EXPECT_EQ(j.dump(), before) << c.what;
    }
}

// Shows what restore tolerates: numbers saved as reals, a missing food entry, which means no
// order, and optional keys left out. Fractions are cut to their whole part, so day stamp 4.9 and
// errand 4.7 both become 4.
TEST(CityJobsSave, RestoreAcceptsRealsDefaultsAndNoFood) {
    json d = as_reals(busy_jobs().dump());
    d.erase("food");
    d["trip"]["comfort"] = 100.9;  // judged by its whole part
    d["trip"].erase("tip_bonus");
    d["completed_errands"] = {4.7};
    d["day_stamp"] = 4.9;
    CityJobs j;
    ASSERT_TRUE(j.restore(d));
    EXPECT_FALSE(j.food.has_value());
    EXPECT_EQ(j.fare().comfort, 100);
    // The ride was accepted with its tip raised to 5500. Without tip_bonus in the record the tip
    // falls back to the table's 5000.
    EXPECT_EQ(j.trip->tip, CityJobs::TAXI[1].tip);
    EXPECT_EQ(j.completed_errands, std::vector<int64_t>{4});
    EXPECT_EQ(j.day_stamp, 4);

    // An order without its optional keys takes their defaults; saved table columns are
    // ignored in favour of the table.
    d["food"] = {{"id", 2.0}, {"elapsed", 1.5}, {"step", 1.0}, {"seconds", 999}, {"pay", 1}};
    // This restore goes into a state that already holds data. The limit of 45 and the pay of 14000
    // come from row 2 and not from the saved 999 and 1, so a changed table also changes orders in
    // old saves.
    ASSERT_TRUE(j.restore(d));
    EXPECT_EQ(j.food->integrity, 100.0);
    EXPECT_EQ(j.food->seconds, 45.0);
    EXPECT_EQ(j.food->pay, 14000);
    EXPECT_EQ(j.food_target(), "home");
}

// Sends a played state through JSON text, turns its numbers into reals and requires an identical
// dump. The library writes doubles with enough digits to read the same value back, which the
// sixtieth of a second on the ride's clock depends on.
TEST(CityJobsSave, PlayedStateSurvivesJsonText) {
    const CityJobs original = busy_jobs();
    const json saved = original.dump();
    EXPECT_EQ(saved["food"]["seconds"], 60.0);  // the box's extension is part of the order
    EXPECT_EQ(saved["food"]["tip"], 4200);

    CityJobs back;
    ASSERT_TRUE(back.restore(as_reals(json::parse(saved.dump()))));
    EXPECT_EQ(back.dump(), saved);

    // And the restored state plays on the same way.
    CityJobs a = original, b = back;
    a.tick_food(5.0);
    b.tick_food(5.0);
    // Both copies stand at the second stop, so this call finishes the order and yields a real
    // payment to compare.
    DeliveryResult ra = a.deliver_food("newsstand"), rb = b.deliver_food("newsstand");
    EXPECT_EQ(ra.pay, rb.pay);
    EXPECT_EQ(ra.late, rb.late);
    EXPECT_EQ(a.fare().total, b.fare().total);
    EXPECT_EQ(a.advance_errand("office").pay, b.advance_errand("office").pay);
}
