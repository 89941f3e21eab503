#pragma once
#include <compare>
#include <cstdint>

namespace arith {

// An exact signed 128-bit integer for the few products that may pass 64 bits. Compilers for
// 32-bit ARM have no __int128, and the game must count the same on every CPU.
struct Int128 {
    uint64_t hi = 0;  // two's complement over both halves
    uint64_t lo = 0;

    constexpr Int128() = default;
    constexpr Int128(int64_t v)  // NOLINT(google-explicit-constructor): mixes with int64_t
        : hi(v < 0 ? ~uint64_t{0} : 0), lo(static_cast<uint64_t>(v)) {}

    constexpr bool negative() const { return (hi >> 63) != 0; }
    // The low 64 bits, as a static_cast of a wider integer gives them.
    constexpr explicit operator int64_t() const { return static_cast<int64_t>(lo); }

    friend constexpr Int128 operator+(Int128 a, Int128 b) {
        Int128 r;
        r.lo = a.lo + b.lo;
        r.hi = a.hi + b.hi + (r.lo < a.lo ? 1 : 0);
        return r;
    }
    friend constexpr Int128 operator-(Int128 a) {
        Int128 r;
        r.lo = ~a.lo + 1;
        r.hi = ~a.hi + (r.lo == 0 ? 1 : 0);
        return r;
    }
    friend constexpr Int128 operator-(Int128 a, Int128 b) { return a + -b; }
    friend constexpr Int128 operator*(Int128 a, Int128 b) {
        // The low 128 bits of the product: lo × lo in full, the cross terms' low halves.
        const uint64_t a0 = a.lo & 0xffffffffu, a1 = a.lo >> 32;
        const uint64_t b0 = b.lo & 0xffffffffu, b1 = b.lo >> 32;
        const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
        const uint64_t mid = (p00 >> 32) + (p01 & 0xffffffffu) + (p10 & 0xffffffffu);
        Int128 r;
        r.lo = (mid << 32) | (p00 & 0xffffffffu);
        r.hi = p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32) + a.hi * b.lo + a.lo * b.hi;
        return r;
    }
    // Division truncates toward zero and the remainder takes the dividend's sign, as in C++.
    friend constexpr Int128 operator/(Int128 a, Int128 b) { return divide(a, b, false); }
    friend constexpr Int128 operator%(Int128 a, Int128 b) { return divide(a, b, true); }

    constexpr Int128& operator+=(Int128 b) { return *this = *this + b; }
    constexpr Int128& operator-=(Int128 b) { return *this = *this - b; }

    friend constexpr bool operator==(Int128 a, Int128 b) = default;
    friend constexpr std::strong_ordering operator<=>(Int128 a, Int128 b) {
        if (a.hi != b.hi) return static_cast<int64_t>(a.hi) <=> static_cast<int64_t>(b.hi);
        return a.lo <=> b.lo;
    }

  private:
    static constexpr Int128 magnitude(Int128 v) { return v.negative() ? -v : v; }
    static constexpr bool unsigned_less(Int128 a, Int128 b) {
        return a.hi != b.hi ? a.hi < b.hi : a.lo < b.lo;
    }
    // Long division of the magnitudes, a bit at a time; a zero divisor gives zero.
    static constexpr Int128 divide(Int128 a, Int128 b, bool remainder) {
        if (b == Int128{}) return {};
        const Int128 n = magnitude(a), d = magnitude(b);
        Int128 q, r;
        for (int bit = 127; bit >= 0; --bit) {
            r.hi = (r.hi << 1) | (r.lo >> 63);
            r.lo = (r.lo << 1) | (((bit >= 64 ? n.hi >> (bit - 64) : n.lo >> bit)) & 1);
            if (!unsigned_less(r, d)) {
                r = r - d;
                if (bit >= 64)
                    q.hi |= uint64_t{1} << (bit - 64);
                else
                    q.lo |= uint64_t{1} << bit;
            }
        }
        if (remainder) return a.negative() ? -r : r;
        return a.negative() != b.negative() ? -q : q;
    }
};

}  // namespace arith
