#pragma once
#include "core/geometry.h"

// The game's palette.
namespace theme {
inline const Color CREAM = Color::hex("f5e4bd");
inline const Color WARN = Color::hex("ffc28f");
inline const Color PANEL = Color::hex("1d3b2fe8");
inline const Color PANEL_SOFT = Color::hex("1d3b2fc8");
// The status and objective panels: solid, so no label or bright ground of the world shows
// through their text (and solid boxes cost the least to draw).
inline const Color STATUS_PANEL = Color::hex("22443a");
inline const Color VEIL = Color::hex("0f241b").with_alpha(0.72f);
inline const Color BUTTON = Color::hex("2f6149");
inline const Color BUTTON_HOVER = Color::hex("3c7a5c");
inline const Color BUTTON_PRESSED = Color::hex("1c4131");
inline const Color BUTTON_DISABLED = Color::hex("2b3b34");
inline const Color BUTTON_BORDER = Color::hex("f5e4bd55");
inline const Color DIM_TEXT = Color::hex("f5e4bd80");
// The toast is ink-dark with a warm edge, so over a dialog it never reads as the dialog's.
inline const Color TOAST = Color::hex("2a2119f2");
inline const Color TOAST_EDGE = Color::hex("ffc28fcc");
// The phone's current tab.
inline const Color TAB_SELECTED = Color::hex("f5e4bd");
inline const Color TAB_SELECTED_TEXT = Color::hex("1d3b2f");
// The mini-map.
inline const Color MAP_ROAD = Color::hex("aea78f");
inline const Color MAP_RIVER = Color::hex("6fa7c4");
inline const Color MAP_PLACE = Color::hex("f5e4bde0");
inline const Color MAP_PLAYER = Color::hex("fff3c4");
inline const Color MAP_PLAYER_EDGE = Color::hex("1d3b2f");
constexpr double FONT_SIZE = 24.0;
}  // namespace theme
