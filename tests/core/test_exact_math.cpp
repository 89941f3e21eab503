// The game's own trigonometry: within a few units in the last place of the C library's over
// the ranges play reaches, exact at the points that must be, and made of nothing that a CPU
// could round its own way.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/exact_math.h"
#include "core/rng.h"

namespace {

constexpr double TOLERANCE = 4e-16;  // a few units in the last place near 1

}  // namespace

TEST(ExactMath, AgreesWithTheCLibraryEverywhereTheGameLooks) {
    Rng rng(7);
    for (int i = 0; i < 200000; ++i) {
        double a = (rng.randf() * 2.0 - 1.0) * 200.0;  // many turns of a heading
        EXPECT_NEAR(exact::sin(a), std::sin(a), TOLERANCE * 4) << a;
        EXPECT_NEAR(exact::cos(a), std::cos(a), TOLERANCE * 4) << a;
        double y = rng.randf() * 2.0 - 1.0, x = rng.randf() * 2.0 - 1.0;
        EXPECT_NEAR(exact::atan2(y, x), std::atan2(y, x), TOLERANCE * 8) << y << " " << x;
        double c = rng.randf() * 2.0 - 1.0;
        EXPECT_NEAR(exact::acos(c), std::acos(c), TOLERANCE * 8) << c;
    }
}

TEST(ExactMath, TheFixedPointsAndTheQuadrants) {
    const double pi = std::numbers::pi;
    struct Case {
        double got, want;
    };
    const Case cases[] = {
        {exact::sin(0.0), 0.0},           {exact::cos(0.0), 1.0},
        {exact::sin(pi / 2), 1.0},        {exact::cos(pi), -1.0},
        {exact::atan2(0.0, 1.0), 0.0},    {exact::atan2(1.0, 0.0), pi / 2},
        {exact::atan2(0.0, -1.0), pi},    {exact::atan2(-1.0, 0.0), -pi / 2},
        {exact::atan2(1.0, 1.0), pi / 4}, {exact::atan2(-1.0, -1.0), -3 * pi / 4},
        {exact::acos(1.0), 0.0},          {exact::acos(-1.0), pi},
        {exact::acos(0.0), pi / 2},       {exact::atan(1e300), pi / 2},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.got, c.want, 1e-15);
    EXPECT_TRUE(std::isnan(exact::acos(1.5)));
    EXPECT_TRUE(std::isnan(exact::sin(INFINITY)));
}
