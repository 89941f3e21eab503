/*
 * Builds colours from hex text and blends two of them by component; text that does not parse
 * yields opaque white.
 */
#include "core/geometry.h"

#include <cstring>

namespace {
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

Color Color::hex(const char* text) {
    if (text == nullptr) return {};
    if (*text == '#') ++text;
    size_t n = std::strlen(text);
    if (n != 6 && n != 8) return {};
    // Six digits leave the fourth part, alpha, at 1: "ff8800" gives 1, 136/255 (about 0.533) and
    // 0.
    float parts[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (size_t i = 0; i < n / 2; ++i) {
        int hi = hex_digit(text[2 * i]);
        int lo = hex_digit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return {};
        parts[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return {parts[0], parts[1], parts[2], parts[3]};
}

// `t` is not clamped, so values outside 0 to 1 extrapolate past either colour.
Color Color::lerp(const Color& to, double t) const {
    auto mix = [t](float a, float b) { return static_cast<float>(a + (b - a) * t); };
    return {mix(r, to.r), mix(g, to.g), mix(b, to.b), mix(a, to.a)};
}
