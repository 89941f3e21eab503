#include "core/exact_math.h"

#include <cmath>

namespace exact {

namespace {

constexpr double PI = 3.141592653589793116;
constexpr double HALF_PI = 1.570796326794896558;
// π/2 in two parts, the first with its low bits zero, so that k·PIO2_HI is exact for the k
// the game meets and the reduction loses nothing there.
constexpr double PIO2_HI = 1.57079632673412561417e+00;
constexpr double PIO2_LO = 6.07710050650619224932e-11;
constexpr double SQRT3 = 1.7320508075688772;
constexpr double PI_6 = 0.52359877559829887;

// Taylor series on |r| ≤ π/4 in nested form, from the smallest term: the first term left
// out is below 1e-19.
double sin_small(double r) {
    const double r2 = r * r;
    double t = 1.0;
    for (int n = 21; n >= 3; n -= 2) t = 1.0 - r2 / (static_cast<double>(n) * (n - 1)) * t;
    return r * t;
}

double cos_small(double r) {
    const double r2 = r * r;
    double t = 1.0;
    for (int n = 20; n >= 2; n -= 2) t = 1.0 - r2 / (static_cast<double>(n) * (n - 1)) * t;
    return t;
}

// The angle brought to [-π/4, π/4] and the quarter turn it came from.
double reduce(double a, int& quarter) {
    const double k = std::nearbyint(a / HALF_PI);
    quarter = static_cast<int>(static_cast<long long>(k) & 3);
    return (a - k * PIO2_HI) - k * PIO2_LO;
}

}  // namespace

double sin(double a) {
    if (!std::isfinite(a)) return std::nan("");
    int q = 0;
    const double r = reduce(a, q);
    switch (q) {
        case 0:
            return sin_small(r);
        case 1:
            return cos_small(r);
        case 2:
            return -sin_small(r);
        default:
            return -cos_small(r);
    }
}

double cos(double a) {
    if (!std::isfinite(a)) return std::nan("");
    int q = 0;
    const double r = reduce(a, q);
    switch (q) {
        case 0:
            return cos_small(r);
        case 1:
            return -sin_small(r);
        case 2:
            return -cos_small(r);
        default:
            return sin_small(r);
    }
}

double atan(double x) {
    if (std::isnan(x)) return x;
    if (x < 0) return -atan(-x);
    if (x > 1.0) return HALF_PI - atan(1.0 / x);
    // Above tan(π/12), shifted by π/6: atan x = π/6 + atan((x√3 − 1) / (x + √3)).
    double base = 0.0;
    if (x > 0.2679491924311227) {
        x = (x * SQRT3 - 1.0) / (x + SQRT3);
        base = PI_6;
    }
    // |x| ≤ tan(π/12) now: the series' 16th term is below 1e-19.
    const double x2 = x * x;
    double s = 0.0;
    for (int n = 31; n >= 3; n -= 2) s = 1.0 / n - x2 * s;
    return base + (x - x * x2 * s);
}

double atan2(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return std::nan("");
    if (x == 0.0) {
        if (y == 0.0) return std::signbit(x) ? (std::signbit(y) ? -PI : PI) : y;
        return y > 0 ? HALF_PI : -HALF_PI;
    }
    const double t = atan(y / x);
    if (x > 0) return t;
    return std::signbit(y) ? t - PI : t + PI;
}

double acos(double x) {
    if (!(x >= -1.0 && x <= 1.0)) return std::nan("");
    return atan2(std::sqrt((1.0 - x) * (1.0 + x)), x);
}

}  // namespace exact
