#pragma once
#include <cmath>
#include <cstdint>

// The game's three rounding words, in one place.
namespace arith {

// Nearest integer, halves away from zero.
inline int64_t round(double v) {
    return static_cast<int64_t>(std::round(v));
}
// Drops the fraction toward zero.
inline int64_t trunc(double v) {
    return static_cast<int64_t>(std::trunc(v));
}
// Integer division that drops the fraction (toward zero, as C++ does).
inline int64_t div(int64_t a, int64_t b) {
    return b == 0 ? 0 : a / b;
}

inline double clamp(double v, double lo, double hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
inline int64_t clamp(int64_t v, int64_t lo, int64_t hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace arith
