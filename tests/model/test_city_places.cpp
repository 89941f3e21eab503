/*
 * Checks that the tables of places, titles, taxi stops and jobs agree with one another, since they
 * are linked by text ids that the compiler cannot match up. The tests walk the tables row by row
 * and look each id up in the others, so a misspelt id or a missing row fails here and names itself
 * in the message.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "model/city_jobs.h"
#include "model/city_places.h"

using namespace city_places;

TEST(CityPlaces, IdsAreUniqueAcrossBothRooms) {
    std::set<std::string_view> ids;
    // One set serves both rooms, so an id used in the city and again inside also fails: insert
    // reports false for a value already present.
    for (const Place& p : PLACES) EXPECT_TRUE(ids.insert(p.id).second) << p.id;
    for (const Spot& s : INSIDE) EXPECT_TRUE(ids.insert(s.id).second) << s.id;
    for (const Place& p : PLACES) {
        EXPECT_TRUE(Rect(Vec2{}, SIZE).contains(p.pos)) << p.id;
        EXPECT_GE(p.district, OLD_TOWN);
        EXPECT_LE(p.district, FREIGHT_AREA);
    }
    for (const Spot& s : INSIDE) EXPECT_TRUE(Rect(Vec2{}, KITCHEN_SIZE).contains(s.pos)) << s.id;
}

// On foot every place but the pure taxi stops; at the wheel only the stops, the stand and
// the pump. The flags must agree with the title and stop tables.
TEST(CityPlaces, WalkAndDriveFlagsAgreeWithTitlesAndStops) {
    int titled = 0, driving = 0;
    for (const Place& p : PLACES) {
        bool has_title = !title_of(p.id).empty();
        bool stop = !CityJobs::stop_name(p.id).empty();
        titled += has_title;
        driving += p.drive;
        EXPECT_EQ(p.drive, stop || p.id == "taxi" || p.id == "gas") << p.id;
        // A stop without a title is for driving only. The clinic is the one stop with a title, so
        // it serves both on foot and at the wheel.
        EXPECT_EQ(p.walk, !(stop && !has_title)) << p.id;
        EXPECT_EQ(has_title, p.id != "taxi" && !(stop && p.id != "clinic")) << p.id;
    }
    // Equal counts show that no title row is left without a place or listed twice.
    EXPECT_EQ(titled, static_cast<int>(TITLES.size()));
    EXPECT_EQ(driving, 11);
    for (const Title& t : TITLES) EXPECT_NE(find_place(t.id), nullptr) << t.id;
}

// Every place a job names must exist, and the taxi's ends must be stops.
TEST(CityPlaces, JobTablesNameRealPlaces) {
    for (size_t i = 0; i < CityJobs::TAXI.size(); ++i) {
        const TaxiOffer& r = CityJobs::TAXI[i];
        // Jobs are accepted by row number, so a row's id has to equal its index. Inserting a row
        // in the middle means renumbering those after it.
        EXPECT_EQ(r.id, static_cast<int64_t>(i));
        for (std::string_view s : {r.from, r.to}) {
            EXPECT_FALSE(CityJobs::stop_name(s).empty()) << s;
            EXPECT_NE(find_place(s), nullptr) << s;
        }
    }
    for (size_t i = 0; i < CityJobs::DELIVERY.size(); ++i) {
        const DeliveryOffer& r = CityJobs::DELIVERY[i];
        EXPECT_EQ(r.id, static_cast<int64_t>(i));
        for (int64_t k = 0; k < r.stop_count; ++k)
            EXPECT_FALSE(title_of(r.stop_ids[k]).empty()) << r.stop_ids[k];
    }
    for (size_t i = 0; i < CityJobs::ERRANDS.size(); ++i) {
        const ErrandOffer& r = CityJobs::ERRANDS[i];
        EXPECT_EQ(r.id, static_cast<int64_t>(i));
        EXPECT_FALSE(title_of(r.pickup).empty()) << r.pickup;
        EXPECT_FALSE(title_of(r.target).empty()) << r.target;
    }
    for (const StopName& s : CityJobs::STOP_NAMES) EXPECT_NE(find_place(s.id), nullptr) << s.id;
    EXPECT_EQ(find_inside("counter")->pos, Vec2(735, 265));
    EXPECT_EQ(find_place("exit"), nullptr);
}
