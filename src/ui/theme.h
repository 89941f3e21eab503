#pragma once
#include "core/geometry.h"

// The game's palette.
namespace theme {
inline const Color CREAM = Color::hex("f5e4bd");
inline const Color WARN = Color::hex("ffc28f");
inline const Color PANEL = Color::hex("1d3b2fe8");
inline const Color PANEL_SOFT = Color::hex("1d3b2fc8");
inline const Color VEIL = Color::hex("0f241b").with_alpha(0.72f);
inline const Color BUTTON = Color::hex("2f6149");
inline const Color BUTTON_HOVER = Color::hex("3c7a5c");
inline const Color BUTTON_PRESSED = Color::hex("24503b");
inline const Color BUTTON_DISABLED = Color::hex("2b3b34");
inline const Color BUTTON_BORDER = Color::hex("f5e4bd55");
inline const Color DIM_TEXT = Color::hex("f5e4bd80");
constexpr double FONT_SIZE = 24.0;
}  // namespace theme
