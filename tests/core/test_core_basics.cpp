#include <gtest/gtest.h>

#include "core/arith.h"
#include "core/json_util.h"
#include "core/rng.h"
#include "core/secure_random.h"
#include "core/signal.h"

TEST(Rng, SeedAndStateRoundTripThroughText) {
    Rng a(12345);
    for (int i = 0; i < 17; ++i) a.next_u32();
    Rng b;
    b.set_seed(*Rng::parse_u64(a.seed_text()));
    b.set_state(*Rng::parse_u64(a.state_text()));
    EXPECT_EQ(b.seed(), 12345u);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(a.randf(), b.randf());
}

TEST(Rng, SameSeedSameSequenceAndRangesHold) {
    Rng a(7), b(7), c(8);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        double x = a.randf_range(-0.5, 0.5);
        ASSERT_EQ(x, b.randf_range(-0.5, 0.5));
        ASSERT_GE(x, -0.5);
        ASSERT_LT(x, 0.5);
        int64_t k = a.randi_range(0, 9);
        b.randi_range(0, 9);
        ASSERT_GE(k, 0);
        ASSERT_LE(k, 9);
        if (c.next_u32() != a.next_u32()) differs = true;
        b.next_u32();
    }
    EXPECT_TRUE(differs);
}

TEST(Rng, ParseRefusesAnythingButWholeDecimalU64) {
    for (const char* bad : {"", "-1", "1.5", "18446744073709551616", " 1", "1e3", "0x10"})
        EXPECT_FALSE(Rng::parse_u64(bad).has_value()) << bad;
    EXPECT_EQ(*Rng::parse_u64("18446744073709551615"), UINT64_MAX);
}

TEST(SecureRandom, RequestIdsAre32LowerHexAndDiffer) {
    std::string a = make_request_id(), b = make_request_id();
    EXPECT_TRUE(is_request_id(a));
    EXPECT_NE(a, b);
    for (const char* bad :
         {"", "0123456789abcdef0123456789abcdeF", "0123456789abcdef0123456789abcde"})
        EXPECT_FALSE(is_request_id(bad));
}

TEST(Numeric, AcceptsFiniteNumbersOnly) {
    EXPECT_TRUE(numeric(json(3)));
    EXPECT_TRUE(numeric(json(-2.5)));
    EXPECT_TRUE(numeric(json(18446744073709551615ULL)));
    for (const json& v : {json("3"), json(true), json(nullptr), json::array(), json::object(),
                          json(std::numeric_limits<double>::infinity()),
                          json(std::numeric_limits<double>::quiet_NaN())})
        EXPECT_FALSE(numeric(v)) << v.dump();
    EXPECT_EQ(*jsonr::integer(json(150000.9)), 150000);
    EXPECT_EQ(*jsonr::integer(json(-2.9)), -2);
    EXPECT_FALSE(jsonr::integer(json(1e30)).has_value());
}

TEST(Arith, RoundHalvesAwayTruncTowardZero) {
    EXPECT_EQ(arith::round(2.5), 3);
    EXPECT_EQ(arith::round(-2.5), -3);
    EXPECT_EQ(arith::trunc(-2.7), -2);
    EXPECT_EQ(arith::div(-7, 2), -3);
}

TEST(Signal, HandlersMayDisconnectDuringEmit) {
    Signal<int> s;
    int calls = 0;
    Signal<int>::Id self = 0;
    self = s.connect([&](int) {
        ++calls;
        s.disconnect(self);
    });
    s.connect([&](int v) { calls += v; });
    s.emit(10);
    s.emit(10);
    EXPECT_EQ(calls, 21);
}
