#pragma once
// The colours more than one part of the game draws with, each written here once: the engine's
// widgets, the world and the screens all see this header. ui/theme.h builds the HUD's palette
// on it and passes these on.
#include "core/geometry.h"

namespace palette {

// An alpha byte as Color::hex reads the last two digits of "rrggbbaa".
constexpr float alpha(int byte) {
    return static_cast<float>(byte) / 255.0f;
}

// The warm cream of text, outlines, labels and bus-stop rings.
inline const Color CREAM = Color::hex("f5e4bd");
// A paler, whiter cream: paper, a cone's band, pale flowers.
inline const Color IVORY = Color::hex("fbf6ea");
// Dark grey-green: a disabled button, the stand-in figure's legs and eyes, the car's roof.
inline const Color CHARCOAL = Color::hex("2b3b34");
inline const Color CONE_ORANGE = Color::hex("f08a3c");
inline const Color TAXI_YELLOW = Color::hex("f2c230");

}  // namespace palette
