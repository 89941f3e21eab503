#include <gtest/gtest.h>

#include "game/save_envelope.h"
#include "game/save_store.h"

namespace {

// A record as the file gives it back: through text, every number a real.
json reals(const json& record) {
    json back = json::parse(record.dump());
    CitySave::numbers_to_reals(back);
    return back;
}

// A real save of a fresh game, read back as the file would be (every number a real).
json fresh_save() {
    CityEconomy e(7);
    CityJobs jobs;
    CityLeisure leisure;
    CityRewardState rewards;
    save_envelope::RootFields root{{470, 605}, false, "", TaxiStage::none, true, false, "", false};
    return reals(save_envelope::build(e, jobs, leisure, rewards, root));
}

json with(json base, const json& patch) {
    base.merge_patch(patch);
    return base;
}

}  // namespace

TEST(SaveEnvelope, RefusesWhatTheFileMustNotHold) {
    json taxi_jobs = [] {
        CityJobs j;
        j.accept_taxi(0);
        return reals(j.dump());
    }();
    json running_activity = [] {
        CityLeisure l;
        l.start("fish");
        return reals(l.dump());
    }();
    ASSERT_FALSE(running_activity["mode"].get<std::string>().empty());
    json errand_jobs = [] {
        CityJobs j;
        j.accept_errand(0);
        return reals(j.dump());
    }();
    json food_jobs = [] {
        CityJobs j;
        j.accept_delivery(0);
        return reals(j.dump());
    }();
    struct Case {
        const char* name;
        json patch;
    };
    const Case cases[] = {
        {"economy not a map", {{"economy", 3}}},
        {"position of one entry", {{"position", {1.0}}}},
        {"position as text", {{"position", {"1", 2.0}}}},
        {"room as a number", {{"room", 1}}},
        {"unknown delivery stop", {{"delivery", "moon"}}},
        {"delivery not text", {{"delivery", 5}}},
        {"unknown taxi stage", {{"taxi_stage", "flying"}}},
        {"economy refused", {{"economy", {{"cash", -1.0}}}}},
        {"jobs not a map", {{"jobs", {1, 2}}}},
        {"stage without a trip", {{"taxi_stage", "pickup"}}},
        {"trip without a stage", {{"jobs", taxi_jobs}}},
        {"exploration not a map", {{"exploration", "x"}}},
        {"activity with a delivery", {{"exploration", running_activity}, {"delivery", "office"}}},
        {"activity inside the shop", {{"exploration", running_activity}, {"room", true}}},
        {"activity with a taxi stage",
         {{"exploration", running_activity}, {"taxi_stage", "pickup"}, {"jobs", taxi_jobs}}},
        {"activity with an errand", {{"exploration", running_activity}, {"jobs", errand_jobs}}},
        {"activity with a food order", {{"exploration", running_activity}, {"jobs", food_jobs}}},
        {"reward state not a map", {{"reward_ads", 2}}},
    };
    ASSERT_TRUE(save_envelope::check(fresh_save()).has_value());
    for (const auto& c : cases)
        EXPECT_FALSE(save_envelope::check(with(fresh_save(), c.patch))) << c.name;
    json no_position = fresh_save();
    no_position.erase("position");
    EXPECT_FALSE(save_envelope::check(no_position));
    json nan_position = fresh_save();
    nan_position["position"] = {std::numeric_limits<double>::quiet_NaN(), 2.0};
    EXPECT_FALSE(save_envelope::check(nan_position));
}

TEST(SaveEnvelope, ClampsAndFallsBackAsAPlayerExpects) {
    auto outside = save_envelope::check(with(fresh_save(), {{"position", {5000.0, -3.0}}}));
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside->position, (Vec2{4180, 20}));

    auto in_shop =
        save_envelope::check(with(fresh_save(), {{"position", {5000.0, 900.0}}, {"room", true}}));
    ASSERT_TRUE(in_shop);
    EXPECT_TRUE(in_shop->room);
    EXPECT_EQ(in_shop->position, (Vec2{980, 700}));

    // Driving puts the player outside, with the outside bounds.
    json driving = fresh_save();
    driving.erase("jobs");
    auto taxi = save_envelope::check(with(
        driving, {{"room", true}, {"taxi_stage", "passenger"}, {"position", {2000.0, 1500.0}}}));
    ASSERT_TRUE(taxi);
    EXPECT_FALSE(taxi->room);
    EXPECT_TRUE(taxi->driving);
    ASSERT_TRUE(taxi->jobs->trip.has_value());  // an old save's trip is order 0
    EXPECT_EQ(taxi->jobs->trip->id, 0);
    EXPECT_EQ(taxi->position, (Vec2{2000, 1500}));

    auto returning = save_envelope::check(with(driving, {{"taxi_stage", "return"}}));
    ASSERT_TRUE(returning);
    EXPECT_TRUE(returning->driving);
    EXPECT_FALSE(returning->jobs->trip.has_value());

    json old = fresh_save();
    for (const char* k : {"intro_seen", "exploration", "reward_ads", "careful_mode"}) old.erase(k);
    auto older = save_envelope::check(with(old, {{"tracked_destination", "exit"}}));
    ASSERT_TRUE(older);
    EXPECT_TRUE(older->intro_seen);
    EXPECT_TRUE(older->tracked_destination.empty());
    EXPECT_TRUE(older->leisure->mode.empty());
}

TEST(SaveEnvelope, ADeliveryFollowsTheFoodOrdersStop) {
    CityJobs j;
    ASSERT_TRUE(j.accept_delivery(0));
    json jobs = reals(j.dump());
    json patch = {{"jobs", jobs}, {"delivery", ""}};
    auto r = save_envelope::check(with(fresh_save(), patch));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->delivery, j.food_target());
}
