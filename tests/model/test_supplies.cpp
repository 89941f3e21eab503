/*
 * Checks the supplies rules of the city game: hunger over time, walking speed, buying goods, using
 * carried items, and saving and restoring the state. Most tests are tables of cases run against a
 * new object, so no case inherits state from another. Refusal tests take a snapshot after setup,
 * attempt the action, then require the exact message and an identical snapshot. Supplies live
 * inside the economy yet receive that same economy as an argument, because a purchase also touches
 * cash, ledger and progress, and using fuel changes the separate jobs object.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "model/city_jobs.h"
#include "model/economy.h"
#include "model/messages.h"

namespace {

using Prepare = std::function<void(CityEconomy&, CityJobs&)>;

// Both notices are compared character for character with what advance() leaves in notice, so a
// change of wording there must be repeated here.
const char* const HUNGRY = "肚子饿了：步速降低、体力消耗增加。去便利店吃饭，或用背包口粮。";
const char* const EMPTY = "饱食已空：仍能工作，但走路更慢。便利店10元包子可应急。";

// Everything a refused purchase or use must leave alone.
json snapshot(CityEconomy& e, const CityJobs& jobs) {
    // The tank level belongs to CityJobs rather than the economy, so it is added by hand; without
    // it a refused use that still changed the fuel would go unnoticed.
    json d = e.dump();
    d["fuel"] = jobs.fuel;
    return d;
}

}  // namespace

TEST(Supplies, WalkingSpeedByEnergySatietyAndShoes) {
    struct Case {
        double energy;
        double satiety;
        double plain;
        double shod;
    };
    // The numbers fit a base of 230 with energy left or 145 with none, times 0.85 below satiety 20
    // or 0.72 at zero, times 1.12 with shoes. The result never drops under 120: in the last row
    // 145 × 0.72 = 104.4, and even shod 116.928, so both columns read 120.
    const Case cases[] = {
        {50, 20, 230, 257.6}, {0.1, 19.99, 195.5, 218.96}, {100, 0, 165.6, 185.472},
        {0, 100, 145, 162.4}, {0, 5, 123.25, 138.04},      {0, 0, 120, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "energy " << c.energy << " satiety " << c.satiety);
        CitySupplies s;
        s.satiety = c.satiety;
        EXPECT_NEAR(s.walking_speed(c.energy), c.plain, 1e-9);
        s.equipment["shoes"] = true;
        EXPECT_NEAR(s.walking_speed(c.energy), c.shod, 1e-9);
    }
}

TEST(Supplies, HungerTiresFasterBelowTwenty) {
    // The limit is strict: exactly 20 still tires at the normal rate, and 19.99 already costs half
    // as much again.
    const std::pair<double, double> cases[] = {{100, 1.0}, {20, 1.0}, {19.99, 1.5}, {0, 1.5}};
    for (auto [satiety, factor] : cases) {
        CitySupplies s;
        s.satiety = satiety;
        EXPECT_EQ(s.fatigue_multiplier(), factor) << satiety;
    }
}

TEST(Supplies, HungerNoticesAppearOnceAtEachThreshold) {
    CitySupplies s;
    std::vector<std::pair<int, std::string>> seen;
    for (int minute = 15; minute <= 1800; minute += 15) {
        s.advance(15);
        if (!s.notice.empty()) seen.emplace_back(minute, s.notice);
        // Clearing the notice after each step shows whether advance() sets it again. A notice
        // repeated on every hungry step would add extra entries to the list.
        s.notice.clear();
    }
    // These times fit a start at 100 and a loss of 1 per 15 minutes. At 1200 minutes satiety is
    // exactly 20, which is not yet hungry; at 1215 it is 19 and the first notice comes; at 1500 it
    // reaches 0 and the second follows.
    const std::vector<std::pair<int, std::string>> expected = {{1215, HUNGRY}, {1500, EMPTY}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(s.satiety, 0.0);

    CitySupplies both;
    both.satiety = 25;
    // One long step can cross both thresholds: at the same rate 600 minutes cost 40, more than the
    // 25 available. Only the graver notice may remain.
    both.advance(600);
    EXPECT_EQ(both.notice, EMPTY);

    // A zero, negative or non-finite duration must be ignored. A negative one would otherwise feed
    // the player, and NaN would spread into satiety.
    for (double bad : {0.0, -30.0, double(NAN), double(INFINITY)}) {
        CitySupplies kept;
        kept.satiety = 50;
        kept.advance(bad);
        EXPECT_EQ(kept.satiety, 50.0) << bad;
    }
}

TEST(Supplies, PurchaseRefusalsChangeNothing) {
    struct Case {
        const char* id;
        Prepare setup;
        const char* message;
    };
    // Each setup breaks one rule, mostly right at its limit. Shoes cost 38000 fen and equipment
    // must leave 50000, so 87999 is one fen short of the 88000 that the next test accepts.
    const Case cases[] = {
        {"tv", nullptr, "没有这件商品。"},
        {"shoes", [](CityEconomy& e, CityJobs&) { e.supplies.equipment["shoes"] = true; },
         "已经装备，无需重复购买。"},
        {"bag", [](CityEconomy& e, CityJobs&) { e.progress.insulated_bag = true; },
         "已经装备，无需重复购买。"},
        {"rack",
         [](CityEconomy& e, CityJobs&) {
             // With no cash the purchase would fail anyway; the expected message shows that
             // arrears are checked before the price.
             e.cash = 0;
             e.debt_plan.arrears = 100;
         },
         "先补齐逾期欠款，再购买长期装备。"},
        {"bag", [](CityEconomy& e, CityJobs&) { e.deliveries = 2; },
         "先完成3单外卖，熟悉路线后再添置保温箱。"},
        {"ration", [](CityEconomy& e, CityJobs&) { e.supplies.inventory["ration"] = 9; },
         "这件道具已有9份，先用掉一些。"},
        {"meal", [](CityEconomy& e, CityJobs&) { e.supplies.satiety = 99.99; },
         "已经吃饱了，不用再花钱。"},
        {"shoes", [](CityEconomy& e, CityJobs&) { e.cash = 87999; },
         "现金不足，装备购买后需留500元。"},
        {"drink", [](CityEconomy& e, CityJobs&) { e.cash = 4499; },
         "可用现金不足，可以先打工或撤销买入委托。"},
        {"bun",
         [](CityEconomy& e, CityJobs&) {
             // Satiety is lowered so that the refusal for being full cannot hide the one for cash.
             e.supplies.satiety = 50;
             e.cash = 10008;
             // The open buy order ties up 9 × 1000 + 9 fen. That leaves 10008 - 9009 = 999
             // available, one fen less than the bun's price of 1000.
             e.orders.push_back({1, 0, 9, 1000, "buy", 9});  // reserves 9009
         },
         "可用现金不足，可以先打工或撤销买入委托。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " " << c.message);
        CityEconomy e(1);
        CityJobs jobs;
        e.cash = 900000;
        // Setup runs after the default cash is set, so a case can override it. The test for null
        // is needed because calling an empty std::function throws.
        if (c.setup) c.setup(e, jobs);
        json before = snapshot(e, jobs);
        Outcome o = e.supplies.purchase(e, c.id);
        EXPECT_EQ(text(o), c.message);
        EXPECT_TRUE(o.refused());
        EXPECT_EQ(snapshot(e, jobs), before);
    }
}

TEST(Supplies, PurchasesPayAndDeliver) {
    struct Case {
        const char* id;
        Prepare setup;
        const char* message;
        int64_t price;
        std::function<void(const CityEconomy&)> check;
    };
    const Case cases[] = {
        {"shoes", [](CityEconomy& e, CityJobs&) { e.cash = 88000; }, "轻便跑鞋已装备，立即生效。",
         38000, [](const CityEconomy& e) { EXPECT_TRUE(e.supplies.owns("shoes", e)); }},
        {"ration", [](CityEconomy& e, CityJobs&) { e.supplies.inventory["ration"] = 8; },
         "应急口粮已放入背包，点右上方背包使用。", 3500,
         [](const CityEconomy& e) { EXPECT_EQ(e.supplies.inventory.at("ration"), 9); }},
        // Meals need no reserve: the last fen may be spent on food.
        {"bun",
         [](CityEconomy& e, CityJobs&) {
             e.cash = 1000;
             e.supplies.satiety = 95;
             e.energy = 99;
         },
         "热包子 · 饱食 +5 / 体力 +1", 1000,
         [](const CityEconomy& e) {
             EXPECT_EQ(e.supplies.satiety, 100.0);
             EXPECT_EQ(e.energy, 100.0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        CityEconomy e(1);
        CityJobs jobs;
        e.cash = 900000;
        c.setup(e, jobs);
        // Read after setup, since some cases replace the starting cash.
        int64_t cash = e.cash;
        Outcome o = e.supplies.purchase(e, c.id);
        EXPECT_EQ(text(o), c.message);
        EXPECT_TRUE(o.done());
        EXPECT_EQ(e.cash, cash - c.price);
        EXPECT_EQ(e.expenses, c.price);
        // The purchase is expected at the front of the ledger, with its cost as a negative amount.
        // item() is dereferenced unchecked, so each id in this table must be a known product.
        EXPECT_EQ(e.ledger.front().label, "购买" + std::string(CitySupplies::item(c.id)->name));
        EXPECT_EQ(e.ledger.front().amount, -c.price);
        c.check(e);
    }
}

TEST(Supplies, TheBagIsSoldThroughTheProgressUpgrade) {
    CityEconomy e(1);
    // The bag costs 40000, so 90000 leaves exactly the 50000 reserve; three deliveries are also
    // the fewest that unlock it.
    e.cash = 90000;
    e.deliveries = 3;
    EXPECT_EQ(text(e.supplies.purchase(e, "bag")), "保温箱已装好！新接外卖的准时期限延长15秒。");
    EXPECT_TRUE(e.supplies.owns("bag", e));
    EXPECT_EQ(e.ledger.front().label, "购买保温箱");
    EXPECT_EQ(e.cash, 50000);
    // Ownership of the bag is held in progress.insulated_bag, and owns() reports it from there. A
    // second copy under equipment could disagree, and restore() refuses a record that has one.
    EXPECT_EQ(e.supplies.equipment.count("bag"), 0u);
}

TEST(Supplies, UseRefusalsChangeNothing) {
    struct Case {
        const char* id;
        Prepare setup;
        bool driving;
        double speed;
        bool training;
        const char* message;
    };
    // Gives one of each item and leaves room in every gauge, so that a refusal comes from the
    // case's own condition and not from an empty bag or a full gauge.
    const Prepare stocked = [](CityEconomy& e, CityJobs& jobs) {
        e.supplies.inventory = {{"ration", 1}, {"drink", 1}, {"fuel", 1}};
        jobs.fuel = 40;
        e.energy = 50;
        e.supplies.satiety = 50;
    };
    // Applies the stocked state first and the case's change second, so the change wins. Both
    // functions are captured by value because the returned lambda outlives this call's parameter.
    const auto with = [stocked](Prepare more) {
        return [stocked, more](CityEconomy& e, CityJobs& jobs) {
            stocked(e, jobs);
            more(e, jobs);
        };
    };
    // An unknown speed counts as moving: NaN is refused just like 5.01, so the check has to hold
    // up when comparisons with NaN are false. Fuel also needs the driver's seat and no training. A
    // gauge at 99.99 already counts as full for fuel and satiety.
    const Case cases[] = {
        {"ration", nullptr, false, 0, false, "背包里没有这件道具。"},
        {"bun", stocked, false, 0, false, "背包里没有这件道具。"},
        {"drink", stocked, true, 5.01, false, "先停车，再使用补给。"},
        {"ration", stocked, true, NAN, false, "先停车，再使用补给。"},
        {"fuel", stocked, false, 0, false, "请坐上出租车并停稳，再使用油桶。"},
        {"fuel", stocked, true, 0, true, "请坐上出租车并停稳，再使用油桶。"},
        {"fuel", with([](CityEconomy&, CityJobs& j) { j.fuel = 99.99; }), true, 2, false,
         "油量已满，油桶留着下次用。"},
        {"ration", with([](CityEconomy& e, CityJobs&) { e.supplies.satiety = 99.99; }), false, 0,
         false, "已经吃饱了，口粮留着下次用。"},
        {"drink", with([](CityEconomy& e, CityJobs&) { e.energy = 100; }), false, 0, false,
         "体力已满，饮料留着下次用。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " " << c.message);
        CityEconomy e(1);
        CityJobs jobs;
        if (c.setup) c.setup(e, jobs);
        json before = snapshot(e, jobs);
        Outcome o = e.supplies.use_item(e, jobs, c.id, c.driving, c.speed, c.training);
        EXPECT_EQ(text(o), c.message);
        EXPECT_TRUE(o.refused());
        EXPECT_EQ(snapshot(e, jobs), before);
    }
}

TEST(Supplies, UsingAnItemSpendsOneAndAddsOnlyWhatFits) {
    struct Case {
        const char* id;
        bool driving;
        double satiety, energy, fuel;
        const char* message;
        double satiety_after, energy_after, fuel_after;
    };
    // Messages give the amount really gained. A can holds 50, so a tank at 70 takes 30 while one
    // at 10.5 takes it all and ends at 60.5. The drink fills the last 0.02 of energy, which is
    // shown as +0 yet still spends the item.
    const Case cases[] = {
        {"fuel", true, 50, 50, 70, "使用便携油桶，油量 +30%。", 50, 50, 100},
        {"fuel", true, 50, 50, 10.5, "使用便携油桶，油量 +50%。", 50, 50, 60.5},
        {"drink", false, 50, 99.98, 40, "能量饮料 · 饱食 +0 / 体力 +0", 50, 100, 40},
        {"ration", true, 80, 30, 40, "应急口粮 · 饱食 +20 / 体力 +5", 100, 35, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        CityEconomy e(1);
        CityJobs jobs;
        e.supplies.inventory[c.id] = 2;
        e.supplies.satiety = c.satiety;
        e.supplies.notice = HUNGRY;
        e.energy = c.energy;
        jobs.fuel = c.fuel;
        int64_t cash = e.cash;
        // Speed 3.0 is slow enough to count as stopped even when driving, and the training
        // argument is left to its default.
        Outcome o = e.supplies.use_item(e, jobs, c.id, c.driving, 3.0);
        EXPECT_EQ(text(o), c.message);
        EXPECT_TRUE(o.done());
        EXPECT_EQ(e.supplies.inventory.at(c.id), 1);
        EXPECT_NEAR(e.supplies.satiety, c.satiety_after, 1e-9);
        EXPECT_NEAR(e.energy, c.energy_after, 1e-9);
        EXPECT_NEAR(jobs.fuel, c.fuel_after, 1e-9);
        EXPECT_EQ(e.cash, cash);
        // Eating drops a pending hunger message; refuelling does not touch it.
        EXPECT_EQ(e.supplies.notice.empty(), std::string(c.id) != "fuel");
    }
}

TEST(Supplies, BrokenNumbersNeverReachTheRecord) {
    CityEconomy e(1);
    CityJobs jobs;
    e.supplies.inventory["drink"] = 1;
    e.supplies.inventory["fuel"] = 1;
    e.energy = NAN;
    // The outcome is ignored on purpose: whatever the call answers, the NaN must be gone from the
    // gauge afterwards.
    e.supplies.use_item(e, jobs, "drink", false, 0);
    EXPECT_TRUE(std::isfinite(e.energy));
    jobs.fuel = NAN;
    e.supplies.use_item(e, jobs, "fuel", true, 0);
    EXPECT_TRUE(std::isfinite(jobs.fuel));
    EXPECT_TRUE(std::isfinite(e.supplies.dump()["satiety"].get<double>()));
}

TEST(Supplies, RestoreRoundTripsAndTakesWholeReals) {
    CitySupplies s;
    s.satiety = 42.5;
    s.inventory["fuel"] = 3;
    s.equipment["rack"] = true;
    CitySupplies copy;
    // Going through text, not just the json object, checks that the record survives being written
    // out and read back.
    ASSERT_TRUE(copy.restore(json::parse(s.dump().dump())));
    EXPECT_EQ(copy.dump(), s.dump());
    // Number types are loose as long as the value is whole: satiety may arrive as the integer 100
    // and counts as 9.0 or 2.0. Nine is also the largest count allowed, as ten is refused below.
    ASSERT_TRUE(copy.restore(
        json::parse(R"({"satiety":100,"inventory":{"ration":9.0,"drink":0,"fuel":2.0},)"
                    R"("equipment":{"shoes":true,"rack":false,"cushion":false}})")));
    EXPECT_EQ(copy.inventory.at("ration"), 9);
    EXPECT_EQ(copy.inventory.at("fuel"), 2);
    EXPECT_TRUE(copy.equipment.at("shoes"));
}

TEST(Supplies, RestoreRefusesBadRecordsAndChangesNothing) {
    const json good = CitySupplies{}.dump();
    // The swapped cases keep the number of keys unchanged, so counting entries is not enough; the
    // names themselves must be checked.
    const std::pair<const char*, std::function<void(json&)>> cases[] = {
        {"not a map", [](json& d) { d = json::array(); }},
        {"satiety missing", [](json& d) { d.erase("satiety"); }},
        {"satiety too high", [](json& d) { d["satiety"] = 100.5; }},
        {"satiety negative", [](json& d) { d["satiety"] = -0.1; }},
        {"satiety not finite", [](json& d) { d["satiety"] = NAN; }},
        {"satiety text", [](json& d) { d["satiety"] = "80"; }},
        {"inventory not a map",
         [](json& d) {
             d["inventory"] = json::array({0, 0, 0});
         }},
        {"inventory missing", [](json& d) { d.erase("inventory"); }},
        {"fractional count", [](json& d) { d["inventory"]["drink"] = 2.5; }},
        {"count of ten", [](json& d) { d["inventory"]["fuel"] = 10; }},
        {"negative count", [](json& d) { d["inventory"]["ration"] = -1; }},
        {"extra item", [](json& d) { d["inventory"]["bun"] = 1; }},
        {"item swapped",
         [](json& d) {
             d["inventory"].erase("fuel");
             d["inventory"]["bun"] = 0;
         }},
        {"bag among gear", [](json& d) { d["equipment"]["bag"] = true; }},
        {"gear swapped",
         [](json& d) {
             d["equipment"].erase("rack");
             d["equipment"]["bag"] = false;
         }},
        {"gear as number", [](json& d) { d["equipment"]["cushion"] = 1; }},
    };
    for (const auto& [why, spoil] : cases) {
        SCOPED_TRACE(why);
        json record = good;
        spoil(record);
        CitySupplies s;
        // These values are set apart from the plain record on purpose. If restore() copied the
        // valid fields before finding the bad one, the dump would differ, whereas an untouched
        // default object could hide it.
        s.satiety = 33;
        s.inventory["drink"] = 4;
        s.equipment["shoes"] = true;
        json before = s.dump();
        EXPECT_FALSE(s.restore(record));
        EXPECT_EQ(s.dump(), before);
    }
}
