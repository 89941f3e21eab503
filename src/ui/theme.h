#pragma once
#include "engine/palette.h"

// The game's palette: the engine's shared colours (palette::CREAM is theme::CREAM) and the
// HUD's and the screens' own. A colour drawn in more than one file is named here once.
namespace theme {
using palette::alpha;
using palette::CHARCOAL;
using palette::CONE_ORANGE;
using palette::CREAM;
using palette::IVORY;
using palette::TAXI_YELLOW;

inline const Color WARN = Color::hex("ffc28f");
// The deep green of the panels and of the text on a cream tab.
inline const Color FOREST = Color::hex("1d3b2f");
inline const Color PANEL = FOREST.with_alpha(alpha(0xe8));
inline const Color PANEL_SOFT = FOREST.with_alpha(alpha(0xc8));
// The status and objective panels: solid, so no label or bright ground of the world shows
// through their text (and solid boxes cost the least to draw).
inline const Color STATUS_PANEL = Color::hex("22443a");
inline const Color VEIL = Color::hex("0f241b").with_alpha(0.72f);
inline const Color BUTTON = Color::hex("2f6149");
inline const Color BUTTON_HOVER = Color::hex("3c7a5c");
inline const Color BUTTON_PRESSED = Color::hex("1c4131");
inline const Color BUTTON_DISABLED = CHARCOAL;
inline const Color BUTTON_BORDER = CREAM.with_alpha(alpha(0x55));
inline const Color DIM_TEXT = CREAM.with_alpha(alpha(0x80));
// The toast is ink-dark with a warm edge, so over a dialog it never reads as the dialog's.
inline const Color TOAST = Color::hex("2a2119f2");
inline const Color TOAST_EDGE = WARN.with_alpha(alpha(0xcc));
// The phone's current tab.
inline const Color TAB_SELECTED = CREAM;
inline const Color TAB_SELECTED_TEXT = FOREST;
// The mini-map.
inline const Color MAP_ROAD = Color::hex("aea78f");
inline const Color MAP_RIVER = Color::hex("6fa7c4");
inline const Color MAP_PLACE = CREAM.with_alpha(alpha(0xe0));
// Pale sunlight: the player on the mini-map, the sun and sparkles of the scenes.
inline const Color SUNLIGHT = Color::hex("fff3c4");
inline const Color MAP_PLAYER = SUNLIGHT;
inline const Color MAP_PLAYER_EDGE = FOREST;

// The pages' cards, their notes and their gold headings.
inline const Color CARD = Color::hex("2a4f40");
inline const Color NOTE = Color::hex("d9cfa9");
inline const Color HEADING = Color::hex("f2d896");
inline const Color GOLD = Color::hex("f2c14e");
// The darkest green, behind the scenes and the activities' pictures.
inline const Color NIGHT_GREEN = Color::hex("10271f");
// Shared by the wash and the scenes: the bowls' blue band, leaf green, wood, a glint of water.
inline const Color BOWL_BLUE = Color::hex("5b8fb0");
inline const Color LEAF = Color::hex("5f9e7f");
inline const Color WOOD = Color::hex("9b6a48");
inline const Color GLINT = Color::hex("cdeef0");

constexpr double FONT_SIZE = 24.0;
}  // namespace theme
