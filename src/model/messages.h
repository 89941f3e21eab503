#pragma once
// The words of every outcome, and the forms in which the game writes its figures: the place
// where a model's results and constants become text.
#include <cstdint>
#include <string>

#include "model/outcome.h"

std::string text(const Outcome& outcome);

// An amount of fen as the texts write it beside other words: "500元" (with the fen, "0.50元",
// where it has any).
std::string yuan(int64_t fen);
// The same apart from its unit, as the longer texts space it: "500 元".
std::string spaced_yuan(int64_t fen);
// A price in whole yuan: "¥800".
std::string price_tag(int64_t fen);
// A whole number, or a real one with the digits it has: "15", "4.5".
std::string figure(double value);
// A minute of the day on the clock: "09:00".
std::string clock_figure(int64_t minute);
