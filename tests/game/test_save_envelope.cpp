/*
 * Feeds save records to save_envelope::check and pins down which are accepted, which are corrected
 * and which are refused with what reason. A test starts from the record of a fresh game, passed
 * through JSON text with its numbers made real, and then spoils or ages it by a merge patch or an
 * edit. The check answers with either the loaded state or a reason, and the tests read both sides.
 * The last test goes the whole way instead: it writes a file, starts a game on it and looks at
 * stderr and the toast. Cases share no changed state, since each one builds its own record.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "game/game_harness.h"
#include "game/save_envelope.h"
#include "game/save_store.h"

namespace {

// A record as the file gives it back: through text, every number a real.
json reals(const json& record) {
    // Going through text does not make reals by itself: an integer 3 is written as 3 and parses as
    // an integer again, so the conversion has to follow the parse.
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
    save_envelope::RootFields root{{470, 605}, false, "", "", true, false, "", false};
    return reals(save_envelope::build(e, jobs, leisure, rewards, root));
}

// Merges maps key by key, so {"economy": {"cash": -1.0}} changes the cash and keeps the rest of
// the economy. Arrays are replaced whole, and a null in the patch would remove its key. The base
// is taken by value, so the caller's record stays as it was.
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
    // Guards the activity cases below: if the start had been turned down, the mode would be empty
    // and they would no longer test a running activity.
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
    // The unpatched record has to pass first; otherwise a refusal below could come from the base
    // and not from the patch.
    ASSERT_TRUE(save_envelope::check(fresh_save()).has_value());
    for (const auto& c : cases)
        EXPECT_FALSE(save_envelope::check(with(fresh_save(), c.patch))) << c.name;
    json no_position = fresh_save();
    no_position.erase("position");
    EXPECT_FALSE(save_envelope::check(no_position));
    // NaN is put in after the trip through text, because JSON has no way to write it. It compares
    // false with both ends of a range, so a plain "below or above" test would let it through.
    json nan_position = fresh_save();
    nan_position["position"] = {std::numeric_limits<double>::quiet_NaN(), 2.0};
    EXPECT_FALSE(save_envelope::check(nan_position));
}

TEST(SaveEnvelope, ClampsAndFallsBackAsAPlayerExpects) {
    // Out of the playable area is corrected, not refused, as long as the numbers are within the
    // wider limits of the record: x 5000 is under 8400 and becomes 4180, y -3 is over -2600 and
    // becomes 20.
    auto outside = save_envelope::check(with(fresh_save(), {{"position", {5000.0, -3.0}}}));
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside->position, (Vec2{4180, 20}));

    // The room has its own, tighter bounds: the same x of 5000 now ends at 980, and y 900 at 700.
    auto in_shop =
        save_envelope::check(with(fresh_save(), {{"position", {5000.0, 900.0}}, {"room", true}}));
    ASSERT_TRUE(in_shop);
    EXPECT_TRUE(in_shop->room);
    EXPECT_EQ(in_shop->position, (Vec2{980, 700}));

    // Driving puts the player outside, with the outside bounds.
    json driving = fresh_save();
    // With the whole jobs record gone, a passenger stage is given a trip. A jobs record that is
    // there but holds no trip is refused instead, as in "stage without a trip" above.
    driving.erase("jobs");
    auto taxi = save_envelope::check(with(
        driving, {{"room", true}, {"taxi_stage", "passenger"}, {"position", {2000.0, 1500.0}}}));
    ASSERT_TRUE(taxi);
    EXPECT_FALSE(taxi->room);
    EXPECT_TRUE(taxi->driving);
    ASSERT_TRUE(taxi->jobs->trip.has_value());  // an old save's trip is order 0
    EXPECT_EQ(taxi->jobs->trip->id, 0);
    EXPECT_EQ(taxi->position, (Vec2{2000, 1500}));

    // The way back counts as driving but carries nobody, so no trip is made up for it.
    auto returning = save_envelope::check(with(driving, {{"taxi_stage", "return"}}));
    ASSERT_TRUE(returning);
    EXPECT_TRUE(returning->driving);
    EXPECT_FALSE(returning->jobs->trip.has_value());

    json old = fresh_save();
    for (const char* k : {"intro_seen", "exploration", "reward_ads", "careful_mode"}) old.erase(k);
    // A tracked destination of "exit" does not refuse the save; it is loaded as no destination.
    auto older = save_envelope::check(with(old, {{"tracked_destination", "exit"}}));
    ASSERT_TRUE(older);
    EXPECT_TRUE(older->intro_seen);
    EXPECT_TRUE(older->tracked_destination.empty());
    EXPECT_TRUE(older->leisure->mode == Activity::none);
}

TEST(SaveEnvelope, ADeliveryFollowsTheFoodOrdersStop) {
    CityJobs j;
    ASSERT_TRUE(j.accept_delivery(0));
    json jobs = reals(j.dump());
    // The empty delivery beside a running food order is deliberate: the stop must be worked out
    // from the order in jobs, not read from this field.
    json patch = {{"jobs", jobs}, {"delivery", ""}};
    auto r = save_envelope::check(with(fresh_save(), patch));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->delivery, j.food_target());
}

// A refused file says which record, which field and what is wrong with it, in plain words
// for the log.
TEST(SaveEnvelope, ARefusalNamesTheRecordTheFieldAndTheFault) {
    json running_course = [] {
        CityLeisure l;
        l.start("race");
        return reals(l.dump());
    }();
    json taxi_jobs = [] {
        CityJobs j;
        j.accept_taxi(0);
        return reals(j.dump());
    }();
    struct Case {
        // An edit can reach a single array element or remove a key inside one, which a merge patch
        // cannot do.
        std::function<void(json&)> edit;
        const char* why;
    };
    const Case cases[] = {
        {[](json& s) { s["economy"]["energy"] = 100.5; }, "economy.energy: 100.5 is above 100"},
        {[](json& s) { s["jobs"]["fuel"] = "full"; }, "jobs.fuel: not a number"},
        {[](json& s) {
             for (int i = 0; i < 4; ++i)
                 s["economy"]["ledger"].push_back(
                     {{"day", 1.0}, {"time", "08:00"}, {"label", "外卖收入"}, {"amount", 6500.0}});
             // The path counts from zero, so ledger[3] is the fourth entry; the whole entries
             // before it show that the index follows the faulty one.
             s["economy"]["ledger"][3].erase("amount");
         },
         "economy.ledger[3].amount: missing"},
        {[](json& s) { s["economy"]["research"]["growth"][3] = 1e300; },
         "economy.research.growth[3]: 1e+300 is above 40"},
        {[](json& s) { s["economy"]["debt_plan"]["arrears"] = 400000.0; },
         "economy.debt_plan.arrears: 400000 is above the debt of 300000"},
        {[](json& s) { s.erase("economy"); }, "economy: missing"},
        {[](json& s) { s["economy"] = 3; }, "economy: not a map"},
        {[](json& s) { s["jobs"] = json::array(); }, "jobs: not a map"},
        {[](json& s) { s["position"] = {1.0}; }, "position: has 1 entry, not 2"},
        {[](json& s) {
             s["position"] = {1e300, 2.0};
         },
         "position[0]: 1e+300 is above 8400"},
        {[](json& s) {
             // Just half a unit past the limit, so this is refused where the -3 of the clamping
             // test is only moved.
             s["position"] = {5.0, -2600.5};
         },
         "position[1]: -2600.5 is below -2600"},
        {[](json& s) { s["room"] = 1.0; }, "room: not true or false"},
        {[](json& s) { s["taxi_stage"] = "flying"; },
         "taxi_stage: \"flying\" is not one of \"\", \"pickup\", \"passenger\", \"return\""},
        {[](json& s) { s["taxi_stage"] = "pickup"; },
         "taxi_stage: \"pickup\" without a taxi ride in jobs"},
        {[&](json& s) { s["jobs"] = taxi_jobs; },
         "jobs.trip: a taxi ride while taxi_stage is \"\""},
        {[&](json& s) {
             // The return stage needs no trip in jobs, which leaves the cone course as the only
             // thing it clashes with.
             s["exploration"] = running_course;
             s["taxi_stage"] = "return";
         },
         "taxi_stage: \"return\" while the cone course runs"},
        {[&](json& s) {
             s["exploration"] = running_course;
             s["room"] = true;
         },
         "room: inside the noodle shop while the cone course runs"},
        {[&](json& s) {
             s["exploration"] = running_course;
             s["delivery"] = "office";
         },
         "delivery: \"office\" while the cone course runs"},
        {[](json& s) { s["exploration"]["clock"] = 1e5; },
         "exploration.clock: 100000 is above 10000"},
        {[](json& s) { s["reward_ads"]["receipts"] = {"abc"}; },
         "reward_ads.receipts[0]: \"abc\" is no request id"},
    };
    for (const Case& c : cases) {
        json save = fresh_save();
        c.edit(save);
        auto checked = save_envelope::check(save);
        EXPECT_FALSE(checked) << c.why;
        // Compared as a whole, so rewording a reason or changing a limit in the check means
        // changing the text here too.
        EXPECT_EQ(checked.reason(), c.why);
    }
    EXPECT_EQ(save_envelope::check(fresh_save()).reason(), "");
}

// At start, a refused save is named on stderr with its reason; the player sees the toast.
TEST(SaveEnvelope, ARefusedSaveIsNamedWithItsReasonAtStart) {
    json save = fresh_save();
    save["economy"]["energy"] = 100.5;
    struct Case {
        std::string text;
        const char* why;
    };
    // The second text breaks off in the middle of the JSON, so there is no field to name and the
    // reason speaks of the file as a whole.
    const Case cases[] = {
        {save.dump(), "economy.energy: 100.5 is above 100"},
        {"{\"version\":2,", "it cannot be read as a save of this game"},
    };
    for (const Case& c : cases) {
        TempFolder t;
        // The stream is a temporary and closes at the end of this statement, so the text is on
        // disk before the game opens the file.
        std::ofstream(t.save_path()) << c.text;
        // Has to come before the game is built, because the refusal is printed during
        // construction.
        testing::internal::CaptureStderr();
        GameRun run(t.dir.string());
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(run.game.store().blocked);
        EXPECT_EQ(said, "halfway: " + t.save_path() +
                            " was refused at start and is kept: " + c.why + "\n");
        run.app.step(1.0 / 60.0);
        EXPECT_EQ(run.game.last_toast(), "原存档异常，已保留文件。本次临时游玩不会覆盖它。");
    }
}
