/*
 * Checks the district lookup at its borders, which road indices count as main streets, and that
 * the course ends where it starts.
 */
#include <gtest/gtest.h>

#include "model/district_tables.h"

using namespace district_tables;

TEST(DistrictAt, BoundariesAndOutsideTheCity) {
    struct Case {
        Vec2 point;
        int district;
    };
    // A negative x, x from 4200 or y from 2600 gives district 0.
    const Case cases[] = {
        {{2199, 1499}, 0}, {{2200, 0}, 1},    {{0, 1500}, 2},
        {{4199, 2599}, 3}, {{2200, 1500}, 3}, {{-5, 100}, 0},
        {{4200, 2600}, 0}, {{4200, 100}, 0},  {{100, 2600}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(district_at(c.point), c.district) << c.point.x << "," << c.point.y;
}

TEST(DistrictTables, MainStreetsAndClosedLap) {
    for (size_t i = 0; i < ROADS.size(); ++i)
        EXPECT_EQ(is_main_street(ROADS[i]), i == 1 || i == 6) << i;
    EXPECT_EQ(COURSE.front(), COURSE.back());
}
