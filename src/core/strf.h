#pragma once
#include <string>

// printf-style text of any length, for the game's receipts, notices and labels.
std::string strf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
