#pragma once
#include <cmath>

#include "core/exact_math.h"

// A point or vector in world or canvas units; y grows downward.
struct Vec2 {
    double x = 0.0;
    double y = 0.0;

    constexpr Vec2() = default;
    constexpr Vec2(double ax, double ay) : x(ax), y(ay) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(double s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(double s) const { return {x / s, y / s}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vec2& operator-=(Vec2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    Vec2& operator*=(double s) {
        x *= s;
        y *= s;
        return *this;
    }
    constexpr bool operator==(const Vec2&) const = default;

    // Not std::hypot: C libraries round it differently on different CPUs (glibc's fused
    // multiply-adds on arm64), and positions reach the save. A correctly rounded square root
    // of an uncontracted sum is the same everywhere; the city's sizes are far from overflow.
    double length() const { return std::sqrt(x * x + y * y); }
    constexpr double length_squared() const { return x * x + y * y; }
    double distance_to(Vec2 o) const { return (o - *this).length(); }
    constexpr double dot(Vec2 o) const { return x * o.x + y * o.y; }
    constexpr double cross(Vec2 o) const { return x * o.y - y * o.x; }
    Vec2 normalized() const {
        double l = length();
        return l > 0.0 ? Vec2{x / l, y / l} : Vec2{};
    }
    // Scaled down to length `max_len` when longer; never scaled up.
    Vec2 limit_length(double max_len = 1.0) const {
        double l = length();
        return l > max_len && l > 0.0 ? *this * (max_len / l) : *this;
    }
    // The game's own trigonometry, the same on every CPU: headings reach the save.
    double angle() const { return exact::atan2(y, x); }
    static Vec2 from_angle(double a) { return {exact::cos(a), exact::sin(a)}; }
};

constexpr Vec2 operator*(double s, Vec2 v) {
    return v * s;
}

// Axis-aligned rectangle (left, top, width, height). Contains a point when
// left <= x < left + width and top <= y < top + height.
struct Rect {
    double x = 0.0;
    double y = 0.0;
    double w = 0.0;
    double h = 0.0;

    constexpr Rect() = default;
    constexpr Rect(double ax, double ay, double aw, double ah) : x(ax), y(ay), w(aw), h(ah) {}
    constexpr Rect(Vec2 pos, Vec2 size) : x(pos.x), y(pos.y), w(size.x), h(size.y) {}

    constexpr double left() const { return x; }
    constexpr double top() const { return y; }
    constexpr double right() const { return x + w; }
    constexpr double bottom() const { return y + h; }
    constexpr Vec2 position() const { return {x, y}; }
    constexpr Vec2 size() const { return {w, h}; }
    constexpr Vec2 center() const { return {x + w / 2.0, y + h / 2.0}; }
    constexpr bool contains(Vec2 p) const {
        return x <= p.x && p.x < x + w && y <= p.y && p.y < y + h;
    }
    constexpr bool intersects(const Rect& o) const {
        return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
    }
    constexpr Rect grown(double by) const { return {x - by, y - by, w + 2 * by, h + 2 * by}; }
    constexpr bool operator==(const Rect&) const = default;
};

// RGBA colour with components from 0 to 1.
struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float ar, float ag, float ab, float aa = 1.0f) : r(ar), g(ag), b(ab), a(aa) {}
    // From a hex string such as "ff8800" or "ff8800cc"; an unreadable string gives white.
    static Color hex(const char* text);
    constexpr Color with_alpha(float na) const { return {r, g, b, na}; }
    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr bool operator==(const Color&) const = default;
    Color lerp(const Color& to, double t) const;
};
