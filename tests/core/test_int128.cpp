// The 128-bit integer against products and quotients worked out beforehand, so that CPUs
// without a native one (32-bit ARM) check the same figures; where the compiler has one, also
// against it over many random operands.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "core/int128.h"

namespace {

using arith::Int128;

// Sets the two halves as raw bit patterns, so a negative expectation is written in two's
// complement: -15 is all ones in hi and 0x...f1 in lo.
Int128 bits(uint64_t hi, uint64_t lo) {
    Int128 v;
    v.hi = hi;
    v.lo = lo;
    return v;
}

struct Halves {
    uint64_t hi, lo;
};

TEST(Int128, ProductsQuotientsAndRemaindersAsCDefinesThem) {
    // Quotient and remainder are those of the full 128-bit product a * b divided by c, not of a or
    // b alone.
    struct Case {
        int64_t a, b, c;
        Halves product, quotient, remainder;
    };
    const Case cases[] = {
        {9223372036854775807LL,
         9223372036854775807LL,
         12345LL,
         {0x3fffffffffffffffu, 0x0000000000000001u},
         {0x000153c1df1c639fu, 0x0875f3ee54fb15d6u},
         {0x0000000000000000u, 0x000000000000035bu}},
        {-9223372036854775807LL,
         9223372036854775807LL,
         7LL,
         {0xc000000000000000u, 0xffffffffffffffffu},
         {0xf6db6db6db6db6dbu, 0x9249249249249249u},
         {0x0000000000000000u, 0x0000000000000000u}},
        {9223372036854775802LL,
         -3074457345618258602LL,
         -1099511627777LL,
         {0xeaaaaaaaaaaaaaabu, 0xfffffffffffffffcu},
         {0x0000000000155555u, 0x55553ffffeaaaac0u},
         {0xffffffffffffffffu, 0xfffffffffeaaaabcu}},
        {1000000000000000000LL,
         999999999999999999LL,
         3LL,
         {0x00c097ce7bc90715u, 0xa56ae85c589c0000u},
         {0x0040329a2943025cu, 0x8c78f81ec8340000u},
         {0x0000000000000000u, 0x0000000000000000u}},
        {-1000000000000000000LL,
         123456789LL,
         -1000000007LL,
         {0xffffffffff99e102u, 0x0ed2e9ac30cc0000u},
         {0x0000000000000000u, 0x01b69b4b71f1f673u},
         {0xffffffffffffffffu, 0xfffffffffd0e7b25u}},
        {5LL,
         -3LL,
         2LL,
         {0xffffffffffffffffu, 0xfffffffffffffff1u},
         {0xffffffffffffffffu, 0xfffffffffffffff9u},
         {0xffffffffffffffffu, 0xffffffffffffffffu}},
        {0LL, 9223372036854775807LL, 9LL, {0, 0}, {0, 0}, {0, 0}},
    };
    for (const Case& k : cases) {
        const Int128 p = Int128{k.a} * k.b;
        EXPECT_EQ(p, bits(k.product.hi, k.product.lo)) << k.a << " * " << k.b;
        // Division rounds toward zero and the remainder takes the dividend's sign. For 5 * -3 =
        // -15 divided by 2 that gives -7 (0x...f9) and -1 (all ones), not -8 and 1.
        EXPECT_EQ(p / k.c, bits(k.quotient.hi, k.quotient.lo)) << k.a << " * " << k.b;
        EXPECT_EQ(p % k.c, bits(k.remainder.hi, k.remainder.lo)) << k.a << " * " << k.b;
        EXPECT_EQ(p / k.c * k.c + p % k.c, p);
        EXPECT_EQ(p - p, Int128{});
        // The product is negative when exactly one factor is. The zero tests cover 0 times a
        // negative, where the signs differ but the product is 0.
        EXPECT_EQ((p < 0), (k.a < 0) != (k.b < 0) && k.a != 0 && k.b != 0);
    }
    EXPECT_LT(Int128{-1}, Int128{0});
    // Both sides have the same high half here and in the next line, so the low halves decide and
    // must compare as unsigned. Read as signed, 0x8000000000000000 would sort below
    // 0x7fffffffffffffff.
    EXPECT_LT(Int128{INT64_MAX}, Int128{INT64_MAX} + 1);
    EXPECT_GT(Int128{INT64_MIN}, Int128{INT64_MIN} - 1);
    // Dividing by zero yields zero, unlike the built-in integers, where it is undefined.
    EXPECT_EQ(Int128{7} / 0, Int128{});
}

#ifdef __SIZEOF_INT128__
TEST(Int128, AgreesWithTheCompilersOwn) {
    __extension__ typedef __int128 native;
    __extension__ typedef unsigned __int128 unsigned_native;
    // The fixed seed repeats the same operands on each run, so a failure can be reproduced.
    std::mt19937_64 rng(2027);
    auto same = [](Int128 v, native n) {
        return v.hi == static_cast<uint64_t>(static_cast<unsigned_native>(n) >> 64) &&
               v.lo == static_cast<uint64_t>(n);
    };
    for (int i = 0; i < 20000; ++i) {
        // Operands of every size, from a few bits to all 64.
        const int64_t a = static_cast<int64_t>(rng()) >> (rng() % 64);
        const int64_t b = static_cast<int64_t>(rng()) >> (rng() % 64);
        int64_t c = static_cast<int64_t>(rng()) >> (rng() % 64);
        // A shift by up to 63 bits often leaves 0, and the native division below is undefined for
        // a zero divisor.
        if (c == 0) c = 3;
        const Int128 p = Int128{a} * b;
        const native n = static_cast<native>(a) * b;
        ASSERT_TRUE(same(p, n)) << a << " * " << b;
        ASSERT_TRUE(same(p / c, n / c)) << a << " * " << b << " / " << c;
        ASSERT_TRUE(same(p % c, n % c)) << a << " * " << b << " % " << c;
        // Adding a second full product makes carries cross from the low half into the high one.
        ASSERT_TRUE(same(p + Int128{c} * c, n + static_cast<native>(c) * c));
        ASSERT_EQ(p < Int128{c} * a, n < static_cast<native>(c) * a);
    }
}
#endif

}  // namespace
